#pragma once
#include <cstdint>
#include <memory>

#include "common/AbstractQueueItem.h"

// One message of a device's send queue: the bytes as they go on the wire, the tag by which
// the driver matches the answer to it (0 when the driver does not care), and the owner that
// queued it (a periodic channel, a read range) where one owner must never wait twice.
class CQueueData : public CAbstractQueueItem
{
public:
    static constexpr int64_t kNoOwner = -1;

    // Copies the bytes; no bytes are kept for a length of 0 or null bytes.
    CQueueData(int32_t tag, const uint8_t* bytes, uint32_t length, int64_t owner = kNoOwner);
    ~CQueueData() override = default;
    CAbstractQueueItem* Clone() const override;

    int32_t GetTag() const { return m_tag; }
    const uint8_t* GetBytes() const { return m_bytes.get(); }
    uint32_t GetLength() const { return m_length; }
    int64_t GetOwner() const { return m_owner; }

private:
    int32_t m_tag;
    int64_t m_owner;
    std::unique_ptr<uint8_t[]> m_bytes;
    uint32_t m_length;
};
