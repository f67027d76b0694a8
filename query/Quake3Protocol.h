#pragma once

#include "query/Protocol.h"

namespace Qvl::Query
{

// Return to Castle Wolfenstein, Enemy Territory and Quake III Arena.
class CQuake3Protocol final : public IProtocol
{
public:
    constexpr CQuake3Protocol() = default;

    ByteVector BuildMasterRequest(const SGameDefinition& game) const override;
    std::optional<EParseError> ParseMasterReply(ByteSpan datagram,
                                                std::vector<SServerAddress>& addresses) const override;
    ByteVector BuildStatusRequest() const override;
    Prx::CResult<SStatusReply, EParseError> ParseStatusReply(ByteSpan datagram) const override;
};

} // namespace Qvl::Query
