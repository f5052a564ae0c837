/*
 * Drives one serial port from the transport's worker thread. Open checks and stores the line
 * settings and starts the worker, whose Attempt opens the port by COM number and turns to reading.
 * Send and Offer, on any thread, only copy one block into the write buffer and raise the write
 * flag under the connected lock. The worker's Poll then either reads one block and hands it to the
 * device, or writes the pending block, waits for it to leave the line and switches back to
 * reading, discarding what arrived meanwhile. The direction flags and the pending length are the
 * state both sides share.
 */
#include "devices/link/SerialTransport.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "devices/base/AbstractDevice.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

CSerialTransport::CSerialTransport(CAbstractDevice* device) : CAbstractTransport(device) {}

CSerialTransport::~CSerialTransport()
{
    // The port is closed here, after the worker has stopped, because a TearDown run on another
    // thread leaves the descriptor open.
    Close();
    StopWorker();
    platform::CloseSerialPort(m_port);
    m_port = -1;
}

bool CSerialTransport::Open(const char*, uint16_t port, uint16_t, uint32_t baud, uint8_t dataBits,
                            char parity)
{
    // Only 7 or 8 data bits, parity n, e or o, and a baud the platform accepts pass; an Open with
    // bad settings leaves the stored ones unchanged.
    if ((dataBits != 7 && dataBits != 8) || (parity != 'n' && parity != 'e' && parity != 'o') ||
        !platform::IsSupportedBaud(baud))
        return false;
    {
        // Stored under the connected lock because Attempt reads them on the worker.
        CCriticalSectionGuard guard(&m_connectedLock);
        m_number = port;
        m_baud = baud;
        m_dataBits = dataBits;
        m_parity = parity;
    }
    return StartWorker();
}

bool CSerialTransport::Connect()
{
    return RequestConnect();
}

void CSerialTransport::Close()
{
    EndLink();
}

void CSerialTransport::SetReadInterval(uint16_t ms)
{
    // Integer division: 100 ms gives 5, and 10 ms gives 0, which is raised to 1. Attempt copies
    // the value into m_activeInterval, so a change takes effect at the next connection.
    uint32_t interval = ms / 20u;
    m_interval = interval ? interval : 1;
}

std::string CSerialTransport::GetPortPath()
{
    CCriticalSectionGuard guard(&m_connectedLock);
    return m_path;
}

bool CSerialTransport::Attempt()
{
    uint32_t serial;
    uint32_t baud;
    uint8_t dataBits;
    char parity;
    uint16_t number;
    {
        // The close serial is read in the same hold of the lock as the settings, and it is handed
        // to FailAttempt or CompleteAttempt with the outcome.
        CCriticalSectionGuard guard(&m_connectedLock);
        serial = m_closeSerial;
        baud = m_baud;
        dataBits = m_dataBits;
        parity = m_parity;
        number = m_number;
    }
    // The name is looked up at every attempt, so a port that appears later is found.
    std::string path = platform::SerialPortPath(number);
    int fd = platform::OpenSerialPort(path, baud, dataBits, parity);
    {
        // The descriptor and path are stored even on failure, leaving m_port at -1 and GetPortPath
        // naming the file that was tried.
        CCriticalSectionGuard guard(&m_connectedLock);
        m_port = fd;
        m_path = path;
    }
    if (fd < 0)
    {
        FailAttempt(serial);
        return false;
    }
    // The interval is fixed for this connection, and the port starts in read mode, with any
    // waiting input discarded when this runs on the worker.
    m_activeInterval = m_interval;
    SetDirection(true, false);
    return CompleteAttempt(serial);
}

void CSerialTransport::TearDown(bool onWorker)
{
    // A pending write is dropped with the link.
    m_readMode = 0;
    m_writePending = 0;
    m_pendingLength = 0;
    // Only the worker closes the port; from another thread the descriptor stays open, since the
    // worker reads and writes it without the lock.
    if (onWorker && m_port >= 0)
    {
        platform::CloseSerialPort(m_port);
        m_port = -1;
    }
}

void CSerialTransport::SetDirection(bool read, bool write)
{
    CCriticalSectionGuard guard(&m_connectedLock);
    // Both directions at once is no mode of this transport, so such a call changes nothing.
    if (read && write)
        return;
    if (read)
    {
        // Dropping unread input throws away the echo of the block just written on a two-wire line;
        // only the worker discards input.
        if (OnWorkerThread())
            platform::DiscardSerialInput(m_port);
        m_readMode = 1;
        m_writePending = 0;
        return;
    }
    // Write without read clears read mode and marks a write pending; neither flag set clears both.
    m_readMode = 0;
    m_writePending = write ? 1 : 0;
}

bool CSerialTransport::Send(const uint8_t* bytes, uint32_t length)
{
    return Offer(bytes, length) == SendTaken;
}

CAbstractTransport::SendOutcome CSerialTransport::Offer(const uint8_t* bytes, uint32_t length)
{
    // A block larger than the 513-byte buffer, or a null pointer with a length, is refused before
    // the lock is taken.
    if ((!bytes && length) || length > kBufferSize)
        return SendRefused;
    CCriticalSectionGuard guard(&m_connectedLock);
    if (GetLinkState() != LinkConnected || !m_connected)
        return SendRefused;
    // The one write buffer is handed over only once the worker has written the last block.
    if (m_writePending)
        return SendBusy;
    // Length 0 is taken as an empty write, which the worker turns straight into a drain and a
    // switch to reading.
    if (length)
        std::memcpy(m_writeBuffer, bytes, length);
    m_pendingLength = length;
    m_readMode = 0;
    m_writePending = 1;
    return SendTaken;
}

bool CSerialTransport::Poll()
{
    bool readMode;
    bool writePending;
    {
        // Both flags are read in one hold of the lock, so Offer cannot change one of them between
        // the two reads.
        CCriticalSectionGuard guard(&m_connectedLock);
        readMode = m_readMode != 0;
        writePending = m_writePending != 0;
    }
    if (readMode)
    {
        bool failed = false;
        ReadBlock(failed);
        if (failed)
            return false;
    }
    else if (!writePending)
        platform::SleepMs(kReadWaitMs);
    // A write that cannot get all its bytes out within the 1 s budget makes the poll fail.
    if (writePending && !WritePending())
        return false;
    return true;
}

bool CSerialTransport::ReadBlock(bool& failed)
{
    // Waits up to the read time-out for the first byte, then reads on until the line has been
    // quiet for the interval, the buffer is full or the time-out has passed.
    const uint32_t start = platform::ClockMs();
    uint32_t length = 0;
    int wait = kReadWaitMs;
    while (length < kBufferSize)
    {
        pollfd entry{m_port, POLLIN, 0};
        int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno != EINTR)
        {
            failed = true;
            return false;
        }
        if (ready <= 0)
            break;
        ssize_t count = read(m_port, m_readBuffer + length, kBufferSize - length);
        if (count < 0 && errno != EAGAIN && errno != EINTR)
        {
            failed = true;
            break;
        }
        // Readable with no bytes and a hang-up means the device went away.
        if (count == 0 && (entry.revents & POLLHUP))
        {
            failed = true;
            break;
        }
        if (count > 0)
            length += static_cast<uint32_t>(count);
        uint32_t elapsed = platform::ElapsedMs(platform::ClockMs(), start);
        if (elapsed >= static_cast<uint32_t>(kReadWaitMs))
            break;
        // Example with an interval of 5: before the first byte, each poll waits for what is left
        // of 50 ms. After bytes arrive, each poll waits 5 ms, so 5 quiet ms end the block, and 50
        // ms since the start end it regardless.
        wait = static_cast<int>(length ? m_activeInterval : kReadWaitMs - elapsed);
    }
    // Bytes read while another thread closed the link are dropped, not delivered.
    if (length && IsConnected() && m_device)
        m_device->OnReceive(m_readBuffer, length);
    return length != 0;
}

bool CSerialTransport::WaitWritable(uint32_t start)
{
    // The 1 s budget runs from the start of the whole write, not from this wait, so repeated full
    // buffers share it.
    uint32_t elapsed = platform::ElapsedMs(platform::ClockMs(), start);
    if (elapsed >= kWriteTimeoutMs)
        return false;
    pollfd entry{m_port, POLLOUT, 0};
    int ready = poll(&entry, 1, static_cast<int>(kWriteTimeoutMs - elapsed));
    return ready > 0 && !(entry.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool CSerialTransport::WritePending()
{
    uint32_t length;
    {
        CCriticalSectionGuard guard(&m_connectedLock);
        length = m_pendingLength;
    }
    // Send does not touch the block while a write is pending, so it is read without the lock.
    const uint32_t start = platform::ClockMs();
    uint32_t written = 0;
    while (written < length)
    {
        ssize_t count = write(m_port, m_writeBuffer + written, length - written);
        if (count > 0)
        {
            written += static_cast<uint32_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN && WaitWritable(start))
            continue;
        return false;
    }
    // tcdrain waits until the bytes have left the line, so the discard in SetDirection also
    // catches the echo of the last bytes.
    tcdrain(m_port);
    SetDirection(true, false);
    return true;
}
