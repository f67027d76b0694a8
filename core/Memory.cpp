/*
 * Keeps the named memory tags, answers queries over their per-tag counters, and formats and logs a
 * report of them. Every query takes the statistics lock that the allocation path also takes. Tags
 * are handed out in order from a fixed table, and once it is full callers get the Other tag.
 * Initialize brings up the allocator backend for the process and the calling thread, and Terminate
 * finishes the calling thread's backend state once.
 */
#include "core/Memory.h"

#include "core/LogCategories.h"

#include "core/Logging.h"
#include "core/MemoryBackend.h"
#include "core/MemoryStats.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <mutex>

namespace Prx::Memory
{
namespace
{

using Logging::LogMemory;

enum class EServiceState : std::uint8_t
{
    NotStarted,
    Running,
    Terminated,
};
constinit EServiceState g_service = EServiceState::NotStarted;

// 2,048 bytes gives "2.00 KiB"; 3,145,728 bytes gives "3.00 MiB".
std::string SizeText(std::uint64_t bytes)
{
    const auto value = static_cast<float>(bytes);
    if (value < 1048576.0f)
        return fmt::format("{:.2f} KiB", value * (1.0f / 1024.0f));
    return fmt::format("{:.2f} MiB", value * (1.0f / 1048576.0f));
}

void LogInfo(std::string text)
{
    Logging::Log(LogMemory, Logging::ELogLevel::Info, Logging::ELogOutput::All, std::move(text));
}

} // namespace

std::uint16_t RegisterTag(std::string_view name)
{
    Detail::SStatsState& state = Detail::Stats();
    {
        const std::lock_guard guard(state.lock);
        if (state.count < MaxTags)
        {
            // The new tag is the next free index, so tags follow registration order.
            const auto tag = static_cast<std::uint16_t>(state.count);
            state.names[tag] = name;
            ++state.count;
            return tag;
        }
    }
    // The warning is logged after the lock is released: formatting and logging allocate, every
    // allocation takes the same non-recursive lock, and logging while holding it would deadlock.
    Logging::Log(
        LogMemory, Logging::ELogLevel::Warning, Logging::ELogOutput::All,
        fmt::format("Cannot register memory tag '{}': all {} tags are in use; it is counted under '{}'", name,
                    MaxTags, "Other"));
    return OtherTag;
}

std::uint64_t GetTagCount()
{
    Detail::SStatsState& state = Detail::Stats();
    const std::lock_guard guard(state.lock);
    return state.count;
}

STagStats GetTagStats(std::uint16_t tag)
{
    Detail::SStatsState& state = Detail::Stats();
    const std::lock_guard guard(state.lock);
    // A tag past the table gives zeroed counters rather than reading out of range.
    return tag < MaxTags ? state.stats[tag] : STagStats{};
}

std::string_view GetTagName(std::uint16_t tag)
{
    Detail::SStatsState& state = Detail::Stats();
    const std::lock_guard guard(state.lock);
    return tag < MaxTags ? state.names[tag] : std::string_view{};
}

namespace
{

template <class Field>
std::uint64_t SumRegistered(Field field)
{
    Detail::SStatsState& state = Detail::Stats();
    const std::lock_guard guard(state.lock);
    std::uint64_t sum = 0;
    // Only indices below the registered count are summed.
    for (std::uint64_t tag = 0; tag < state.count; ++tag)
        sum += field(state.stats[tag]);
    return sum;
}

} // namespace

std::uint64_t GetTotalAllocated()
{
    return SumRegistered([](const STagStats& stats) { return stats.allocated; });
}

std::uint64_t GetTotalFreed()
{
    return SumRegistered([](const STagStats& stats) { return stats.freed; });
}

std::uint64_t GetCurrentUsage()
{
    return SumRegistered([](const STagStats& stats) { return stats.allocated - stats.freed; });
}

std::uint64_t GetAllocationCount()
{
    return SumRegistered([](const STagStats& stats) { return std::uint64_t{stats.allocations}; });
}

void ResetStats()
{
    Detail::SStatsState& state = Detail::Stats();
    const std::lock_guard guard(state.lock);
    // Only the counters are zeroed; names and the registered count stay.
    state.stats.fill(STagStats{});
}

std::vector<std::string> FormatStatistics(const std::vector<STagReport>& tags)
{
    std::vector<std::string> lines;
    lines.emplace_back();
    lines.emplace_back("=== PrxCore Unified Memory Statistics ===");
    std::uint64_t allocated = 0;
    std::uint64_t inUse = 0;
    std::uint64_t allocations = 0;
    for (const STagReport& tag : tags)
    {
        allocated += tag.stats.allocated;
        inUse += tag.stats.allocated - tag.stats.freed;
        allocations += tag.stats.allocations;
        // Tags that never allocated are left out of the per-tag lines.
        if (tag.stats.allocated != 0)
            lines.push_back(fmt::format("  {:<20}: {} ({} allocs)", tag.name,
                                        SizeText(tag.stats.allocated - tag.stats.freed),
                                        tag.stats.allocations));
    }
    lines.emplace_back();
    lines.emplace_back("Total:");
    const auto usage = static_cast<float>(inUse);
    const auto total = static_cast<float>(allocated);
    // One unit is chosen from current usage and used for both totals: with 512 KiB in use and 2
    // MiB allocated, the totals read "512.00 KiB" and "2048.00 KiB".
    if (usage < 1048576.0f)
    {
        lines.push_back(fmt::format("  Current Usage:   {:.2f} KiB", usage * (1.0f / 1024.0f)));
        lines.push_back(fmt::format("  Total Allocated: {:.2f} KiB", total * (1.0f / 1024.0f)));
    }
    else
    {
        lines.push_back(fmt::format("  Current Usage:   {:.2f} MiB", usage * (1.0f / 1048576.0f)));
        lines.push_back(fmt::format("  Total Allocated: {:.2f} MiB", total * (1.0f / 1048576.0f)));
    }
    lines.push_back(fmt::format("  Allocations:     {}", allocations));
    lines.emplace_back(41, '=');
    lines.emplace_back();
    return lines;
}

void LogStatistics()
{
    // Copied into fixed storage: allocating here would take the lock again, and logging allocates too.
    std::array<STagReport, MaxTags> copy;
    std::uint64_t count = 0;
    {
        Detail::SStatsState& state = Detail::Stats();
        const std::lock_guard guard(state.lock);
        count = state.count;
        for (std::uint64_t tag = 0; tag < count; ++tag)
            copy[tag] = STagReport{state.names[tag], state.stats[tag]};
    }
    // The vector is built only after the lock is released, because building it allocates.
    const std::vector<STagReport> tags(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::string& line : FormatStatistics(tags))
        LogInfo(std::move(line));
}

bool Initialize()
{
    if (!Backend::InitializeProcess())
    {
        Logging::Log(LogMemory, Logging::ELogLevel::Error, Logging::ELogOutput::All,
                     fmt::format("Failed to initialize {}", Backend::Name));
        return false;
    }
    Backend::InitializeThread();
    // The state is set only on success, and a later Terminate checks it.
    g_service = EServiceState::Running;
    LogInfo(fmt::format("Initialized ({} + frame allocator 16 MiB)", Backend::Name));
    return true;
}

void Terminate()
{
    // The core module's undo path and its shut-down may both call this; finish the thread only once.
    if (g_service == EServiceState::Terminated)
        return;
    Backend::FinalizeThread();
    g_service = EServiceState::Terminated;
    LogInfo("Terminated");
}

} // namespace Prx::Memory
