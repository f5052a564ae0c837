/*
 * Converts between values and the text of the Domintell master's protocol, with no link and no
 * state of its own. A constant table maps module types to their three-letter codes in both
 * directions. LoginToken folds a login text and a local date into 17 bytes, and LoginLine puts
 * them after "LOGIN". CommandLine writes one line for a module type and sub-kind, and ParseStatus
 * splits a status line into reports, one per I/O. Every function is static and reads only its
 * arguments and the table, so calls need no order.
 */
#include "devices/controllers/domintell/DomintellCodec.h"

#include <cstdio>
#include <cstring>

#include "common/StringFunctions.h"

namespace
{
// Indexed by module type. Entry 0 is empty so that type 0 means no module, and both ModuleCode and
// ModuleType refuse it.
const char* const kModuleCodes[CDomintellCodec::kModuleCount] = {
    "",    "AMP", "BU1", "BU2", "BU4", "BU6", "BIR", "CLK", "DIM", "DIR", "DET", "D10", "DMR", "IS8", "IS4",
    "I10", "LCD", "LED", "LC3", "PBL", "SYS", "TRV", "TRP", "TPV", "TE1", "TE2", "TSB", "TPR", "VAR", "V24",
};

// The 16-bit folds of the token, taken on unsigned values.
uint16_t FoldTwice(uint16_t sum)
{
    // Example: sum 0x1234 gives 0x34 + 2 * 0x12 = 0x58. Results above 0xFF are cut to one byte
    // where LoginToken stores them.
    return static_cast<uint16_t>((sum & 0xFF) + 2 * (sum >> 8));
}

uint16_t FoldOnce(uint16_t sum)
{
    // Example: 0x01F3 gives 0xF3 + 0x01 = 0xF4. Two passes always bring a 16-bit total into one
    // byte: at most 0x1FE after the first pass, 0xFF after the second.
    return static_cast<uint16_t>((sum & 0xFF) + (sum >> 8));
}

// Two decimal digits of a date field; fields outside 0..99 keep their last two digits, so the
// token always has its 17 bytes.
void PutTwoDigits(uint8_t* at, int field)
{
    // Adding 100 after the first remainder keeps negative fields in range: -5 gives 95, and 2024
    // gives 24.
    int v = ((field % 100) + 100) % 100;
    at[0] = static_cast<uint8_t>('0' + v / 10);
    at[1] = static_cast<uint8_t>('0' + v % 10);
}

void Append(std::string& out, const char* format, long long a)
{
    // 32 bytes hold any long long with the short prefixes used here; snprintf cuts anything longer
    // rather than overrunning.
    char text[32];
    std::snprintf(text, sizeof text, format, a);
    out += text;
}

void AddReport(std::vector<DomintellReport>& out, uint8_t type, uint32_t serial, uint8_t io, float value)
{
    DomintellReport report;
    report.moduleType = type;
    report.serial = serial;
    report.io = io;
    report.value = value;
    out.push_back(report);
}

uint32_t HexPair(const char* at)
{
    return HexToIntN(2, at);
}
} // namespace

LineReaderOptions CDomintellCodec::LineOptions()
{
    return {.crLf = true, .cap = kMaxLine};
}

const char* CDomintellCodec::ModuleCode(uint32_t type)
{
    if (type == 0 || type >= kModuleCount)
        return nullptr;
    return kModuleCodes[type];
}

uint8_t CDomintellCodec::ModuleType(const char* letters, size_t length)
{
    if (!letters || length < 3)
        return 0;
    // Starting at 1 means the empty entry 0 is never compared. Only three bytes are compared, so
    // text after the code, such as the serial number, is ignored.
    for (uint32_t type = 1; type < kModuleCount; ++type)
    {
        if (std::memcmp(letters, kModuleCodes[type], 3) == 0)
            return static_cast<uint8_t>(type);
    }
    return 0;
}

std::array<uint8_t, CDomintellCodec::kTokenLength> CDomintellCodec::LoginToken(const char* login,
                                                                               const DomintellDate& date)
{
    // Login characters are taken as signed bytes. A login shorter than ten leaves the rest at
    // zero, and characters past the tenth are ignored.
    int8_t k[10] = {};
    for (int i = 0; login && i < 10 && login[i]; ++i)
        k[i] = static_cast<int8_t>(login[i]);
    uint8_t folds[5];
    for (int n = 0; n < 5; ++n)
    {
        // Each fold adds two neighbouring pairs five apart, wrapping at ten: n = 4 takes k[4],
        // k[5], k[9] and k[0]. Negative sums wrap into the uint16_t before folding.
        const auto sum =
            static_cast<uint16_t>(k[n % 10] + k[(n + 1) % 10] + k[(n + 5) % 10] + k[(n + 6) % 10]);
        folds[n] = static_cast<uint8_t>(FoldTwice(sum));
    }
    std::array<uint8_t, kTokenLength> token{};
    // Six two-digit fields go in three-byte slots: digits at 0-1, 3-4, up to 15-16, with 0xFF
    // placeholders at 2, 5, 8, 11 and 14, making exactly 17 bytes.
    const int fields[6] = {date.year / 100, date.year % 100, date.month, date.day, date.hour, date.minute};
    for (int f = 0; f < 6; ++f)
    {
        PutTwoDigits(&token[f * 3], fields[f]);
        if (f < 5)
            token[f * 3 + 2] = 0xFF;
    }
    uint16_t total = 0;
    for (uint8_t& byte : token)
    {
        // After the complement the placeholders become 0 and add nothing. Each digit becomes
        // 0xC6..0xCF, an int8_t from -58 to -49, so the total depends only on the date digits.
        byte = static_cast<uint8_t>(~byte);
        total = static_cast<uint16_t>(total + static_cast<int8_t>(byte));
    }
    const auto check = static_cast<uint8_t>(FoldOnce(FoldOnce(total)));
    // The placeholders are written last, each with the date check XORed with one login fold, so
    // the token depends on both the login and the minute.
    for (int n = 0; n < 5; ++n)
        token[n * 3 + 2] = static_cast<uint8_t>(check ^ folds[n]);
    return token;
}

std::string CDomintellCodec::LoginLine(const char* login, const DomintellDate& date)
{
    std::string line = "LOGIN";
    if (login && *login)
    {
        for (uint8_t byte : LoginToken(login, date))
        {
            // Complemented digit bytes are never zero, so only one of the five check bytes can end
            // the token early.
            if (byte == 0)
                break;
            line += static_cast<char>(byte);
        }
    }
    line += "\r\n";
    return line;
}

std::string CDomintellCodec::FixedPoint(int32_t value)
{
    // Widened before negating, so -2147483648 still has a positive magnitude. Example: 7 gives
    // "0.0007".
    const long long whole = value;
    const long long magnitude = whole < 0 ? -whole : whole;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%04lld", whole < 0 ? "-" : "", magnitude / 10000,
                  magnitude % 10000);
    return text;
}

bool CDomintellCodec::CommandLine(std::string& out, uint32_t moduleType, uint32_t serial, uint8_t io,
                                  uint8_t subKind, int32_t value)
{
    const char* code = ModuleCode(moduleType);
    if (!code)
        return false;
    out = code;
    char number[8];
    // Six upper-case hex digits, masked to 24 bits so the field never grows: 0x12A gives "00012A".
    std::snprintf(number, sizeof number, "%06X", static_cast<unsigned>(serial & 0xFFFFFF));
    out += number;
    switch (moduleType)
    {
    case AMP:
    case DIM:
        // At most one sub-kind branch applies, and a sub-kind none matches leaves just "-io".
        // Doubled %% writes a literal percent sign. Example: AMP, io 2, sub-kind 16, value 12345
        // gives "-2%F1.2345".
        Append(out, "-%lld", io);
        if (subKind == 3)
            Append(out, "%%D%lld", value);
        else if (subKind == 10)
            Append(out, "%%I%%D%lld", value);
        else if (subKind == 11)
            Append(out, "%%O%%D%lld", value);
        else if (moduleType == AMP && subKind == 15)
            Append(out, "%%A%lld", value);
        else if (moduleType == AMP && subKind == 16)
            out += "%F" + FixedPoint(value);
        else if (moduleType == DIM && subKind == 12)
            out += "%DB";
        else if (moduleType == DIM && subKind == 13)
            out += "%DE";
        break;
    case BIR:
    case DMR:
    case TRV:
    case TRP:
    case TPV:
        // Sub-kinds 1 and 2 add "%I" or "%O"; any other sub-kind ends the line at the I/O number.
        Append(out, "-%lld", io);
        if (subKind == 1)
            out += "%I";
        else if (subKind == 2)
            out += "%O";
        break;
    case LC3:
    case PBL:
    case TE1:
    case TE2:
    case TSB:
        // These modules take no I/O number, so the suffix follows the serial directly. Example:
        // sub-kind 4 with 215000 gives "%T21.5000".
        if (subKind == 4)
            out += "%T" + FixedPoint(value);
        else if (subKind == 14)
            Append(out, "%%M%lld", value);
        break;
    // Module types in the table but not listed above send only the code and serial, then CR LF.
    default:
        break;
    }
    out += "\r\n";
    return true;
}

void CDomintellCodec::ParseStatus(const char* line, size_t length, std::vector<DomintellReport>& out)
{
    // Module code (3), serial number (6 hexadecimal digits), then the module's status text.
    if (!line || length < 10)
        return;
    // A line whose first three letters name no module in the table gives no reports.
    const uint8_t type = ModuleType(line, length);
    if (type == 0)
        return;
    const uint32_t serial = HexToIntN(6, line + 3);
    // The status text as a text of its own: TextToFloat and the hex readers stop at its end.
    const std::string text(line + 9, length - 9);
    const char* t = text.c_str();
    const size_t n = text.size();
    switch (type)
    {
    case AMP:
        // Gives one report: the I/O number from the single hex digit at t[1] and the value from
        // the pair at t[3..4].
        if (t[0] == 'S' && n >= 17)
            AddReport(out, type, serial, static_cast<uint8_t>(HexToIntN(1, t + 1)),
                      static_cast<float>(HexPair(t + 3)));
        break;
    case BIR:
    case DMR:
    case TRP:
    case TRV:
    case TPV:
    {
        if (t[0] != 'O' || n < 3)
            break;
        // Example: a BIR status "O81" gives bits 0x81.
        const uint32_t bits = HexPair(t + 1);
        if (type == TRV)
        {
            // TRV gives the whole byte to each of I/Os 1..8, not one bit each.
            for (uint8_t io = 1; io <= 8; ++io)
                AddReport(out, type, serial, io, static_cast<float>(bits));
        }
        else if (type == TPV)
        {
            for (uint8_t io = kTpvFirstIo; io <= kTpvLastIo; io = static_cast<uint8_t>(io + 2))
                AddReport(out, type, serial, io, static_cast<float>(bits));
        }
        else
        {
            // Outputs are read from the high bit down. With top 8, io 1 takes bit 7 and io 8 takes
            // bit 0, so 0x81 sets I/Os 1 and 8. TRP (top 5) gives io 1 bit 4 through io 4 bit 1.
            const uint8_t outputs = type == BIR ? 8 : type == DMR ? 5 : 4;
            const uint8_t top = type == TRP ? 5 : 8;
            for (uint8_t io = 1; io <= outputs; ++io)
                AddReport(out, type, serial, io, static_cast<float>((bits >> (top - io)) & 1));
        }
        break;
    }
    case DIM:
        if (t[0] == 'D' && n >= 17)
        {
            // Eight pairs sit at t[1..2], t[3..4] up to t[15..16], which is why 17 characters are
            // required. Each I/O gets its raw byte value.
            for (uint8_t io = 1; io <= 8; ++io)
                AddReport(out, type, serial, io, static_cast<float>(HexPair(t + 2 * io - 1)));
        }
        break;
    case TE1:
    case TE2:
    case PBL:
    case TSB:
        // TSB needs four characters after the 'T'; the others need one. The value goes to I/O 0
        // and is read from all the text after the 'T'.
        if (t[0] == 'T' && n >= (type == TSB ? 5u : 3u))
            AddReport(out, type, serial, 0, TextToFloat(static_cast<uint8_t>(n - 1), t + 1));
        break;
    default:
        break;
    }
}
