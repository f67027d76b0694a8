/*
 * Wraps one non-blocking IPv4 UDP descriptor in POSIX socket calls. Open creates it and asks for a
 * large receive buffer, logging its own problems. SendTo and ReceiveFrom convert between
 * SServerAddress, held in host order, and sockaddr_in, and they return errno rather than log.
 * Close releases the descriptor and is also run by Open and the destructor.
 */
#include "query/UdpSocket.h"

#include "core/Logging.h"
#include "query/NetLog.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace Qvl::Net
{
namespace
{

// Empty when the socket got a receive buffer of at least CUdpSocket::ReceiveBufferBytes; else why not.
std::string EnlargeReceiveBuffer(int descriptor)
{
    const int requested = CUdpSocket::ReceiveBufferBytes;
    if (setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &requested, sizeof(requested)) != 0)
        return ErrnoText(errno);
    // Linux cuts the size down to its limit without an error; only reading it back tells.
    int obtained = 0;
    socklen_t length = sizeof(obtained);
    if (getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &obtained, &length) != 0)
        return ErrnoText(errno);
    // Linux keeps and reports double the requested size, so a full grant reads back as at least
    // the request.
    if (obtained < CUdpSocket::ReceiveBufferBytes)
        return fmt::format("the system granted only {} bytes", obtained);
    return {};
}

} // namespace

bool CUdpSocket::Open()
{
    // Closing first lets Open run again without leaking the earlier descriptor.
    Close();
    m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_descriptor < 0)
    {
        // errno is saved before formatting and logging, which may make further system calls.
        const int error = errno;
        LogNetLine(Prx::Logging::ELogLevel::Error,
                   fmt::format("Cannot create the UDP socket: {}", ErrnoText(error)));
        return false;
    }
    const std::string reason = EnlargeReceiveBuffer(m_descriptor);
    if (!reason.empty())
        LogNetLine(
            Prx::Logging::ELogLevel::Warning,
            fmt::format("Cannot enlarge the receive buffer, replies may be dropped under load: {}", reason));
    return true;
}

SSocketResult CUdpSocket::SendTo(const Query::SServerAddress& address, Query::ByteSpan bytes) const
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // htonl and htons turn the host-order fields into the network order sockaddr_in needs.
    target.sin_addr.s_addr = htonl(address.ip);
    target.sin_port = htons(address.port);
    const ssize_t sent = sendto(m_descriptor, bytes.data(), bytes.size(), 0,
                                reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    // On a non-blocking socket, a full send buffer fails here with EAGAIN rather than waiting.
    if (sent < 0)
        return SSocketResult{0, errno};
    return SSocketResult{static_cast<std::size_t>(sent), 0};
}

SSocketResult CUdpSocket::ReceiveFrom(std::span<std::uint8_t> buffer, Query::SServerAddress& sender) const
{
    sockaddr_in source{};
    socklen_t length = sizeof(source);
    const ssize_t received = recvfrom(m_descriptor, buffer.data(), buffer.size(), 0,
                                      reinterpret_cast<sockaddr*>(&source), &length);
    // With nothing queued the call fails with EAGAIN or EWOULDBLOCK; on any failure sender is left
    // untouched.
    if (received < 0)
        return SSocketResult{0, errno};
    sender.ip = ntohl(source.sin_addr.s_addr);
    sender.port = ntohs(source.sin_port);
    // A truncated datagram reports the length it was cut to, never more than the buffer.
    return SSocketResult{static_cast<std::size_t>(received), 0};
}

void CUdpSocket::Close()
{
    // -1 marks a closed socket, so Close may run repeatedly.
    if (m_descriptor < 0)
        return;
    close(m_descriptor);
    m_descriptor = -1;
}

} // namespace Qvl::Net
