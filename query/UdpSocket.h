#pragma once

#include "core/NoCopy.h"
#include "query/Packet.h"
#include "query/ServerAddress.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Qvl::Net
{

// Either a byte count or the errno value of the failed call.
struct SSocketResult
{
    std::size_t bytes = 0;
    int error = 0; // 0 on success
};

// The query engine's one non-blocking IPv4 UDP socket. Never bound: the system picks the local port at the
// first send and every reply comes back to it.
class CUdpSocket : private Prx::SNoCopyNoMove
{
public:
    static constexpr int ReceiveBufferBytes = 1 << 20;

    CUdpSocket() = default;
    ~CUdpSocket() { Close(); }

    // Logs its own failure; true when a descriptor exists (a smaller receive buffer is only a warning).
    bool Open();
    SSocketResult SendTo(const Query::SServerAddress& address, Query::ByteSpan bytes) const;
    // The datagram fills the front of `buffer`; a longer one is cut to the buffer's size.
    SSocketResult ReceiveFrom(std::span<std::uint8_t> buffer, Query::SServerAddress& sender) const;
    void Close();
    int Handle() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

} // namespace Qvl::Net
