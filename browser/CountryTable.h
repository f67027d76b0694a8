#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Qvl::Geo
{

// A position in the country table. The order of the table is fixed: server records, the country filter
// list and the flag atlas cells all store these positions.
inline constexpr std::uint8_t NoCountry = 255;

struct SCountry
{
    std::string_view code; // two upper-case ASCII letters
    std::string_view name; // English short name, UTF-8
};

// The 245 countries, sorted by code in ascending byte order.
std::span<const SCountry> Countries() noexcept;
std::size_t CountryCount() noexcept;

// The country at an index; empty code and name for NoCountry and any index past the table.
SCountry GetCountry(std::uint8_t index) noexcept;

// The index of the country whose code equals the text byte for byte (case-sensitive), or -1.
std::int32_t FindCountry(std::string_view code) noexcept;

} // namespace Qvl::Geo
