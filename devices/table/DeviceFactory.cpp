/*
 * Turns a device type code and its host, port and parameter text into a configured device. Create
 * finds the type's row, checks the row's requirement on host, port and text, and parses the text
 * by the row's form into a DeviceParams. It then hands that to the new device's Configure. Parsing
 * walks one cursor through the text, reading numbers and tokens and stepping over single separator
 * characters.
 */
#include "devices/table/DeviceFactory.h"

#include "common/StringFunctions.h"
#include "devices/base/AbstractDevice.h"

namespace
{
// Moves past one character, the separator after a field, but never past the end of the text.
void Step(const char*& cursor)
{
    if (*cursor)
        ++cursor;
}

uint32_t Number(const char*& cursor)
{
    return static_cast<uint32_t>(NextInt(&cursor));
}

char FoldParity(char parity)
{
    // Only ASCII capitals are folded, so 'E' becomes 'e' and other characters pass unchanged to
    // the transport's check.
    if (parity >= 'A' && parity <= 'Z')
        return static_cast<char>(parity - 'A' + 'a');
    return parity;
}

void ParseSerial(const DeviceTypeRow& row, const char* text, DeviceParams& params)
{
    // Every serial row gets the same read interval, with or without text.
    params.readInterval = CDeviceFactory::kReadInterval;
    // No text at all gives the row's default baud and the default data bits and parity.
    if (!text)
    {
        params.baud = row.defaultBaud;
        params.dataBits = CDeviceFactory::kDefaultDataBits;
        params.parity = CDeviceFactory::kDefaultParity;
        return;
    }
    const char* cursor = text;
    params.baud = Number(cursor);
    Step(cursor);
    // A number too large for the field is no data-bit count: 0, which the transport refuses,
    // rather than its low byte (264 would read as 8).
    uint32_t dataBits = Number(cursor);
    params.dataBits = dataBits <= 0xFF ? static_cast<uint8_t>(dataBits) : 0;
    // The cursor stands on what ended the data bits; the parity is the character after it. A text
    // that ends first has no parity letter, which reads as none.
    params.parity = *cursor && cursor[1] ? FoldParity(cursor[1]) : CDeviceFactory::kDefaultParity;
    if (row.form == ParamForm::Serial4)
    {
        // Example "9600,8,E,1": the cursor stands on the comma after 8, and the three steps pass
        // that comma, the E and the next comma, leaving the cursor on the 1 that becomes the
        // value.
        Step(cursor);
        Step(cursor);
        Step(cursor);
        params.value = Number(cursor);
    }
}
} // namespace

const DeviceTypeRow* CDeviceFactory::FindRow(uint32_t code) const
{
    for (const DeviceTypeRow& row : m_rows)
    {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

bool CDeviceFactory::MeetsRequirement(const DeviceTypeRow& row, const char* host, uint16_t port,
                                      const char* text)
{
    // A host counts only when it is non-null and non-empty.
    bool hasHost = host && *host;
    switch (row.requirement)
    {
    case Requirement::None:
        return true;
    case Requirement::HostAndPort:
        return hasHost && port != 0;
    case Requirement::Port:
    case Requirement::ComPort:
        return port != 0;
    case Requirement::HostPortText:
        return hasHost && port != 0 && text && *text;
    }
    // A requirement value outside the listed cases is refused.
    return false;
}

void CDeviceFactory::Parse(const DeviceTypeRow& row, const char* host, uint16_t port, const char* text,
                           DeviceParams& params)
{
    params.type = row.code;
    params.host = host;
    params.port = port;
    // A null text parses as empty here, while the serial forms get the text itself, so that null
    // still means the defaults.
    const char* cursor = text ? text : "";
    switch (row.form)
    {
    case ParamForm::NotRead:
        break;
    case ParamForm::NotUsed:
        // The number is read only to move the cursor; its value is dropped.
        Number(cursor);
        break;
    case ParamForm::Number:
        params.value = Number(cursor);
        break;
    case ParamForm::NumberStepNumber:
        params.value = Number(cursor);
        Step(cursor);
        params.second = Number(cursor);
        break;
    case ParamForm::Serial3:
    case ParamForm::Serial4:
        ParseSerial(row, text, params);
        break;
    case ParamForm::Token:
        // ownedText owns the token, and text points to it, so both live as long as params.
        params.ownedText.reset(NextToken(kCommaDelimiters, &cursor));
        params.text = params.ownedText.get();
        break;
    case ParamForm::WholeText:
        params.text = text;
        // The caller's text is passed on as it is, not copied.
        break;
    case ParamForm::Amx:
        params.value = Number(cursor);
        Step(cursor);
        // An empty token is refused without moving the cursor: an empty user name leaves the
        // password absent as well.
        params.ownedText.reset(NextToken(kCommaDelimiters, &cursor));
        params.text = params.ownedText.get();
        params.ownedPassword.reset(NextToken(kCommaDelimiters, &cursor));
        params.password = params.ownedPassword.get();
        params.product = kAmxProduct;
        params.version = kAmxVersion;
        params.maker = kAmxMaker;
        params.serial = kAmxSerial;
        break;
    }
}

CAbstractDevice* CDeviceFactory::Create(uint32_t code, const char* host, uint16_t port, const char* text,
                                        bool& known) const
{
    const DeviceTypeRow* row = FindRow(code);
    // known is true only for a row with a make function; a known type whose requirement fails
    // still returns null with known true, which separates a bad setting from an unknown code.
    known = row && row->make;
    if (!known || !MeetsRequirement(*row, host, port, text))
        return nullptr;
    // params and the texts it owns end with this call, so Configure has to copy whatever it keeps.
    DeviceParams params;
    Parse(*row, host, port, text, params);
    CAbstractDevice* device = row->make();
    // A null from make is returned as it is, without Configure.
    if (device)
        device->Configure(&params);
    return device;
}
