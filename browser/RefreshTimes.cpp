/*
 * Keeps one refresh start time per game, indexed by the game's enum value, and adds a period to it
 * to give the next automatic refresh.
 */
#include "browser/RefreshTimes.h"

#include <cstddef>

namespace Qvl::Browser
{

void CRefreshTimes::Stamp(Query::EGame game, SteadyTime time)
{
    // The enum value is used directly as the index, so it must be below GameCount.
    SEntry& entry = m_entries[static_cast<std::size_t>(game)];
    entry.time = time;
    entry.set = true;
}

std::optional<SteadyTime> CRefreshTimes::NextDue(Query::EGame game, std::uint32_t seconds) const
{
    const SEntry& entry = m_entries[static_cast<std::size_t>(game)];
    if (seconds == 0 || !entry.set)
    {
        return std::nullopt;
    }
    return entry.time + std::chrono::seconds(seconds);
}

} // namespace Qvl::Browser
