/*
 * Implements the Quake II-family wire format: plain text requests, a master reply made of a header
 * and packed six-byte address records, and a status reply whose body goes to ParseStatusBody after
 * its header. Every method is stateless and only builds or reads bytes.
 */
#include "query/Quake2Protocol.h"

namespace Qvl::Query
{
namespace
{

constexpr std::string_view MasterReplyHeader{"\xFF\xFF\xFF\xFFservers", 11};
// Byte 11 is the separator, checked below to be a newline or a space.
constexpr std::size_t MasterReplyHeaderSize = 12; // the header and one separator byte
constexpr std::size_t AddressRecordSize = 6;
constexpr std::string_view StatusRequest{"\xFF\xFF\xFF\xFFstatus\n", 11};
constexpr std::string_view StatusReplyHeader{"\xFF\xFF\xFF\xFFprint\n", 10};

} // namespace

ByteVector CQuake2Protocol::BuildMasterRequest(const SGameDefinition& /*game*/) const
{
    // The game is ignored: every Quake II-family master gets the same request.
    return MakePacket("query");
}

std::optional<EParseError> CQuake2Protocol::ParseMasterReply(ByteSpan datagram,
                                                             std::vector<SServerAddress>& addresses) const
{
    if (datagram.size() < MasterReplyHeaderSize || !StartsWith(datagram, MasterReplyHeader) ||
        (datagram[11] != 0x0A && datagram[11] != 0x20))
    {
        return EParseError::WrongHeader;
    }
    ByteSpan records = datagram.subspan(MasterReplyHeaderSize);
    // A body of 13 bytes yields two addresses and leaves one byte, so the result is Truncated with
    // both addresses already appended.
    while (records.size() >= AddressRecordSize)
    {
        addresses.push_back(DecodeAddress6(records.first<AddressRecordSize>()));
        records = records.subspan(AddressRecordSize);
    }
    if (!records.empty())
    {
        return EParseError::Truncated;
    }
    return std::nullopt;
}

ByteVector CQuake2Protocol::BuildStatusRequest() const
{
    return MakePacket(StatusRequest);
}

Prx::CResult<SStatusReply, EParseError> CQuake2Protocol::ParseStatusReply(ByteSpan datagram) const
{
    if (!StartsWith(datagram, StatusReplyHeader))
    {
        return Prx::MakeError(EParseError::WrongHeader);
    }
    // The header is cut off before the body is parsed.
    return ParseStatusBody(datagram.subspan(StatusReplyHeader.size()));
}

} // namespace Qvl::Query
