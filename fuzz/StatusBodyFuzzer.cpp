/*
 * Parses arbitrary bytes as a status body; a failure must be Malformed, and a success needs a
 * leading backslash and must pass the shared reply checks.
 */
#include "fuzz/StatusReplyChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Qvl::Query::ByteSpan body = Qvl::Fuzz::Bytes(data, size);
    const auto reply = Qvl::Query::ParseStatusBody(body);
    if (!reply)
    {
        QVL_FUZZ_CHECK(reply.Error() == Qvl::Query::EParseError::Malformed);
        return 0;
    }
    QVL_FUZZ_CHECK(size > 0 && data[0] == '\\');
    Qvl::Fuzz::CheckStatusReply(*reply, body);
    return 0;
}
