/*
 * Runs the shared master reply checks on the Quake 3 parser, with a 22-byte header and 7-byte
 * records.
 */
#include "fuzz/MasterReplyChecks.h"
#include "query/Quake3Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Qvl::Query::CQuake3Protocol protocol;
    Qvl::Fuzz::CheckMasterReply(protocol, Qvl::Fuzz::Bytes(data, size), 22, 7);
    return 0;
}
