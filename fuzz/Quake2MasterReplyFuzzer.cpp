#include "fuzz/MasterReplyChecks.h"
#include "query/Quake2Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Qvl::Query::CQuake2Protocol protocol;
    const Qvl::Query::ByteSpan datagram = Qvl::Fuzz::Bytes(data, size);
    Qvl::Fuzz::CheckMasterReply(protocol, datagram, 12, 6);

    // Without an error every byte after the header belongs to a whole record.
    std::vector<Qvl::Query::SServerAddress> addresses;
    if (!protocol.ParseMasterReply(datagram, addresses))
        QVL_FUZZ_CHECK(addresses.size() * 6 + 12 == size);
    return 0;
}
