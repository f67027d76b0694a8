#pragma once

#include "fuzz/FuzzSupport.h"
#include "query/Protocol.h"

#include <algorithm>
#include <vector>

namespace Qvl::Fuzz
{

// Runs one family's master reply parser and checks what every outcome promises: addresses read earlier are
// kept, and no more records are appended than the datagram can hold.
inline void CheckMasterReply(const Query::IProtocol& protocol, Query::ByteSpan datagram,
                             std::size_t headerSize, std::size_t recordSize)
{
    const Query::SServerAddress earlier{0x01020304u, 27960};
    std::vector<Query::SServerAddress> addresses{earlier};
    const std::optional<Query::EParseError> error = protocol.ParseMasterReply(datagram, addresses);

    QVL_FUZZ_CHECK(!addresses.empty() && addresses.front() == earlier);
    const std::size_t appended = addresses.size() - 1;
    const std::size_t room = datagram.size() > headerSize ? (datagram.size() - headerSize) / recordSize : 0;
    QVL_FUZZ_CHECK(appended <= room);
    if (error == Query::EParseError::WrongHeader)
        QVL_FUZZ_CHECK(appended == 0);
    QVL_FUZZ_CHECK(!error || *error <= Query::EParseError::Malformed);
}

} // namespace Qvl::Fuzz
