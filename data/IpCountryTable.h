#pragma once

#include <cstdint>
#include <span>

namespace Qvl::Geo
{

// The compiled-in IPv4 range table, generated from the DB-IP "IP to Country Lite" database when the
// program is built. Read it with the functions of browser/CountryLookup.h.
std::span<const std::uint8_t> IpCountryTable() noexcept;

} // namespace Qvl::Geo
