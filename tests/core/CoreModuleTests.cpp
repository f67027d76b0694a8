#include "core/Command.h"
#include "core/CoreModule.h"
#include "core/LogCategories.h"
#include "core/LogTestSupport.h"
#include "core/Logging.h"
#include "core/Memory.h"
#include "core/MemoryAllocators.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using testing::ElementsAre;

TEST(CoreModule, StartsMemoryThenThreadingAndStopsWithTheRegistryCheckFirst)
{
    QvlTest::CLoggerSession session({}, {}, Prx::Logging::ELogOutput::Sinks);
    QvlTest::CCapturedLog memory(Prx::Logging::LogMemory);
    QvlTest::CCapturedLog threading(Prx::Logging::LogThreading);
    QvlTest::CCapturedLog command(Prx::Logging::LogCommand);

    ASSERT_TRUE(Prx::Core::InitializeCore(0));
    auto& registry = Prx::Command::CRegistry::Instance();
    registry.CreateGroup("Leftover", 7);
    Prx::Core::TerminateCore();

    EXPECT_THAT(memory.Take(), ElementsAre(testing::StartsWith("INFO Initialized ("), "INFO Terminated"));
    EXPECT_THAT(threading.Take(), ElementsAre("INFO Initialized (0 workers)", "INFO Terminated"));
    EXPECT_THAT(command.Take(),
                ElementsAre("WARNING 1 command group(s) outlived the registry:", "WARNING   - 'Leftover'"));
    EXPECT_TRUE(registry.GetGroups().empty());
}

TEST(CoreModule, CommandGroupsAreCountedUnderTheirOwnTag)
{
    const std::uint16_t tag = 2;
    ASSERT_EQ(Prx::Memory::GetTagName(tag), "Command");
    const Prx::Memory::STagStats before = Prx::Memory::GetTagStats(tag);

    auto& registry = Prx::Command::CRegistry::Instance();
    Prx::Command::IGroup* group = registry.CreateGroup("Counted", 0);
    registry.DestroyGroup(group);

    const Prx::Memory::STagStats after = Prx::Memory::GetTagStats(tag);
    EXPECT_EQ(after.allocations, before.allocations + 1);
    EXPECT_EQ(after.frees, before.frees + 1);
    EXPECT_EQ(after.allocated - before.allocated, after.freed - before.freed);
}

TEST(CoreModule, UpdateGivesTheFrameAllocatorBack)
{
    auto& frame = Prx::Memory::FrameAllocator;
    ASSERT_NE(frame.Allocate(1024, 16), nullptr);
    ASSERT_NE(frame.GetCurrentUsage(), 0u);
    Prx::Core::UpdateCore();
    EXPECT_EQ(frame.GetCurrentUsage(), 0u);
}

} // namespace
