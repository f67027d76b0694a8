#pragma once

#include "core/NoCopy.h"
#include "core/Result.h"
#include "query/Catalogue.h"
#include "query/Packet.h"
#include "query/ParseError.h"
#include "query/ServerAddress.h"
#include "query/StatusReply.h"

#include <optional>
#include <vector>

namespace Qvl::Query
{

// One wire-protocol family: stateless, touches no socket, callable from any thread.
class IProtocol : private Prx::SNoCopyNoMove
{
public:
    virtual ~IProtocol() = default;

    virtual ByteVector BuildMasterRequest(const SGameDefinition& game) const = 0;

    // Appends every complete address record to `addresses`, which is never cleared: records read before
    // an error stay. Empty on success, else the error.
    virtual std::optional<EParseError> ParseMasterReply(ByteSpan datagram,
                                                        std::vector<SServerAddress>& addresses) const = 0;

    virtual ByteVector BuildStatusRequest() const = 0;

    virtual Prx::CResult<SStatusReply, EParseError> ParseStatusReply(ByteSpan datagram) const = 0;

protected:
    constexpr IProtocol() = default;
};

// The family's single static object; null for a value outside EProtocolFamily.
const IProtocol* GetProtocol(EProtocolFamily family);

} // namespace Qvl::Query
