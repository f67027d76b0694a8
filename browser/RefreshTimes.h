#pragma once

#include "browser/SteadyClock.h"
#include "query/Catalogue.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Qvl::Browser
{

// When each game's latest full refresh started; the automatic refresh counts its period from there.
class CRefreshTimes
{
public:
    void Stamp(Query::EGame game, SteadyTime time);

    // None when the period is 0 or the game was never refreshed.
    std::optional<SteadyTime> NextDue(Query::EGame game, std::uint32_t seconds) const;

private:
    struct SEntry
    {
        SteadyTime time{};
        bool set = false;
    };
    std::array<SEntry, Query::GameCount> m_entries{};
};

} // namespace Qvl::Browser
