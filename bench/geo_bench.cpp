// Country lookups per second on one core, over random IPv4 addresses.

#include "browser/CountryLookup.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

int main()
{
    // The addresses are made before timing; the lookups themselves allocate nothing.
    std::vector<std::uint32_t> addresses(1u << 20);
    // The fixed seed means every run looks up the same addresses; three shift-and-xor steps mix
    // the state, and its top 32 bits become each address.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (auto& address : addresses)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        address = static_cast<std::uint32_t>(state >> 32);
    }

    using Clock = std::chrono::steady_clock;
    std::uint64_t checksum = 0;
    // Summing the returned countries into a printed checksum keeps the compiler from dropping the
    // lookups.
    for (const std::uint32_t address : addresses) // warm the caches
        checksum += static_cast<std::uint32_t>(Qvl::Geo::LookupCountry(address));

    std::uint64_t lookups = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration{};
    // The clock is checked only after a whole pass over the 1,048,576 addresses, so the run lasts
    // at least one second and lookups counts whole passes only.
    while (elapsed < std::chrono::seconds(1))
    {
        for (const std::uint32_t address : addresses)
            checksum += static_cast<std::uint32_t>(Qvl::Geo::LookupCountry(address));
        lookups += addresses.size();
        elapsed = Clock::now() - start;
    }

    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf(
        "country lookups: %.1f million per second (%llu lookups in %.2f s, %zu ranges, checksum %llu)\n",
        static_cast<double>(lookups) / seconds / 1e6, static_cast<unsigned long long>(lookups), seconds,
        Qvl::Geo::RangeCount(Qvl::Geo::IpCountryTable()), static_cast<unsigned long long>(checksum));
    return 0;
}
