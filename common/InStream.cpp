/*
 * A byte buffer read from the front: Append writes at the write pointer, first sliding the pending
 * bytes to the buffer's start or applying the overflow mode when the room behind is short, while
 * reads and Skip move the read pointer forward. Every byte that leaves the front, whether read,
 * skipped or overwritten, is added to m_taken, so Taken stays a position in the whole stream even
 * as bytes move in memory.
 */
#include "common/InStream.h"

#include <cstring>

// A capacity of 0 or less leaves a null buffer with all pointers equal; Append then refuses,
// discards (KeepNewest) or grows.
CInStream::CInStream(uint8_t overflowMode, int32_t capacity) : m_mode(overflowMode)
{
    if (capacity > 0)
    {
        m_buffer = new uint8_t[capacity]();
        m_capacity = capacity;
    }
    m_read = m_write = m_buffer;
}

CInStream::~CInStream()
{
    if (m_ownsBuffer)
        delete[] m_buffer;
}

bool CInStream::Append(const void* bytes, int32_t length)
{
    if (length <= 0)
        return true;
    if (!bytes)
        return false;
    const auto* in = static_cast<const uint8_t*>(bytes);
    int32_t pending = Pending();
    int32_t behind = static_cast<int32_t>(m_buffer + m_capacity - m_write);
    if (behind >= length)
    {
        std::memcpy(m_write, in, length);
        m_write += length;
        return true;
    }
    // This counts the consumed front as free: with capacity 8, read at 5, write at 7 and 4 new
    // bytes, only 1 byte is left behind but 6 in all, so the 2 pending bytes move to the start.
    if (m_capacity - pending >= length)
    {
        std::memmove(m_buffer, m_read, pending);
        m_read = m_buffer;
        m_write = m_buffer + pending;
        std::memcpy(m_write, in, length);
        m_write += length;
        return true;
    }
    if (m_mode == KeepNewest)
    {
        if (m_capacity == 0)
            return true;
        // The newest `m_capacity` bytes of everything appended stay; the rest left the front.
        m_taken += static_cast<uint64_t>(pending) + static_cast<uint64_t>(length) -
                   static_cast<uint64_t>(m_capacity);
        if (length >= m_capacity)
        {
            std::memcpy(m_buffer, in + (length - m_capacity), m_capacity);
        }
        else
        {
            int32_t keep = m_capacity - length;
            std::memmove(m_buffer, m_write - keep, keep);
            std::memcpy(m_buffer + keep, in, length);
        }
        m_read = m_buffer;
        m_write = m_buffer + m_capacity;
        return true;
    }
    if (m_mode == Grow)
    {
        // The sum is taken in 64 bits so it cannot overflow before the check; old capacity plus
        // length always leaves room for the append, since the pending bytes fit in the old
        // capacity.
        int64_t capacity = static_cast<int64_t>(m_capacity) + length;
        if (capacity > kMaxCapacity)
            return false;
        Reallocate(static_cast<int32_t>(capacity));
        std::memcpy(m_write, in, length);
        m_write += length;
        return true;
    }
    // Refuse, or any other mode value, rejects the whole append and stores nothing.
    return false;
}

void CInStream::Skip(int32_t count)
{
    if (count <= 0)
        return;
    if (count > Pending())
        count = Pending();
    m_read += count;
    m_taken += static_cast<uint64_t>(count);
}

bool CInStream::ReadBytes(void* out, int32_t length)
{
    if (length < 0 || length > Pending())
        return false;
    if (length > 0)
        std::memcpy(out, m_read, length);
    m_read += length;
    m_taken += static_cast<uint64_t>(length);
    return true;
}

bool CInStream::ReadU8(uint8_t& value) { return ReadBytes(&value, 1); }

bool CInStream::ReadU16(uint16_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool CInStream::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool CInStream::ReadI32(int32_t& value)
{
    uint32_t u;
    if (!ReadU32(u))
        return false;
    value = static_cast<int32_t>(u);
    return true;
}

bool CInStream::ReadI16(int32_t& value)
{
    uint16_t raw = 0;
    if (!ReadU16(raw))
        return false;
    value = static_cast<int16_t>(raw);
    return true;
}

bool CInStream::ReadText(char*& text)
{
    text = nullptr;
    uint16_t length = 0;
    // The length is checked against the pending bytes before anything is allocated, so the
    // ReadBytes below cannot fail.
    if (!ReadU16(length) || Pending() < length)
        return false;
    if (length == 0)
        return true;
    // One byte more for a zero written after the text: length 3 with bytes 'a', 'b', 0 gives a
    // four-byte copy ending in two zeros.
    text = new char[length + 1];
    ReadBytes(text, length);
    text[length] = 0;
    return true;
}

void CInStream::Reallocate(int32_t capacity)
{
    const int32_t pending = Pending();
    auto* buffer = new uint8_t[static_cast<size_t>(capacity)]();
    if (pending > 0)
        std::memcpy(buffer, m_read, static_cast<size_t>(pending));
    if (m_ownsBuffer)
        delete[] m_buffer;
    m_buffer = buffer;
    m_ownsBuffer = 1;
    m_capacity = capacity;
    m_read = m_buffer;
    m_write = m_buffer + pending;
}
