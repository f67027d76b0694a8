#pragma once

#include "data/IpCountryTable.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Qvl::Geo
{

// A range table is N (uint32), then N ascending range starts (uint32), then N country bytes, all
// little-endian. Range i covers its start up to the next start minus one; the last reaches 255.255.255.255.

// The country byte of the compiled-in range table for an IPv4 address (first octet most significant):
// a country index, NoCountry, or -1 when no range starts at or below the address.
std::int32_t LookupCountry(std::uint32_t ip) noexcept;

// The country byte (0 to 255) of the range holding ip, or -1 when the table is malformed, empty, or its
// first range starts above ip.
std::int32_t FindRange(std::span<const std::uint8_t> table, std::uint32_t ip) noexcept;

// N for a well-formed table (exactly 5 * N + 4 bytes), otherwise 0.
std::size_t RangeCount(std::span<const std::uint8_t> table) noexcept;

// Unchecked accessors for walking a table: the table must be well-formed and i below RangeCount.
std::uint32_t RangeStart(std::span<const std::uint8_t> table, std::size_t i) noexcept;
std::uint8_t RangeCountry(std::span<const std::uint8_t> table, std::size_t i) noexcept;

} // namespace Qvl::Geo
