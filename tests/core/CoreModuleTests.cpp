/*
 * Tests the core module's start and stop order, the memory tag under which command groups are
 * counted, and the frame allocator reset done by UpdateCore. CCapturedCategories collects messages
 * from several log categories through one raw sink. It then sorts them by timestamp, so a test can
 * check the relative order of messages from different categories. The module tests use the shared
 * registry and allocator instances, so they look at differences or at state they set up
 * themselves.
 */
#include "core/Command.h"
#include "core/CoreModule.h"
#include "core/LogCategories.h"
#include "core/LogTestSupport.h"
#include "core/Logging.h"
#include "core/Memory.h"
#include "core/MemoryAllocators.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using testing::ElementsAre;

// Every message of the given categories as "Category LEVEL text", through one raw sink over all categories,
// in the order they were logged (each category queues its own until it is flushed, so arrival order alone
// would say nothing across categories).
class CCapturedCategories
{
public:
    explicit CCapturedCategories(std::vector<Prx::Logging::CLogCategory*> categories)
        : m_categories(std::move(categories))
    {
        for (Prx::Logging::CLogCategory* category : m_categories)
            category->Flush(); // whatever earlier code left pending is not ours
        Prx::Logging::CLogger::Instance().AddSink(
            this, [this](const Prx::Logging::SLogMessage& message) { m_messages.push_back(message); }, 1, 0);
    }
    // The sink's lambda captures this, so it is removed by the same key before the object goes
    // away.
    ~CCapturedCategories() { Prx::Logging::CLogger::Instance().RemoveSinks(this); }
    CCapturedCategories(const CCapturedCategories&) = delete;
    CCapturedCategories& operator=(const CCapturedCategories&) = delete;

    std::vector<std::string> Take()
    {
        for (Prx::Logging::CLogCategory* category : m_categories)
            category->Flush();
        // stable_sort keeps arrival order among messages with equal timestamps.
        std::stable_sort(m_messages.begin(), m_messages.end(),
                         [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
        std::vector<std::string> lines;
        for (const Prx::Logging::SLogMessage& message : m_messages)
            lines.push_back(fmt::format("{} {} {}", message.category, Prx::Logging::LevelName(message.level),
                                        message.text));
        // Cleared so that the next Take returns only newer messages.
        m_messages.clear();
        return lines;
    }

private:
    std::vector<Prx::Logging::CLogCategory*> m_categories;
    std::vector<Prx::Logging::SLogMessage> m_messages;
};

TEST(CoreModule, StartsMemoryThenThreadingAndStopsWithTheRegistryCheckFirst)
{
    QvlTest::CLoggerSession session({}, {}, Prx::Logging::ELogOutput::Sinks);
    CCapturedCategories log(
        {&Prx::Logging::LogMemory, &Prx::Logging::LogThreading, &Prx::Logging::LogCommand});

    // The argument 0 matches the "(0 workers)" line expected below.
    ASSERT_TRUE(Prx::Core::InitializeCore(0));
    auto& registry = Prx::Command::CRegistry::Instance();
    // This group is left behind on purpose, so the registry check inside TerminateCore has
    // something to report before threading and memory stop.
    registry.CreateGroup("Leftover", 7);
    Prx::Core::TerminateCore();

    EXPECT_THAT(log.Take(), ElementsAre(testing::StartsWith("Memory INFO Initialized ("),
                                        "Threading INFO Initialized (0 workers)",
                                        "Command WARNING 1 command group(s) outlived the registry:",
                                        "Command WARNING   - 'Leftover'", "Threading INFO Terminated",
                                        "Memory INFO Terminated"));
    EXPECT_TRUE(registry.GetGroups().empty());
}

TEST(CoreModule, CommandGroupsAreCountedUnderTheirOwnTag)
{
    const std::uint16_t tag = 2;
    // The tag's name is checked first, so a change in tag numbering fails here with a clear
    // message.
    ASSERT_EQ(Prx::Memory::GetTagName(tag), "Command");
    const Prx::Memory::STagStats before = Prx::Memory::GetTagStats(tag);

    // Other tests share this registry and the tag's counters, so the checks below use only
    // before/after differences.
    auto& registry = Prx::Command::CRegistry::Instance();
    Prx::Command::IGroup* group = registry.CreateGroup("Counted", 0);
    registry.DestroyGroup(group);

    const Prx::Memory::STagStats after = Prx::Memory::GetTagStats(tag);
    EXPECT_EQ(after.allocations, before.allocations + 1);
    EXPECT_EQ(after.frees, before.frees + 1);
    // Creating and destroying one group costs exactly one allocation and one free, and the bytes
    // freed match the bytes allocated.
    EXPECT_EQ(after.allocated - before.allocated, after.freed - before.freed);
}

TEST(CoreModule, UpdateGivesTheFrameAllocatorBack)
{
    auto& frame = Prx::Memory::FrameAllocator;
    // Any allocation works, as long as usage is non-zero before UpdateCore runs.
    ASSERT_NE(frame.Allocate(1024, 16), nullptr);
    ASSERT_NE(frame.GetCurrentUsage(), 0u);
    Prx::Core::UpdateCore();
    EXPECT_EQ(frame.GetCurrentUsage(), 0u);
}

} // namespace
