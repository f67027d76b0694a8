#include "fuzz/FuzzSupport.h"
#include "query/ServerAddress.h"

#include <algorithm>
#include <array>

namespace
{

using Qvl::Query::SServerAddress;

// Whatever the parser accepts names a real endpoint, and its canonical form reads back as the same one.
void CheckParse(std::string_view text)
{
    const auto address = SServerAddress::Parse(text);
    if (!address)
        return;
    QVL_FUZZ_CHECK(address->port != 0);
    const std::string canonical = address->ToString();
    QVL_FUZZ_CHECK(canonical.size() <= text.size());
    const auto again = SServerAddress::Parse(canonical);
    QVL_FUZZ_CHECK(again && *again == *address);
}

// Any address with a port formats to a text that parses back to it. The address is the input's first six
// bytes, big-endian like a master record.
void CheckFormatThenParse(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint8_t, 6> bytes{};
    std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
    SServerAddress address;
    address.ip = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    address.port = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    if (address.port == 0)
        return;

    std::array<char, SServerAddress::MaxTextLength> buffer{};
    const std::string_view text = address.Format(buffer);
    QVL_FUZZ_CHECK(!text.empty() && text.size() <= buffer.size());
    const auto parsed = SServerAddress::Parse(text);
    QVL_FUZZ_CHECK(parsed && *parsed == address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckParse(Qvl::Fuzz::Text(data, size));
    CheckFormatThenParse(data, size);
    return 0;
}
