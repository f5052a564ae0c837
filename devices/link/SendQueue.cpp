/*
 * Adds message-level operations to a queue whose storage, lock, head and count come from its base.
 * AddDataOnce and AddDataFor hold the queue lock across their check and their adds, so no other
 * thread can queue a duplicate in between. Contains walks the ring from the head, and PopIfHead
 * pops only a head equal to the given message.
 */
#include "devices/link/SendQueue.h"

#include <cstring>

bool CSendQueue::AddData(int32_t tag, const uint8_t* bytes, uint32_t length, int64_t owner)
{
    CQueueData data(tag, bytes, length, owner);
    return Push(&data);
}

bool CSendQueue::AddDataOnce(int32_t tag, const uint8_t* bytes, uint32_t length)
{
    CCriticalSectionGuard guard(QueueLock());
    if (ContainsTag(tag))
        return false;
    return AddData(tag, bytes, length);
}

bool CSendQueue::AddDataFor(int64_t owner, int32_t tag, const uint8_t* bytes, uint32_t length,
                            uint32_t copies)
{
    CCriticalSectionGuard guard(QueueLock());
    if (ContainsOwner(owner))
        return false;
    bool queued = false;
    // AddData comes first in the expression, so every copy is attempted. The result is true if any
    // copy was queued, and false when copies is 0.
    for (uint32_t copy = 0; copy < copies; ++copy)
        queued = AddData(tag, bytes, length, owner) || queued;
    return queued;
}

int32_t CSendQueue::PeekTag()
{
    CCriticalSectionGuard guard(QueueLock());
    if (GetCount() == 0)
        return 0;
    auto* head = static_cast<CQueueData*>(SlotAt(GetHead()));
    return head ? head->GetTag() : 0;
}

bool CSendQueue::ContainsTag(int32_t tag)
{
    return Contains([tag](const CQueueData& data) { return data.GetTag() == tag; });
}

bool CSendQueue::ContainsOwner(int64_t owner)
{
    return Contains([owner](const CQueueData& data) { return data.GetOwner() == owner; });
}

bool CSendQueue::Contains(const std::function<bool(const CQueueData&)>& matches)
{
    CCriticalSectionGuard guard(QueueLock());
    int32_t count = GetCount();
    int32_t capacity = GetCapacity();
    int32_t index = GetHead();
    for (int32_t i = 0; i < count; ++i, ++index)
    {
        // The index wraps at the capacity. With capacity 4, head 3 and count 2, the walk visits
        // slots 3 and 0.
        if (index >= capacity)
            index = 0;
        auto* data = static_cast<CQueueData*>(SlotAt(index));
        if (data && matches(*data))
            return true;
    }
    return false;
}

CQueueData* CSendQueue::PeekData()
{
    return static_cast<CQueueData*>(Peek());
}

bool CSendQueue::PopIfHead(const CQueueData& message)
{
    CCriticalSectionGuard guard(QueueLock());
    if (GetCount() == 0)
        return false;
    auto* head = static_cast<CQueueData*>(SlotAt(GetHead()));
    // Tag, length and then bytes must all match. Otherwise the head is a different message, such
    // as one queued after a link loss cleared the old head, and it stays.
    if (!head || head->GetTag() != message.GetTag() || head->GetLength() != message.GetLength())
        return false;
    if (message.GetLength() && std::memcmp(head->GetBytes(), message.GetBytes(), message.GetLength()) != 0)
        return false;
    Pop();
    return true;
}
