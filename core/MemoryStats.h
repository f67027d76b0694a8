#pragma once

// Inside the memory unit: the statistics shared by the allocation path and the service.

#include "core/Memory.h"

#include <array>
#include <mutex>

namespace Prx::Memory::Detail
{

struct SStatsState
{
    std::mutex lock;
    std::array<std::string_view, MaxTags> names{"Global", "Other"};
    std::uint64_t count = 2;
    std::array<STagStats, MaxTags> stats{};
};

// Usable from the first static initialiser to the last static destructor.
SStatsState& Stats();

} // namespace Prx::Memory::Detail
