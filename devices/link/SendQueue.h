#pragma once
#include <cstdint>
#include <functional>

#include "common/AbstractQueue.h"
#include "devices/link/QueueData.h"

// A device's queue of whole messages waiting to be sent, each with its tag. Safe from the tick
// thread and a transport thread at once: every operation takes the queue's lock, and what it
// hands out is a copy.
//
// Drivers normally reach it through CSendPump (devices/link/SendPump.h), which sends the head, waits
// for its answer and pops it by the family's rule.
class CSendQueue : public CAbstractQueue
{
public:
    // Capacity and growth step (128 for the HTTP devices, 64 or 128 in the bus drivers).
    explicit CSendQueue(int32_t capacity) : CAbstractQueue(capacity) {}
    ~CSendQueue() override = default;

    // Queues a copy of the bytes with the tag; length 0 queues a message without bytes.
    bool AddData(int32_t tag, const uint8_t* bytes, uint32_t length, int64_t owner = CQueueData::kNoOwner);
    // As AddData, but refuses (false) when a message with the same tag is already queued; checked
    // and pushed under one hold of the lock. For requests that must never wait twice in the
    // queue (the poll of one block, one module, one address).
    bool AddDataOnce(int32_t tag, const uint8_t* bytes, uint32_t length);
    // Queues `copies` copies for the owner, unless a message of that owner is still queued (false
    // then); checked and pushed under one hold of the lock. For requests sent again and again
    // (a periodic channel, the read of one range): however long the peer stays silent, each
    // waits in the queue once, and what a user sends is never behind a growing backlog.
    bool AddDataFor(int64_t owner, int32_t tag, const uint8_t* bytes, uint32_t length, uint32_t copies = 1);
    // The tag of the head message; 0 when the queue is empty.
    int32_t PeekTag();
    bool ContainsTag(int32_t tag);
    // Whether a message queued for this owner is still waiting (or in flight at the head).
    bool ContainsOwner(int64_t owner);
    // A copy of the head message that the caller deletes; null when the queue is empty.
    CQueueData* PeekData();
    // Pops the head only when it still is this message (same tag and bytes): a message sent
    // while the queue was emptied or refilled by another thread is not confused with a new head.
    bool PopIfHead(const CQueueData& message);

private:
    // Whether a queued message matches, looked at under the queue's lock.
    bool Contains(const std::function<bool(const CQueueData&)>& matches);
};
