#pragma once
// A driver that counts the bytes its link handed it, once the driver has dealt with them: the
// barrier of a check that what arrived changed nothing. When the count has reached what the peer
// sent, the driver has read all of it, and anything it did in answer has been done.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace device_test
{
template <class Device> class CCountedReceive : public Device
{
public:
    using Device::Device;
    // The transport's thread calls OnReceive: it stops before the count goes.
    ~CCountedReceive() override { this->DeleteTransport(); }

    void OnReceive(const uint8_t* bytes, uint32_t length) override
    {
        ++m_reading;
        Device::OnReceive(bytes, length);
        m_taken += length;
        --m_reading;
    }
    // The bytes read so far.
    size_t Taken() const { return m_taken.load(); }
    // The same once no read is under way. A test counts from here after it has seen what the
    // bytes it sent before did, and the read that did it may not have returned yet: counting
    // from Taken() then would let that read's own bytes pass for the next ones.
    size_t SettledTaken() const
    {
        while (m_reading.load() != 0)
            std::this_thread::yield();
        return m_taken.load();
    }

private:
    std::atomic<size_t> m_taken{0};
    std::atomic<int> m_reading{0};
};
} // namespace device_test
