/*
 * Keeps one TCP connection for a device. Open stores host and port and starts the worker, whose
 * Attempt resolves the host, connects without blocking in 50 ms slices and records both endpoints.
 * Send writes from the caller's thread under the connected lock, while the worker's Poll reads and
 * passes blocks to the device. Only the worker or the destructor closes the socket; other threads
 * only shut it down.
 */
#include "devices/link/TCPTransport.h"

#include <cerrno>
#include <sys/socket.h>

#include "devices/base/AbstractDevice.h"
#include "platform/Clock.h"
#include "platform/Socket.h"

CTCPTransport::CTCPTransport(CAbstractDevice* device)
    : CAbstractTransport(device), m_buffer(new uint8_t[kReceiveSize])
{
}

CTCPTransport::~CTCPTransport()
{
    Close();
    StopWorker();
    // The worker has left: the descriptor is this thread's now.
    platform::CloseSocket(m_socket);
    m_socket = -1;
}

bool CTCPTransport::Open(const char* host, uint16_t port, uint16_t, uint32_t, uint8_t, char)
{
    // A missing host or port 0 fails before anything is stored, so an earlier endpoint stays.
    if (!host || !*host || port == 0)
        return false;
    {
        CCriticalSectionGuard guard(&m_connectedLock);
        m_host = host;
        m_port = port;
    }
    return StartWorker();
}

bool CTCPTransport::Connect()
{
    return RequestConnect();
}

void CTCPTransport::Close()
{
    EndLink();
}

uint16_t CTCPTransport::GetRemotePort()
{
    CCriticalSectionGuard guard(&m_connectedLock);
    return m_port;
}

bool CTCPTransport::Resolve(const std::string& host, uint32_t& address)
{
    // A dotted address is used as it is, and anything else is looked up by name; 0 and the
    // broadcast address are refused either way.
    if (platform::ParseDottedAddress(host.c_str(), address) && address != 0 &&
        address != platform::kBroadcastAddress)
        return true;
    return platform::LookUpHost(host.c_str(), address) && address != 0 &&
           address != platform::kBroadcastAddress;
}

bool CTCPTransport::Attempt()
{
    uint32_t serial;
    std::string host;
    uint16_t port;
    {
        CCriticalSectionGuard guard(&m_connectedLock);
        serial = m_closeSerial;
        host = m_host;
        port = m_port;
    }
    uint32_t address = 0;
    // A host that does not resolve fails the attempt without opening a socket.
    int fd = Resolve(host, address) ? platform::OpenStreamSocket() : -1;
    if (fd < 0)
    {
        FailAttempt(serial);
        return false;
    }
    {
        // Published under the lock so that Send, which uses the descriptor under the same lock,
        // sees the new one.
        CCriticalSectionGuard guard(&m_connectedLock);
        m_socket = fd;
    }
    m_remoteAddress = address;
    platform::ConnectStep step = platform::StartConnect(fd, address, port);
    // StartConnect may finish at once or leave the connect pending for WaitForConnect; Failed, or
    // a wait that ends false, fails the attempt.
    if (step == platform::ConnectStep::Failed ||
        (step == platform::ConnectStep::Pending && !WaitForConnect(serial)))
    {
        FailAttempt(serial);
        return false;
    }
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    platform::LocalEndpoint(fd, localAddress, localPort);
    m_localAddress = localAddress;
    m_localPort = localPort;
    return CompleteAttempt(serial);
}

bool CTCPTransport::WaitForConnect(uint32_t serial)
{
    // Waits in short slices so that a Close, a new endpoint or the worker's stop ends the wait.
    const uint32_t start = platform::ClockMs();
    for (;;)
    {
        // A stop request, or a close serial other than the one this attempt began with, ends the
        // wait as a failure; with the 5000 ms time-out and 50 ms slices that is at most about 100
        // waits.
        if (StopRequested() || GetCloseSerial() != serial)
            return false;
        if (platform::ElapsedMs(platform::ClockMs(), start) >= m_connectTimeout)
            return false;
        platform::ConnectStep step = platform::WaitConnect(m_socket, kPollWaitMs);
        if (step != platform::ConnectStep::Pending)
            return step == platform::ConnectStep::Done;
    }
}

void CTCPTransport::TearDown(bool onWorker)
{
    if (m_socket < 0)
        return;
    // From another thread the socket is only shut down, which ends the worker's waits without
    // freeing the descriptor the worker may still be using.
    if (onWorker)
    {
        platform::CloseSocket(m_socket);
        m_socket = -1;
    }
    else
        platform::ShutDownSocket(m_socket);
}

bool CTCPTransport::Send(const uint8_t* bytes, uint32_t length)
{
    if (!bytes && length)
        return false;
    uint32_t sent = 0;
    int waits = 0;
    while (sent < length)
    {
        ssize_t result;
        int error = 0;
        {
            // The descriptor is used only under the lock, so the worker cannot close it meanwhile.
            CCriticalSectionGuard guard(&m_connectedLock);
            if (!m_connected || m_socket < 0)
                return false;
            result = send(m_socket, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            // errno is saved right after send, before the guard's release runs other code.
            error = errno;
        }
        if (result > 0)
        {
            sent += static_cast<uint32_t>(result);
            continue;
        }
        if (result < 0 && error == EINTR)
            continue;
        // Waits are counted over the whole send and not reset after progress: at most 10 pauses of
        // 100 ms, about 1 s, before the link is closed.
        if (result < 0 && (error == EAGAIN || error == EWOULDBLOCK) && waits < kSendWaits)
        {
            ++waits;
            platform::SleepMs(kSendWaitMs);
            continue;
        }
        // Any other error, or send taking 0 bytes, closes the link.
        Close();
        return false;
    }
    return true;
}

bool CTCPTransport::Poll()
{
    // 0 means 50 ms passed with nothing to read, which keeps the link; below 0 reports it as
    // failed.
    int ready = platform::WaitReadable(m_socket, kPollWaitMs);
    if (ready == 0)
        return true;
    if (ready < 0)
        return false;
    // A peer that never pauses still lets the worker look at its stop request now and then.
    for (int block = 0; block < kBlocksPerPoll; ++block)
    {
        ssize_t result = recv(m_socket, m_buffer.get(), kReceiveSize, MSG_DONTWAIT);
        if (result > 0)
        {
            // Bytes still buffered when another thread closed the link go nowhere.
            if (IsConnected() && m_device)
                m_device->OnReceive(m_buffer.get(), static_cast<uint32_t>(result));
            continue;
        }
        // recv returning 0 means the peer closed the connection.
        if (result == 0)
            return false;
        if (errno == EINTR)
            continue;
        // EAGAIN means the socket is drained and the link stays; any other error ends it.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    // After 64 blocks, up to 4 MiB, the poll returns even if more is waiting.
    return true;
}
