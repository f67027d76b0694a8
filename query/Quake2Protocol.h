/*
 * Declares the Quake II-family protocol object that GetProtocol hands out.
 */
#pragma once

#include "query/Protocol.h"

namespace Qvl::Query
{

// Kingpin and Quake II.
class CQuake2Protocol final : public IProtocol
{
public:
    // A constexpr constructor lets the protocol object be constant-initialised.
    constexpr CQuake2Protocol() = default;

    ByteVector BuildMasterRequest(const SGameDefinition& game) const override;
    std::optional<EParseError> ParseMasterReply(ByteSpan datagram,
                                                std::vector<SServerAddress>& addresses) const override;
    ByteVector BuildStatusRequest() const override;
    Prx::CResult<SStatusReply, EParseError> ParseStatusReply(ByteSpan datagram) const override;
};

} // namespace Qvl::Query
