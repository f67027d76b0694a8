#include "fuzz/FuzzSupport.h"
#include "query/ServerAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = Qvl::Fuzz::Text(data, size);
    const auto address = Qvl::Query::SServerAddress::Parse(text);
    if (!address)
        return 0;
    // Whatever was accepted names a real endpoint, and its canonical form reads back as the same one.
    QVL_FUZZ_CHECK(address->port != 0);
    const std::string canonical = address->ToString();
    QVL_FUZZ_CHECK(canonical.size() <= text.size());
    const auto again = Qvl::Query::SServerAddress::Parse(canonical);
    QVL_FUZZ_CHECK(again && *again == *address);
    return 0;
}
