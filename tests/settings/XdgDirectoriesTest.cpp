/*
 * Checks that XdgConfigHome and XdgStateHome take an absolute XDG variable as it stands and
 * otherwise fall back to HOME plus .config or .local/state, failing with NoHome when HOME is
 * unset, empty or relative. Each row sets or clears the two variables through CScopedEnv objects
 * that live for one pass of the loop.
 */
#include "settings/XdgDirectories.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Qvl::Config;

struct SXdgCase
{
    std::optional<std::string> variable; // XDG_CONFIG_HOME, or XDG_STATE_HOME for the state rows
    std::optional<std::string> home;
    // True picks XDG_STATE_HOME and XdgStateHome, false picks XDG_CONFIG_HOME and XdgConfigHome.
    bool state;
    std::optional<std::string> expected; // none: NoHome
};

TEST(XdgDirectories, AbsoluteVariableWinsElseHomeWithTheFallback)
{
    // A relative or empty variable is ignored, as "config" and "" show, and an absolute one wins
    // even with HOME unset.
    const SXdgCase cases[] = {
        {"config", "/home/a", false, "/home/a/.config"},
        {"", "/home/a", false, "/home/a/.config"},
        {std::nullopt, "/home/a", false, "/home/a/.config"},
        {"/etc/xdg-user", "/home/a", false, "/etc/xdg-user"},
        {"/var/tmp/state", std::nullopt, true, "/var/tmp/state"},
        {std::nullopt, "/home/a", true, "/home/a/.local/state"},
        {std::nullopt, std::nullopt, true, std::nullopt},
        {"state", "home/a", true, std::nullopt},
        {std::nullopt, "", false, std::nullopt},
    };
    for (const SXdgCase& test : cases)
    {
        const QvlTest::CScopedEnv variable(test.state ? "XDG_STATE_HOME" : "XDG_CONFIG_HOME", test.variable);
        const QvlTest::CScopedEnv home("HOME", test.home);
        const auto result = test.state ? XdgStateHome() : XdgConfigHome();
        const std::string label = test.variable.value_or("(unset)") + " / " + test.home.value_or("(unset)");
        if (test.expected)
        {
            ASSERT_TRUE(result.HasValue()) << label;
            EXPECT_EQ(result.Value(), std::filesystem::path(*test.expected)) << label;
        }
        else
        {
            ASSERT_FALSE(result.HasValue()) << label;
            EXPECT_EQ(result.Error(), EXdgError::NoHome);
        }
    }
    EXPECT_EQ(XdgErrorText(EXdgError::NoHome), "HOME is unset or not an absolute path");
    EXPECT_EQ(XdgErrorText(static_cast<EXdgError>(1)), "unknown error");
}

} // namespace
