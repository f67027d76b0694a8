/*
 * Checks ParseLogConfig on configuration text and the logger start-up that reads "logging.cfg"
 * from the configuration directory. The parser turns each "name = letters" line into a named mask,
 * or into the default mask for the exact name "default". The table pins down which lines it skips.
 * The fixture writes a file and starts a logger session with it. It reads the levels of two fresh
 * categories, then restores every registered category's level before the session ends.
 */
#include "core/LogInternal.h"
#include "core/LogTestSupport.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace Prx::Logging;
using Entries = std::vector<std::pair<std::string, std::uint8_t>>;

TEST(LogConfig, LinesParseIntoDefaultAndNamedMasks)
{
    const struct
    {
        const char* content;
        std::optional<std::uint8_t> defaultMask;
        Entries entries;
    } cases[] = {
        {"Net = W\ndefault = E\n", 1, {{"Net", 2}}},
        {"default = E\ndefault = w", 2, {}},
        {"\t Net\t=\tEW \t", std::nullopt, {{"Net", 3}}},
        {"Net = I", std::nullopt, {{"Net", 4}}}, // no newline at the end
        {"A = AN\nB = NI\nC = EA\nD = ewi\nE = n",
         std::nullopt,
         {{"A", 0}, {"B", 4}, {"C", 7}, {"D", 7}, {"E", 0}}},
        {"=W", std::nullopt, {{"", 2}}},
        {"net = W\nall = N\nDefault = E", std::nullopt, {{"net", 2}, {"all", 0}, {"Default", 1}}},
        {"Na#me = W", std::nullopt, {{"Na#me", 2}}},
        {"Net = W\nNet = E", std::nullopt, {{"Net", 2}, {"Net", 1}}},
        // Skipped lines.
        {"Net = W # quiet", std::nullopt, {}},
        {"Net=", std::nullopt, {}},
        {"Net = E W\nNet = E,W\nNet = 1\nNet = #A", std::nullopt, {}},
        {"Net = W\r\ndefault = E\r\n", std::nullopt, {}},
        {"# Net = W\n   # default = A\n\n \t \nno equals sign", std::nullopt, {}},
        {"a = b = c", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    // These lines add nothing: a trailing comment, an empty value, a space, comma, digit or '#' in
    // the value, a carriage return, a leading '#', a line without '=', or a second '='. A CRLF
    // file therefore yields no default either.
    for (const auto& c : cases)
    {
        const SLogConfig config = ParseLogConfig(c.content);
        EXPECT_EQ(config.defaultMask, c.defaultMask) << c.content;
        EXPECT_EQ(config.entries, c.entries) << c.content;
    }
}

// Start-up applies "logging.cfg" to the registered categories. Every registered category gets its level back
// before the logger stops, so later tests in the process see the levels they started with.
class LogConfigStartup : public testing::Test
{
protected:
    struct SLevels
    {
        std::uint8_t net;
        std::uint8_t other;
    };

    // Builds the categories "CfgNet" and "CfgOther" (a logger shut-down unregisters categories for good),
    // starts the logger with the given configuration file and returns their levels.
    SLevels StartWith(const char* content, const std::string& fileName = "logging.cfg")
    {
        QvlTest::WriteFile(m_config / fileName, content);
        const CLogCategory net("CfgNet");
        const CLogCategory other("CfgOther");
        auto& logger = CLogger::Instance();
        // Snapshot of every registered category, including ones other tests left behind, because
        // start-up applies the file to all registered categories.
        std::vector<std::pair<std::string, std::uint8_t>> before;
        for (const std::string_view name : logger.GetCategoryNames())
            before.emplace_back(name, logger.GetCategoryLevel(name));

        const QvlTest::CLoggerSession session({}, m_config.Path().string());
        const SLevels seen{net.GetLevel(), other.GetLevel()};
        // Restored while the session is still live, because its end unregisters the categories and
        // SetCategoryLevel by name would no longer reach them.
        for (const auto& [name, level] : before)
            logger.SetCategoryLevel(name, level);
        return seen;
    }

    QvlTest::CTempDirectory m_config;
};

TEST_F(LogConfigStartup, NamedLineWinsOverDefaultWhereverItStands)
{
    // In both line orders CfgNet takes its own W (2) and CfgOther takes the default E (1).
    for (const char* content : {"CfgNet = W\ndefault = E\n", "default = E\nCfgNet = W\n"})
    {
        const SLevels levels = StartWith(content);
        EXPECT_EQ(levels.net, 2) << content;
        EXPECT_EQ(levels.other, 1) << content;
    }
}

TEST_F(LogConfigStartup, CrlfLinesAndNearMissNamesChangeNothing)
{
    // Both categories keep their built level 7 in each of these cases: CRLF lines, a name
    // differing only in case, a line skipped for its trailing comment, and "all = N", which lowers
    // neither category.
    for (const char* content : {"CfgNet = W\r\ndefault = E\r\n", "cfgnet = W\nCfgNet = W # quiet\nall = N\n"})
    {
        const SLevels levels = StartWith(content);
        EXPECT_EQ(levels.net, 7) << content;
        EXPECT_EQ(levels.other, 7) << content;
    }
}

TEST_F(LogConfigStartup, MissingFileChangesNothing)
{
    // Only "logging.cfg" is read, so the same content under another file name leaves both levels
    // at 7.
    const SLevels levels = StartWith("CfgNet = N\n", "other.cfg");
    EXPECT_EQ(levels.net, 7);
    EXPECT_EQ(levels.other, 7);
}

} // namespace
