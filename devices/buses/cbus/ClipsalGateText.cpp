/*
 * Reads the text of the gateway's event and network lines and writes the command lines sent back
 * to it. Words, LeadingNumber and ParseAddress together turn an event's text into a
 * ClipsalGateEvent. EventCode and ApplicationCode map the server's words to the byte codes the
 * rest of the driver compares. OnOff, Ramp and Aircon build outgoing lines through Format, each
 * ending in CR LF.
 */
#include "devices/buses/cbus/ClipsalGateText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "devices/buses/cbus/ClipsalHvacZone.h"

namespace
{
// Runs of spaces give no empty words, so "a  b" yields two words; any other character, tabs
// included, stays inside a word.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The decimal number at `from` (digits only, at most 9 of them); false when there is none.
bool LeadingNumber(const std::string& s, size_t from, int32_t& value)
{
    value = 0;
    size_t i = from;
    for (; i < s.size() && i < from + 9 && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10 + (s[i] - '0');
    return i > from;
}

// "//project/network/application/group": every number must fit a byte. The group may be left
// out ("//P/254/172", the form aircon events come in, whose zone group is among the values):
// it reads as 0 then.
bool ParseAddress(const std::string& word, ClipsalGateEvent& e)
{
    if (word.compare(0, 2, "//") != 0)
        return false;
    const size_t slash = word.find('/', 2);
    if (slash == std::string::npos)
        return false;
    // The project is everything between the leading slashes and the next slash: "//P/254/56/7"
    // gives "P", then 254, 56 and 7.
    e.project = word.substr(2, slash - 2);
    int32_t parts[3] = {0, 0, 0};
    size_t at = slash + 1;
    for (int i = 0; i < 3; ++i)
    {
        if (!LeadingNumber(word, at, parts[i]) || parts[i] > 255)
            return false;
        at = word.find('/', at);
        if (at == std::string::npos)
        {
            // A lone network number is no address; with only two numbers the group stays 0.
            if (i == 0)
                return false;
            break;
        }
        ++at;
    }
    e.network = static_cast<uint8_t>(parts[0]);
    e.application = static_cast<uint8_t>(parts[1]);
    e.group = static_cast<uint8_t>(parts[2]);
    return true;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting error gives an empty string, and longer output is cut to 511 characters.
    if (n < 0)
        return std::string();
    return std::string(buffer,
                       static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}
} // namespace

bool ClipsalGateEvent::Parse(const std::string& text)
{
    const std::vector<std::string> words = Words(text);
    size_t i = 0;
    // An optional lone "#" before the application name is skipped; the application word and the
    // event word must both follow.
    if (i < words.size() && words[i] == "#")
        ++i;
    if (i + 1 >= words.size())
        return false;
    applicationName = words[i++];
    eventWord = words[i++];
    command = ClipsalGateText::EventCode(eventWord);
    // Only "on" gives 255; any other event word, ramp included, starts at 0.
    level = eventWord == "on" ? 255 : 0;
    addressed = i < words.size() && ParseAddress(words[i], *this);
    // The word after the event is consumed whether or not it parsed as an address, so values
    // always start after it.
    if (i < words.size())
        ++i;
    valueCount = 0;
    for (; i < words.size(); ++i)
    {
        const std::string& w = words[i];
        // Everything from the first word naming the source unit onwards is left out.
        if (w.find("sourceunit") != std::string::npos)
            break;
        if (w[0] != '#')
        {
            // Plain words are values read by their leading digits, giving 0 when there are none;
            // words beyond kMaxValues are dropped, but the scan goes on.
            if (valueCount == kMaxValues)
                continue;
            int32_t v = 0;
            LeadingNumber(w, 0, v);
            values[valueCount++] = v;
            continue;
        }
        // Words starting with '#' qualify the last value. One that comes before any plain value
        // first creates a value of 0 to hold its result.
        int32_t* current = valueCount > 0 ? &values[valueCount - 1] : nullptr;
        if (!current)
        {
            values[0] = 0;
            valueCount = 1;
            current = &values[0];
        }
        if (w.find("level") != std::string::npos)
        {
            const size_t eq = w.find('=');
            if (eq != std::string::npos)
                LeadingNumber(w, eq + 1, *current);
        }
        else if (w.find(',') != std::string::npos)
        {
            // Each number after a comma sets that bit: "#z=0,1,3" adds bits 1 and 3, which makes
            // 10. Numbers of 31 or more are ignored.
            for (size_t c = w.find(','); c != std::string::npos; c = w.find(',', c + 1))
            {
                int32_t bit = 0;
                if (LeadingNumber(w, c + 1, bit) && bit < 31)
                    *current |= int32_t{1} << bit;
            }
        }
    }
    return true;
}

namespace ClipsalGateText
{
uint8_t EventCode(const std::string& word)
{
    // Unknown words give 0, and some words share a code, such as "on" and "set_ward_on".
    static const struct
    {
        const char* word;
        uint8_t code;
    } kCodes[] = {
        {"on", 0x79},
        {"off", 0x01},
        {"ramp", 2},
        {"terminateramp", 9},
        {"set_humidity_setback_limit", 125},
        {"set_humidity_lower_guard_limit", 117},
        {"set_humidity_upper_guard_limit", 109},
        {"set_hvac_upper_guard_limit", 85},
        {"set_hvac_lower_guard_limit", 93},
        {"set_hvac_setback_limit", 101},
        {"set_ward_on", 0x79},
        {"set_ward_off", 0x01},
        {"set_zone_humidity_mode", 71},
        {"set_zone_hvac_mode", 47},
        {"humidity_schedule_entry", 169},
        {"hvac_schedule_entry", 137},
        {"zone_humidity", 29},
        {"zone_humidity_plant_status", 13},
        {"zone_hvac_plant_status", 5},
        {"zone_temperature", 21},
        {"set_plant_hvac_level", 54},
        {"DATA", 54},
    };
    for (const auto& c : kCodes)
    {
        if (word == c.word)
            return c.code;
    }
    return 0;
}

uint8_t ApplicationCode(const std::string& name)
{
    // Names must match exactly, case included; any other name gives 0.
    if (name == "lighting")
        return 0x38;
    if (name == "hvac1")
        return 0x73;
    if (name == "hvac2")
        return 0x74;
    if (name == "aircon")
        return 0xAC;
    if (name == "MEASUREMENT")
        return 0xE4;
    return 0;
}

bool ParseNetworkLine(const std::string& text, uint8_t& network, uint8_t& state)
{
    const std::vector<std::string> words = Words(text);
    if (words.size() < 2 || words[0] != "Network")
        return false;
    const size_t colon = words[1].find(':');
    int32_t number = 0;
    // The second word must hold a colon followed by a network number of at most 255.
    if (colon == std::string::npos || !LeadingNumber(words[1], colon + 1, number) || number > 255)
        return false;
    network = static_cast<uint8_t>(number);
    // 255 means no known state. It stays when the line has fewer than five words, or when the
    // fifth word's value after '=' is not ok, sync, error or new.
    state = 255;
    if (words.size() < 5)
        return true;
    const size_t eq = words[4].find('=');
    const std::string value = eq == std::string::npos ? std::string() : words[4].substr(eq + 1);
    if (value == "ok")
        state = 1;
    else if (value == "sync")
        state = 2;
    else if (value == "error")
        state = 0;
    else if (value == "new")
        state = 3;
    return true;
}

std::string OnOff(const std::string& project, uint8_t network, uint8_t application, uint8_t group, bool on)
{
    // %.2d prints the group with at least two digits: group 7 of application 56 on network 254 in
    // project P gives "on //P/254/56/07".
    return Format("%s//%s/%d/%d/%.2d\r\n", on ? "on " : "off ", project.c_str(), network, application, group);
}

std::string Ramp(const std::string& project, uint8_t network, uint8_t application, uint8_t group,
                 uint8_t level)
{
    return Format("ramp //%s/%d/%d/%d %d 0s\r\n", project.c_str(), network, application, group, level);
}

std::string ZoneList(uint8_t zones)
{
    // The list always starts with 0, then adds each of bits 0 to 5 that is set: 0b000101 gives
    // "0,0,2". Bits 6 and 7 are never written.
    std::string text = "0";
    for (int bit = 0; bit < 6; ++bit)
    {
        if (zones & (1u << bit))
            text += "," + std::to_string(bit);
    }
    return text;
}

std::string Aircon(const std::string& project, uint8_t network, const ClipsalHvacZone& zone, uint8_t index,
                   uint8_t data0, uint8_t data1)
{
    const uint8_t* b = zone.bytes;
    // Indexes 0 to 5, 14 and 19 resend the zone's whole mode from its stored bytes. data0 picks
    // the HVAC form (1) or the humidity form (2); any other data0 gives an empty string.
    if (index <= 5 || index == 14 || index == 19)
    {
        const char* form = data0 == 1   ? "set_zone_hvac_mode"
                           : data0 == 2 ? "set_zone_humidity_mode"
                                        : nullptr;
        if (!form)
            return std::string();
        return Format("aircon %s //%s/%d/172 % d %s %d %d %d %d %d %d %d %d\r\n", form, project.c_str(),
                      network, zone.Group(), ZoneList(zone.ZoneList()).c_str(), b[3], b[4], b[5], b[6], b[7],
                      b[24], b[21] << 8, zone.LevelByte());
    }
    if (index == 23)
    {
        // Index 23 sends only when byte 25 of the zone is 0 or 1, which picks the ward-off or
        // ward-on word, with data1 as the single value.
        const char* form = b[25] == 0 ? "set_ward_off" : b[25] == 1 ? "set_ward_on" : nullptr;
        if (!form)
            return std::string();
        return Format("aircon %s //%s/%d/172 %d\r\n", form, project.c_str(), network, data1);
    }
    // Any other index gives an empty string too.
    return std::string();
}
} // namespace ClipsalGateText
