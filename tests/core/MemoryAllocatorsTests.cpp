/*
 * Checks CLinearAllocator, which hands out consecutive pieces of one fixed buffer. A request that
 * would pass the capacity gets null, Reset rewinds the offset to zero, and Deallocate gives no
 * space back. Statistics count requested bytes without alignment padding, and usage is reported
 * under OtherTag. The shared FrameAllocator is checked and left reset.
 */
#include "core/Memory.h"
#include "core/MemoryAllocators.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using namespace Prx::Memory;

TEST(LinearAllocator, ExactFitSucceedsAndOneByteMoreFails)
{
    CLinearAllocator allocator(64);
    // A failed request is not counted.
    EXPECT_EQ(allocator.Allocate(65, 1), nullptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0u);

    EXPECT_NE(allocator.Allocate(64, 1), nullptr);
    // 64 of 64 bytes are now used, so even a one-byte request fails.
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.GetTotalAllocated(), 64u);
    EXPECT_EQ(allocator.GetCurrentUsage(), 64u);
    EXPECT_EQ(allocator.GetAllocationCount(), 1u);
    EXPECT_EQ(allocator.GetOffset(), 64u);
}

TEST(LinearAllocator, ResetMakesTheWholeCapacityAvailableAgain)
{
    const STagStats before = GetTagStats(OtherTag);
    CLinearAllocator allocator(64);
    ASSERT_NE(allocator.Allocate(40, 8), nullptr);
    allocator.Reset();
    EXPECT_EQ(allocator.GetCurrentUsage(), 0u);
    EXPECT_EQ(allocator.GetOffset(), 0u);
    EXPECT_NE(allocator.Allocate(64, 1), nullptr);
    allocator.Reset();

    // Totals span both resets: 40 + 64 = 104 bytes in 2 allocations. Resets are not deallocations,
    // yet under OtherTag the two resets report all 104 bytes freed and 2 frees.
    EXPECT_EQ(allocator.GetTotalAllocated(), 104u);
    EXPECT_EQ(allocator.GetAllocationCount(), 2u);
    EXPECT_EQ(allocator.GetDeallocationCount(), 0u);
    const STagStats after = GetTagStats(OtherTag);
    EXPECT_EQ(after.allocated - before.allocated, 104u);
    EXPECT_EQ(after.freed - before.freed, 104u);
    EXPECT_EQ(after.frees - before.frees, 2u);
}

TEST(LinearAllocator, AlignmentGapsAreUsedButNotCounted)
{
    CLinearAllocator allocator(64);
    ASSERT_NE(allocator.Allocate(1, 1), nullptr);
    void* const aligned = allocator.Allocate(8, 16);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 16, 0u);
    EXPECT_GE(allocator.GetOffset(), 17u);
    // Usage counts the requested 1 + 8 = 9 bytes and not the padding before the aligned piece.
    EXPECT_EQ(allocator.GetCurrentUsage(), 9u);
    allocator.Deallocate(aligned);
    // Deallocate does not lower usage.
    EXPECT_EQ(allocator.GetCurrentUsage(), 9u);
}

TEST(LinearAllocator, EmptyRequestsAndEmptyBuffersGiveNull)
{
    CLinearAllocator allocator(64);
    EXPECT_EQ(allocator.Allocate(0, 1), nullptr);
    CLinearAllocator none(0);
    EXPECT_EQ(none.Allocate(1, 1), nullptr);
    EXPECT_EQ(none.GetAllocationCount(), 0u);
    EXPECT_EQ(allocator.GetAllocationCount(), 0u);
}

TEST(LinearAllocator, FrameAllocatorHoldsSixteenMebibytes)
{
    EXPECT_EQ(FrameAllocator.GetCapacity(), 16u * 1024u * 1024u);
    EXPECT_EQ(FrameAllocator.GetName(), "LinearAllocator");
    ASSERT_NE(FrameAllocator.Allocate(16u * 1024u * 1024u, 1), nullptr);
    // Reset so the shared allocator is left empty for other code.
    FrameAllocator.Reset();
    EXPECT_EQ(FrameAllocator.GetCurrentUsage(), 0u);
}

} // namespace
