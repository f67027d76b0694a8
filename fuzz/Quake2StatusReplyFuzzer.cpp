/*
 * Parses arbitrary bytes as a Quake 2 status reply, checks a successful result against the body's
 * fields and lines, then summarises it for each Quake 2 game.
 */
#include "fuzz/StatusReplyChecks.h"
#include "query/Quake2Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Qvl::Query::CQuake2Protocol protocol;
    const Qvl::Query::ByteSpan datagram = Qvl::Fuzz::Bytes(data, size);
    const auto reply = protocol.ParseStatusReply(datagram);
    if (!reply)
        return 0;
    Qvl::Fuzz::CheckStatusReply(*reply, datagram);
    Qvl::Fuzz::SummarizeForFamily(*reply, Qvl::Query::EProtocolFamily::Quake2);
    return 0;
}
