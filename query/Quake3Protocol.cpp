/*
 * Implements the Quake III-family wire format. The master request is a fixed prefix plus the
 * game's own arguments; the reply is a header followed by records of a backslash and six address
 * bytes, optionally closed by an end mark. ParseMasterReply walks the records one at a time,
 * testing for the closing mark before reading each record, and stops at the first error with
 * earlier addresses kept. Status replies are checked for their header and the rest goes to
 * ParseStatusBody.
 */
#include "query/Quake3Protocol.h"

namespace Qvl::Query
{
namespace
{

constexpr std::string_view MasterRequestPrefix{"\xFF\xFF\xFF\xFFgetservers ", 15};
constexpr std::string_view MasterReplyHeader{"\xFF\xFF\xFF\xFFgetserversResponse", 22};
constexpr std::size_t AddressRecordSize = 7; // a backslash, four address bytes, two port bytes
constexpr std::string_view EndMark{"\\EOT", 4};
constexpr std::string_view StatusRequest{"\xFF\xFF\xFF\xFFgetstatus", 13};
constexpr std::string_view StatusReplyHeader{"\xFF\xFF\xFF\xFFstatusResponse\n", 19};
constexpr std::uint8_t Backslash = 0x5C;

// The end mark may carry up to three zero bytes and must end the datagram. A mark followed by two zero
// bytes and a non-zero one is seven bytes of an ordinary address record instead.
bool IsClosingEndMark(ByteSpan rest)
{
    // Only four to seven bytes can be a closing mark.
    if (rest.size() < EndMark.size() || rest.size() > EndMark.size() + 3 || !StartsWith(rest, EndMark))
    {
        return false;
    }
    // For the seven bytes of the end mark followed by 00 00 01 this fails, and the loop then reads
    // them as a record whose port is 1.
    for (std::size_t i = EndMark.size(); i < rest.size(); ++i)
    {
        if (rest[i] != 0x00)
        {
            return false;
        }
    }
    return true;
}

} // namespace

ByteVector CQuake3Protocol::BuildMasterRequest(const SGameDefinition& game) const
{
    ByteVector packet = MakePacket(MasterRequestPrefix);
    // The game's arguments follow the prefix unchanged.
    packet.insert(packet.end(), game.masterQueryArguments.begin(), game.masterQueryArguments.end());
    return packet;
}

std::optional<EParseError> CQuake3Protocol::ParseMasterReply(ByteSpan datagram,
                                                             std::vector<SServerAddress>& addresses) const
{
    if (!StartsWith(datagram, MasterReplyHeader))
    {
        return EParseError::WrongHeader;
    }
    ByteSpan rest = datagram.subspan(MasterReplyHeader.size());
    // A reply that ends on a record boundary without an end mark, or has no records at all, also
    // succeeds.
    while (!rest.empty())
    {
        // Tested before the backslash check because the end mark itself begins with a backslash.
        if (IsClosingEndMark(rest))
        {
            return std::nullopt;
        }
        if (rest[0] != Backslash)
        {
            return EParseError::Malformed;
        }
        if (rest.size() < AddressRecordSize)
        {
            return EParseError::Truncated;
        }
        // Skips the backslash and decodes the six bytes after it.
        addresses.push_back(DecodeAddress6(rest.subspan<1, 6>()));
        rest = rest.subspan(AddressRecordSize);
    }
    return std::nullopt;
}

ByteVector CQuake3Protocol::BuildStatusRequest() const
{
    return MakePacket(StatusRequest);
}

Prx::CResult<SStatusReply, EParseError> CQuake3Protocol::ParseStatusReply(ByteSpan datagram) const
{
    if (!StartsWith(datagram, StatusReplyHeader))
    {
        return Prx::MakeError(EParseError::WrongHeader);
    }
    return ParseStatusBody(datagram.subspan(StatusReplyHeader.size()));
}

} // namespace Qvl::Query
