/*
 * Builds an interface file as a byte vector by appending little-endian fields to m_bytes, one Put
 * call after another. The header goes first and stores its version in m_version, so that the
 * sections written after it pick their fields by that version. The device table and the resource
 * start follow in that order. Lists are written as a 16-bit count and then the elements, with the
 * count cut to what fits. The finished bytes are read through Bytes, or written to disk by Save;
 * MinimalFile and CustomChannelBlob build whole results without a caller-held writer.
 */
#include "tools/writer/InterfaceFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/StringFunctions.h"

void CInterfaceFileWriter::PutU8(uint8_t value)
{
    m_bytes.push_back(value);
}

// Low byte first: 0x1234 appends 34 then 12.
void CInterfaceFileWriter::PutU16(uint16_t value)
{
    PutU8(static_cast<uint8_t>(value));
    PutU8(static_cast<uint8_t>(value >> 8));
}

// Low half first, each half low byte first: 0x11223344 appends 44 33 22 11.
void CInterfaceFileWriter::PutU32(uint32_t value)
{
    PutU16(static_cast<uint16_t>(value));
    PutU16(static_cast<uint16_t>(value >> 16));
}

// Writes the two's-complement bits: -1 appends FF FF FF FF.
void CInterfaceFileWriter::PutI32(int32_t value)
{
    PutU32(static_cast<uint32_t>(value));
}

void CInterfaceFileWriter::PutBytes(const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // A null pointer or zero length appends nothing.
    if (p && length > 0)
        m_bytes.insert(m_bytes.end(), p, p + length);
}

void CInterfaceFileWriter::PutText(const char* text)
{
    // Null differs from an empty string: null writes length 0 with no bytes, "" writes length 1
    // and one zero byte; "ab" gives 03 00 'a' 'b' 00.
    if (!text)
    {
        PutU16(0);
        return;
    }
    // The length field counts the terminating zero: a longer text is cut to the 65,534 bytes
    // that leave room for it, so that the length and the bytes written agree.
    const size_t length = std::min<size_t>(std::strlen(text), 0xFFFE);
    PutU16(static_cast<uint16_t>(length + 1));
    PutBytes(text, length);
    PutU8(0);
}

void CInterfaceFileWriter::PutHeader(const Header& header)
{
    // Stored before any field is written, so HasSoundsSection and Version answer for this header
    // in every later call.
    m_version = header.version;
    PutU32(header.magic);
    PutU32(header.version);
    PutU8(header.passwordFlag);
    // The CRC is written only for a nonzero flag; otherwise passwordCrc is ignored.
    if (header.passwordFlag != 0)
        PutU32(header.passwordCrc);
    PutU16(header.designWidth);
    PutU16(header.designHeight);
    PutU8(header.displayFlags);
    // Only bit 7 decides whether extraFlags is written; the other display bits do not.
    if (header.displayFlags & 0x80)
        PutU8(header.extraFlags);
}

void CInterfaceFileWriter::PutDeviceTable(const std::vector<Device>& devices)
{
    const size_t count = PutCount16(devices.size());
    for (size_t i = 0; i < count; i++)
        PutDevice(devices[i]);
}

void CInterfaceFileWriter::PutDevice(const Device& device)
{
    PutU32(device.id);
    PutU32(device.type);
    PutText(device.host);
    PutU16(device.port);
    PutText(device.parameters);
    const size_t count = PutCount16(device.channels.size());
    for (size_t i = 0; i < count; i++)
    {
        const Channel& channel = device.channels[i];
        PutU32(channel.id);
        PutU8(channel.valueType);
        PutU8(channel.reportKind);
        PutU8(channel.direction);
        // Each channel's data is a 32-bit byte length followed by the raw bytes.
        PutU32(static_cast<uint32_t>(channel.data.size()));
        PutBytes(channel.data.data(), channel.data.size());
    }
}

void CInterfaceFileWriter::PutResourceStart(uint32_t recordTotal, const char* startPage,
                                            const std::vector<const char*>& startupPopups)
{
    PutU32(recordTotal);
    PutText(startPage);
    const size_t count = PutCount16(startupPopups.size());
    for (size_t i = 0; i < count; i++)
        PutText(startupPopups[i]);
}

void CInterfaceFileWriter::PutCount(uint16_t count)
{
    PutU16(count);
}

size_t CInterfaceFileWriter::PutCount16(size_t count)
{
    // For 70,000 elements this writes FF FF and returns 65,535, which callers use as their loop
    // bound.
    const size_t written = std::min<size_t>(count, 0xFFFF);
    PutCount(static_cast<uint16_t>(written));
    return written;
}

void CInterfaceFileWriter::PutEmptyResources(const char* startPage)
{
    PutResourceStart(0, startPage);
    PutCount(0); // images
    PutCount(0); // icons
    PutCount(0); // fonts
    // The sounds count exists only above version 0x10500, so this section's layout depends on
    // PutHeader having been called first.
    if (HasSoundsSection())
        PutCount(0);
    PutCount(0); // pages
    PutCount(0); // popups
}

void CInterfaceFileWriter::Truncate(size_t size)
{
    // Only shrinks; a size at or beyond the current length leaves the bytes unchanged.
    if (size < m_bytes.size())
        m_bytes.resize(size);
}

bool CInterfaceFileWriter::Save(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty buffer skips fwrite and still leaves an empty file, since "wb" truncates it.
    size_t written = m_bytes.empty() ? 0 : std::fwrite(m_bytes.data(), 1, m_bytes.size(), file);
    bool closed = std::fclose(file) == 0;
    // The close result is checked as well as the count, because buffered bytes can fail to reach
    // the file at fclose.
    return closed && written == m_bytes.size();
}

uint32_t CInterfaceFileWriter::PasswordCrc(const char* ansiPassword)
{
    return Crc32(ansiPassword);
}

std::vector<uint8_t> CInterfaceFileWriter::MinimalFile(const Header& header)
{
    CInterfaceFileWriter writer;
    writer.PutHeader(header);
    writer.PutDeviceTable({});
    writer.PutEmptyResources();
    return writer.Bytes();
}

// Builds the blob in its own vector rather than in a writer, so it can be placed in Channel::data.
std::vector<uint8_t> CInterfaceFileWriter::CustomChannelBlob(uint8_t kind, uint32_t eventChannel,
                                                             uint32_t eventValue, const std::string& bytes)
{
    std::vector<uint8_t> blob;
    auto u32 = [&blob](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    blob.push_back(kind);
    u32(eventChannel);
    u32(eventValue);
    blob.push_back(1);
    // The byte string's length precedes it as 32 bits, then the bytes themselves.
    u32(static_cast<uint32_t>(bytes.size()));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    u32(0);
    u32(0);
    return blob;
}
