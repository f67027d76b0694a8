/*
 * Checks the replaced global operator new and delete of Prx::Memory. Each block carries an
 * SBlockHeader just before the user pointer, holding the requested size and the allocating
 * thread's current tag, and frees are counted from that header. Tags are registered by name and
 * set per thread with CScopedTag, and per-tag statistics are read as deltas. The tests also cover
 * hooks, oversized requests, Initialize and Terminate, and the statistics report text.
 */
#include "core/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Prx::Memory;

// Deltas of one tag's statistics, so tests do not depend on what ran before them.
struct SStatsDelta
{
    // Snapshot taken at construction; each getter returns the change since then, so counts from
    // earlier tests cancel out.
    explicit SStatsDelta(std::uint16_t tag) : m_tag(tag), m_before(GetTagStats(tag)) {}

    std::uint64_t Allocated() const { return GetTagStats(m_tag).allocated - m_before.allocated; }
    std::uint64_t Freed() const { return GetTagStats(m_tag).freed - m_before.freed; }
    std::uint32_t Allocations() const { return GetTagStats(m_tag).allocations - m_before.allocations; }
    std::uint32_t Frees() const { return GetTagStats(m_tag).frees - m_before.frees; }

private:
    std::uint16_t m_tag;
    STagStats m_before;
};

std::uint16_t TestTag()
{
    // Registered once, on first use; later calls return the same tag.
    static const std::uint16_t tag = RegisterTag("Tests");
    return tag;
}

std::uint16_t OtherTestTag()
{
    static const std::uint16_t tag = RegisterTag("Tests2");
    return tag;
}

SBlockHeader HeaderBefore(const void* user, std::size_t offset)
{
    SBlockHeader header;
    // Copies the header bytes from offset bytes before the user pointer rather than casting, so
    // the read does not depend on that address's alignment.
    std::memcpy(&header, static_cast<const std::byte*>(user) - offset, sizeof(header));
    return header;
}

// Sizes that the compiler cannot see, so it does not warn about them.
std::size_t Opaque(std::size_t value)
{
    volatile std::size_t copy = value;
    return copy;
}

struct SHookLog
{
    int allocations = 0;
    int frees = 0;
    const void* lastBlock = nullptr;
    std::size_t lastSize = 0;
};
// Global because the hooks passed to SetHooks are captureless lambdas, which can reach only static
// storage.
SHookLog g_hooks;

class MemoryHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_hooks = {};
        SetHooks(
            [](void* block, std::size_t size)
            {
                ++g_hooks.allocations;
                g_hooks.lastBlock = block;
                g_hooks.lastSize = size;
            },
            [](const void* block)
            {
                ++g_hooks.frees;
                g_hooks.lastBlock = block;
            });
    }
    // Hooks are removed so allocations in later tests do not write to g_hooks.
    void TearDown() override { SetHooks(nullptr, nullptr); }
};

TEST(Memory, BuiltInTagsAreRegisteredFirst)
{
    EXPECT_EQ(GetTagName(GlobalTag), "Global");
    EXPECT_EQ(GetTagName(OtherTag), "Other");
    EXPECT_GE(GetTagCount(), 2u);
    // An index with no registered tag gives an empty name.
    EXPECT_EQ(GetTagName(250), "");
}

TEST(Memory, NewExpressionsAreCountedUnderTheCurrentTag)
{
    const SStatsDelta delta(TestTag());
    {
        const CScopedTag scope(TestTag());
        auto block = std::make_unique<std::array<char, 123>>();
        // Escapes, so the compiler cannot drop the allocation (clang does for an unused new-expression).
        void* volatile escaped = block.get();
        static_cast<void>(escaped);
        // Only the 123 requested bytes are counted; the header is not.
        EXPECT_EQ(delta.Allocated(), 123u);
        EXPECT_EQ(delta.Allocations(), 1u);
    }
    EXPECT_EQ(delta.Freed(), 123u);
    EXPECT_EQ(delta.Frees(), 1u);
    // The scope gives back the thread's previous tag, GlobalTag here.
    EXPECT_EQ(GetCurrentTag(), GlobalTag);
}

struct SPlacementCase
{
    std::size_t alignment; // 0 = plain operator new
    std::size_t headerOffset;
};

class HeaderPlacement : public ::testing::TestWithParam<SPlacementCase>
{
};

TEST_P(HeaderPlacement, HeaderSitsAtTheBlockStartBeforeTheUserPart)
{
    const SPlacementCase c = GetParam();
    const CScopedTag scope(TestTag());
    void* const user =
        c.alignment == 0 ? ::operator new(40) : ::operator new (40, std::align_val_t{c.alignment});
    const SBlockHeader header = HeaderBefore(user, c.headerOffset);
    EXPECT_EQ(header.tag, TestTag());
    EXPECT_EQ(header.size, 40u);
    // The header offset is max(alignment, 16), as the table shows. Plain new, 8 and 16 use 16,
    // while 32, 64 and 4096 use the alignment. The user pointer is aligned to at least 16.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(user) % std::max<std::size_t>(c.alignment, 16), 0u);
    if (c.alignment == 0)
        ::operator delete(user);
    else
        ::operator delete (user, std::align_val_t{c.alignment});
}

INSTANTIATE_TEST_SUITE_P(Memory, HeaderPlacement,
                         ::testing::Values(SPlacementCase{0, 16}, SPlacementCase{8, 16},
                                           SPlacementCase{16, 16}, SPlacementCase{32, 32},
                                           SPlacementCase{64, 64}, SPlacementCase{4096, 4096}));

TEST(Memory, TagIsPerThreadAndFreeCountsUnderTheAllocatingTag)
{
    const SStatsDelta tagged(TestTag());
    std::array<void*, 3> blocks{};
    std::uint16_t freeingThreadTag = 0xffff;

    std::thread allocating(
        [&]
        {
            const CScopedTag scope(TestTag());
            for (void*& block : blocks)
                block = ::operator new(100);
        });
    allocating.join();
    EXPECT_EQ(GetCurrentTag(), GlobalTag);
    EXPECT_EQ(tagged.Allocated(), 300u);
    EXPECT_EQ(tagged.Allocations(), 3u);
    // peak covers at least the 300 bytes that were live at once.
    EXPECT_GE(GetTagStats(TestTag()).peak, 300u);

    std::thread freeing(
        [&]
        {
            freeingThreadTag = GetCurrentTag();
            for (void* block : blocks)
                ::operator delete(block);
        });
    freeing.join();
    // The new thread starts at GlobalTag, yet the frees count under TestTag, read from each
    // block's header.
    EXPECT_EQ(freeingThreadTag, GlobalTag);
    EXPECT_EQ(tagged.Freed(), 300u);
    EXPECT_EQ(tagged.Frees(), 3u);
}

TEST(Memory, BlockFreedAfterTheTagChangedCountsUnderItsOwnTag)
{
    const SStatsDelta first(TestTag());
    const SStatsDelta second(OtherTestTag());
    void* block = nullptr;
    {
        const CScopedTag scope(TestTag());
        block = ::operator new(64);
    }
    {
        const CScopedTag scope(OtherTestTag());
        ::operator delete(block);
    }
    // The free counts under TestTag from the header, not under OtherTestTag, which is current at
    // the time.
    EXPECT_EQ(first.Freed(), 64u);
    EXPECT_EQ(first.Frees(), 1u);
    EXPECT_EQ(second.Freed(), 0u);
    EXPECT_EQ(second.Frees(), 0u);
}

TEST(Memory, SizedDeleteUsesTheHeaderSize)
{
    const SStatsDelta delta(TestTag());
    const CScopedTag scope(TestTag());
    void* const plain = ::operator new(40);
    ::operator delete(plain, Opaque(8));
    void* const aligned = ::operator new (200, std::align_val_t{64});
    ::operator delete (aligned, Opaque(1), std::align_val_t{64});
    // The size passed to sized delete is not used: the header sizes give 40 + 200 = 240 bytes
    // freed, though 8 and 1 were passed.
    EXPECT_EQ(delta.Allocated(), 240u);
    EXPECT_EQ(delta.Freed(), 240u);
    EXPECT_EQ(delta.Frees(), 2u);
}

TEST_F(MemoryHooks, OversizedRequestsFailWithoutCountingOrHooks)
{
    const SStatsDelta delta(TestTag());
    const CScopedTag scope(TestTag());
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    // max - 8 overflows once the 16-byte header is added.
    const std::size_t plainOverflow = Opaque(max - 8);
    const std::size_t alignedOverflow = Opaque(max - 32); // fits a 16-byte header, not a 64-byte pad

    // Throwing forms raise std::bad_alloc and nothrow forms return null; none counts an allocation
    // or calls the hook.
    EXPECT_THROW(static_cast<void>(::operator new(plainOverflow)), std::bad_alloc);
    EXPECT_THROW(static_cast<void>(::operator new[](plainOverflow)), std::bad_alloc);
    EXPECT_THROW(static_cast<void>(::operator new (alignedOverflow, std::align_val_t{64})), std::bad_alloc);
    EXPECT_EQ(::operator new(plainOverflow, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](plainOverflow, std::nothrow), nullptr);
    EXPECT_EQ(::operator new (alignedOverflow, std::align_val_t{64}, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](alignedOverflow, std::align_val_t{64}, std::nothrow), nullptr);

    EXPECT_EQ(delta.Allocations(), 0u);
    EXPECT_EQ(g_hooks.allocations, 0);
}

TEST_F(MemoryHooks, HooksSeeTheUserPointerAndNullDeleteDoesNothing)
{
    const SStatsDelta delta(TestTag());
    const CScopedTag scope(TestTag());
    void* const block = ::operator new(24, std::nothrow);
    // The hook gets the same user pointer that new returned, and the requested size.
    EXPECT_EQ(g_hooks.allocations, 1);
    EXPECT_EQ(g_hooks.lastBlock, block);
    EXPECT_EQ(g_hooks.lastSize, 24u);
    ::operator delete(block);
    EXPECT_EQ(g_hooks.frees, 1);
    EXPECT_EQ(g_hooks.lastBlock, block);

    ::operator delete(nullptr);
    ::operator delete[](nullptr, std::align_val_t{64});
    // Deleting null, plain or aligned array, neither calls the free hook nor counts a free.
    EXPECT_EQ(g_hooks.frees, 1);
    EXPECT_EQ(delta.Frees(), 1u);
}

TEST(Memory, ServiceSurvivesTerminateTwiceAndLaterAllocations)
{
    // Terminate may run twice in a row, and allocations afterwards are still counted and balanced
    // by frees.
    ASSERT_TRUE(Initialize());
    Terminate();
    Terminate();
    const SStatsDelta delta(TestTag());
    {
        const CScopedTag scope(TestTag());
        auto text = std::make_unique<std::string>(100, 'x');
    }
    EXPECT_GE(delta.Allocations(), 1u);
    EXPECT_EQ(delta.Allocated(), delta.Freed());
}

TEST(MemoryReport, ListsUsedTagsAndChoosesTheUnitByCurrentUsage)
{
    // Other has no usage and no allocations, so it is left out. Current usage is the first field
    // minus the second: 2097152 − 1572864 = 524288 bytes, or 512.00 KiB, and 2048 − 1024 = 1.00
    // KiB, for a total of 513.00 KiB. Because that is under 1 MiB, the total allocated of 2097152
    // + 2048 = 2099200 bytes is also shown in KiB, as 2050.00. Allocations add 10 + 3 = 13.
    const std::vector<STagReport> tags{
        {"Global", STagStats{2097152, 1572864, 0, 10, 4}},
        {"Other", STagStats{}},
        {"Command", STagStats{2048, 1024, 0, 3, 1}},
    };
    // The closing rule is 41 '=' signs, the length of the heading line.
    const std::vector<std::string> expected{
        "",
        "=== PrxCore Unified Memory Statistics ===",
        "  Global              : 512.00 KiB (10 allocs)",
        "  Command             : 1.00 KiB (3 allocs)",
        "",
        "Total:",
        "  Current Usage:   513.00 KiB",
        "  Total Allocated: 2050.00 KiB",
        "  Allocations:     13",
        std::string(41, '='),
        "",
    };
    EXPECT_EQ(FormatStatistics(tags), expected);
}

TEST(MemoryReport, ShowsMebibytesFromOneMebibyteInUse)
{
    const std::vector<STagReport> tags{{"Global", STagStats{3145728, 0, 0, 1, 0}}};
    const std::vector<std::string> lines = FormatStatistics(tags);
    // 3145728 bytes in use is exactly 3 MiB, which switches the sizes to MiB. The ten lines are
    // the blank, the heading, the tag line, a blank, "Total:", three total lines, the rule and a
    // final blank.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], "  Global              : 3.00 MiB (1 allocs)");
    EXPECT_EQ(lines[5], "  Current Usage:   3.00 MiB");
    EXPECT_EQ(lines[6], "  Total Allocated: 3.00 MiB");
}

TEST(MemoryReport, LoggingTheReportDoesNotHoldTheStatisticsLock)
{
    // Logging allocates; a lock held across it would deadlock here.
    LogStatistics();
    // Returning at all is the check; the count only confirms allocations are tracked.
    EXPECT_GE(GetAllocationCount(), 1u);
}

} // namespace
