/*
 * Tests the command registry. It covers how Execute splits a line and finds a handler, which group
 * wins when two register one name, replacing a name, the ways of destroying a group (twice,
 * foreign, null, or from inside its own running command), and the leftover-group check. Each test
 * gets its own CRegistry, with "Command" log messages captured. Handlers made by Recorder append
 * "label|word|word…" to calls, so a test can check both the dispatch order and the arguments.
 */
#include "core/Command.h"
#include "core/LogCategories.h"
#include "core/LogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace Prx::Command;
using testing::ElementsAre;
using testing::IsEmpty;

// A registry of the test's own, with the "Command" messages captured and the console quiet.
class CommandRegistry : public testing::Test
{
protected:
    // CheckOutlived reports and destroys any group a test left behind. It runs in the destructor
    // body, before members are destroyed, so the log capture still exists.
    ~CommandRegistry() override { m_registry.CheckOutlived(); }

    CommandHandler Recorder(std::string label)
    {
        // The word list passed to the handler starts with the command name itself, which is why
        // the expected calls read "say|say|…".
        return [this, label](const std::vector<std::string>& words)
        {
            std::string call = label;
            for (const std::string& word : words)
                call += "|" + word;
            calls.push_back(call);
        };
    }

    // Member order matters: the logger session and the capture are built before the registry and
    // destroyed after it.
    QvlTest::CLoggerSession m_session{{}, {}, Prx::Logging::ELogOutput::Sinks};
    QvlTest::CCapturedLog m_log{Prx::Logging::LogCommand};
    CRegistry m_registry;
    std::vector<std::string> calls;
};

TEST_F(CommandRegistry, LinesSplitAtBlanksAndTabsOnly)
{
    IGroup* group = m_registry.CreateGroup("g", 0);
    group->Register("say", Recorder("say"));
    // Execute returns true only when a handler ran. Only spaces and tabs separate words: quotes do
    // not group, and commas and newlines stay inside a word. Command names match case-sensitively,
    // so "Say" and "sayhello" find nothing.
    const struct
    {
        const char* line;
        bool handled;
        std::vector<std::string> calls;
    } cases[] = {
        {"  say   hello  world ", true, {"say|say|hello|world"}},
        {"say\thello\t \tworld", true, {"say|say|hello|world"}},
        {"say \"two words\"", true, {"say|say|\"two|words\""}},
        {"say,hi", false, {}},
        {"Say hello", false, {}},
        {"sayhello", false, {}},
        {"say\nhello", false, {}},
        {"   \t ", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases)
    {
        calls.clear();
        EXPECT_EQ(m_registry.Execute(c.line), c.handled) << c.line;
        EXPECT_EQ(calls, c.calls) << c.line;
    }
    // Unknown commands and blank lines fail quietly, with no log message.
    EXPECT_THAT(m_log.Take(), IsEmpty());
}

TEST_F(CommandRegistry, FirstCreatedGroupWinsUntilItIsDestroyed)
{
    // The second argument is read back unchanged through GetValue below.
    IGroup* first = m_registry.CreateGroup("first", 1);
    IGroup* second = m_registry.CreateGroup("second", 2);
    first->Register("go", Recorder("first"));
    second->Register("go", Recorder("second"));
    // Both groups hold "go", but the one created first handles it.
    EXPECT_TRUE(m_registry.Execute("go now"));
    m_registry.DestroyGroup(first);
    EXPECT_THAT(m_registry.GetGroups(), ElementsAre(second));
    EXPECT_TRUE(m_registry.Execute("go later"));
    EXPECT_THAT(calls, ElementsAre("first|go|now", "second|go|later"));
    EXPECT_EQ(second->GetValue(), 2u);
}

TEST_F(CommandRegistry, RegisteringANameTwiceReplacesItWithOneWarning)
{
    IGroup* group = m_registry.CreateGroup("tools", 0);
    group->Register("run", Recorder("old"));
    group->Register("run", Recorder("new"));
    // The second Register replaces the first entry rather than adding another.
    EXPECT_EQ(group->GetCommands().size(), 1u);
    m_registry.Execute("run");
    EXPECT_THAT(calls, ElementsAre("new|run"));
    EXPECT_THAT(m_log.Take(),
                ElementsAre("WARNING 'run' is already registered in group 'tools' and will be replaced"));
}

TEST_F(CommandRegistry, DestroyingAGroupTwiceOrAForeignOneOnlyWarns)
{
    IGroup* group = m_registry.CreateGroup("once", 0);
    CRegistry other;
    IGroup* foreign = other.CreateGroup("foreign", 0);
    m_registry.DestroyGroup(group);
    m_registry.DestroyGroup(group);
    m_registry.DestroyGroup(foreign);
    // Of the four destroy calls, only the first succeeds; the repeated call, the foreign group and
    // the null pointer each log the same warning.
    m_registry.DestroyGroup(nullptr);
    EXPECT_THAT(other.GetGroups(), ElementsAre(foreign));
    // The foreign group is removed through its own registry, which logs nothing.
    other.DestroyGroup(foreign);
    const std::string warning = "WARNING Cannot destroy command group: it was not created by this registry";
    EXPECT_THAT(m_log.Take(), ElementsAre(warning, warning, warning));
}

TEST_F(CommandRegistry, CommandMayDestroyItsOwnGroupWhileRunning)
{
    IGroup* group = m_registry.CreateGroup("self", 0);
    // The handler destroys the very group that holds it while Execute is still running it; Execute
    // must still report success.
    group->Register("bye",
                    [this, group](const std::vector<std::string>&) { m_registry.DestroyGroup(group); });
    EXPECT_TRUE(m_registry.Execute("bye"));
    EXPECT_THAT(m_registry.GetGroups(), IsEmpty());
}

TEST_F(CommandRegistry, ShutDownCheckNamesAndDestroysLeftoverGroups)
{
    // An empty registry passes the check without logging anything.
    m_registry.CheckOutlived();
    EXPECT_THAT(m_log.Take(), IsEmpty());

    m_registry.CreateGroup("alpha", 0)->Register("a", Recorder("a"));
    m_registry.CreateGroup("beta", 0);
    // The check names the leftover groups in creation order and removes them, so their commands
    // stop resolving.
    m_registry.CheckOutlived();
    EXPECT_THAT(m_registry.GetGroups(), IsEmpty());
    EXPECT_FALSE(m_registry.Execute("a"));
    EXPECT_THAT(m_log.Take(), ElementsAre("WARNING 2 command group(s) outlived the registry:",
                                          "WARNING   - 'alpha'", "WARNING   - 'beta'"));
}

} // namespace
