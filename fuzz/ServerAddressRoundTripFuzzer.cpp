/*
 * Builds an address from exactly six input bytes, formats it into a fixed buffer and parses the
 * text back, aborting if the round trip changes it.
 */
#include "fuzz/FuzzSupport.h"
#include "query/ServerAddress.h"

#include <array>

// Any address with a port formats to a text that parses back to it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Other lengths are skipped, so each input maps to exactly one address.
    if (size != 6)
        return 0;
    Qvl::Query::SServerAddress address;
    address.ip = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                 (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
    address.port = static_cast<std::uint16_t>((data[4] << 8) | data[5]);
    // Parsed addresses must have a nonzero port, so an address with port zero cannot round-trip.
    if (address.port == 0)
        return 0;

    std::array<char, Qvl::Query::SServerAddress::MaxTextLength> buffer{};
    const std::string_view text = address.Format(buffer);
    QVL_FUZZ_CHECK(!text.empty() && text.size() <= buffer.size());
    const auto parsed = Qvl::Query::SServerAddress::Parse(text);
    QVL_FUZZ_CHECK(parsed && *parsed == address);
    return 0;
}
