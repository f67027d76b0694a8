#pragma once

#include "core/NoCopy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Prx::Memory
{

// Sits at the start of every block handed out by the global operator new family.
struct SBlockHeader
{
    std::uint16_t tag = 0;
    std::uint64_t size = 0;
};
static_assert(sizeof(SBlockHeader) == 16, "the header keeps the user part 16-byte aligned");

inline constexpr std::size_t BlockHeaderSize = sizeof(SBlockHeader);
inline constexpr std::size_t MaxTags = 256;
inline constexpr std::uint16_t GlobalTag = 0;
inline constexpr std::uint16_t OtherTag = 1;

// Distance from the block start to the user pointer for an aligned allocation: the smallest multiple of the
// alignment that can hold the header.
constexpr std::size_t AlignedPad(std::size_t alignment)
{
    return (alignment + BlockHeaderSize - 1) & ~(alignment - 1);
}

struct STagStats
{
    std::uint64_t allocated = 0;
    std::uint64_t freed = 0;
    std::uint64_t peak = 0;
    std::uint32_t allocations = 0;
    std::uint32_t frees = 0;
};

// Tags and statistics; every call takes the statistics lock for its duration. Names must outlive the process
// (literals): they are not copied.
std::uint16_t RegisterTag(std::string_view name);
std::uint64_t GetTagCount();
void RecordAllocation(std::uint16_t tag, std::uint64_t size);
void RecordFree(std::uint16_t tag, std::uint64_t size);
STagStats GetTagStats(std::uint16_t tag);
std::string_view GetTagName(std::uint16_t tag);
std::uint64_t GetTotalAllocated();
std::uint64_t GetTotalFreed();
std::uint64_t GetCurrentUsage();
std::uint64_t GetAllocationCount();
void ResetStats();

// The report as the lines LogStatistics logs, from a snapshot of registered tags in index order.
struct STagReport
{
    std::string_view name;
    STagStats stats;
};
std::vector<std::string> FormatStatistics(const std::vector<STagReport>& tags);
void LogStatistics();

// The calling thread's current tag (0 at thread start).
std::uint16_t GetCurrentTag();
void SetCurrentTag(std::uint16_t tag);

class CScopedTag : private SNoCopyNoMove
{
public:
    explicit CScopedTag(std::uint16_t tag) : m_saved(GetCurrentTag()) { SetCurrentTag(tag); }
    ~CScopedTag() { SetCurrentTag(m_saved); }

private:
    std::uint16_t m_saved;
};

using AllocHook = void (*)(void* block, std::size_t size);
using FreeHook = void (*)(const void* block);

// Set before other threads allocate; null clears.
void SetHooks(AllocHook onAllocate, FreeHook onFree);
void CallAllocHook(void* block, std::size_t size);
void CallFreeHook(const void* block);

// The memory service, on the main thread. Terminate may be called again; the second call does nothing.
bool Initialize();
void Terminate();

} // namespace Prx::Memory
