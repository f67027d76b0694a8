/*
 * Checks the logger's output paths: time-text formatting, category ids hashed from the name, level
 * names and duplicate category names. It also covers the "[Pre-init]" printing used before
 * Initialize and after Terminate, console lines with escape codes, the one log file per run, and
 * logging while levels and outputs change on other threads. Console output is captured with
 * googletest's capture functions, and times are masked to "[T]" so the expected lines stay fixed.
 */
#include "core/LogInternal.h"
#include "core/LogTestSupport.h"
#include "core/Logging.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace
{

using namespace Prx::Logging;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::string ElapsedText(std::uint64_t elapsedMs)
{
    TimeTextBuffer buffer;
    // The returned length cuts the text out of the fixed-size buffer.
    const std::size_t length = FormatTimeText(ELogTimeMode::Elapsed, 0, elapsedMs, buffer);
    return std::string(buffer, length);
}

TEST(LogTimeText, ElapsedTextWidensWithTheDuration)
{
    // Leading fields that are zero are left out, and days are unpadded. For example, 61'500 ms is
    // 1 min 1.5 s, giving "01:01.500". 90'000'000 ms is 25 h, that is one day and one hour, giving
    // "1:01:00:00.000".
    const struct
    {
        std::uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "00.000"},
        {42, "00.042"},
        {59'999, "59.999"},
        {61'500, "01:01.500"},
        {3'723'004, "01:02:03.004"},
        {86'399'999, "23:59:59.999"},
        {90'000'000, "1:01:00:00.000"},
        {86'400'000ULL * 123, "123:00:00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedText(c.ms), c.text) << c.ms;
}

TEST(LogTimeText, LongestElapsedTextFitsTheBuffer)
{
    // The largest uint64 count of milliseconds must still fit, with room left in the buffer; its
    // last three digits, 615, form the millisecond field.
    const std::string text = ElapsedText(~std::uint64_t{0});
    EXPECT_LT(text.size(), sizeof(TimeTextBuffer));
    EXPECT_EQ(text.substr(text.size() - 4), ".615");
}

TEST(LogTimeText, WallClockTextIsHoursMinutesSecondsMilliseconds)
{
    TimeTextBuffer buffer;
    const std::size_t length = FormatTimeText(ELogTimeMode::WallClock, 1'700'000'000'123'456'789, 0, buffer);
    // Only the fraction is fixed at ".123"; the hour, minute and second fields are checked for
    // digits alone.
    EXPECT_TRUE(QvlTest::HasShape(std::string_view(buffer, length), "99:99:99.123"));
}

TEST(LogCategory, IdIsMurmurHashOfTheNameAndZeroForWildcards)
{
    // Values from an independent implementation of MurmurHash64A.
    EXPECT_EQ(MurmurHash64A("Net", 0xc70f6907), 0x4d20939fa7210dfdULL);
    EXPECT_EQ(MurmurHash64A("Threading", 0xc70f6907), 0x0326c3116308f29fULL);
    EXPECT_EQ(MurmurHash64A("Quorvel Browser", 0xc70f6907), 0x752b5c9f01e99799ULL);
    EXPECT_EQ(MurmurHash64A("", 0xc70f6907), 0x553e93901e462a6eULL);

    const CLogCategory named("IdNamed");
    EXPECT_EQ(named.GetId(), MurmurHash64A("IdNamed", 0xc70f6907));
    // Wildcard names match case by case: "All" and "None" count, while "ALL", "NONE", "any" and
    // the empty name do not. A wildcard name gets id 0.
    for (const char* wildcard : {"*", "all", "All", "none", "None"})
        EXPECT_TRUE(IsWildcardName(wildcard)) << wildcard;
    for (const char* name : {"ALL", "NONE", "any", ""})
        EXPECT_FALSE(IsWildcardName(name)) << name;
    EXPECT_EQ(CLogger::Instance().GetCategoryId("None"), 0u);
}

TEST(LogCategory, LevelNamesAndUnknownLevel)
{
    EXPECT_EQ(LevelName(ELogLevel::Error), "ERROR");
    EXPECT_EQ(LevelName(ELogLevel::Warning), "WARNING");
    EXPECT_EQ(LevelName(ELogLevel::Info), "INFO");
    // Levels are the single bits 1, 2 and 4; 0 and a combination such as 3 have no name.
    EXPECT_EQ(LevelName(static_cast<ELogLevel>(3)), "UNKNOWN");
    EXPECT_EQ(LevelName(static_cast<ELogLevel>(0)), "UNKNOWN");
}

TEST(LogCategory, DuplicateNameStaysUnregisteredAndItsEndKeepsTheFirstRegistered)
{
    auto& logger = CLogger::Instance();
    // Kept on the heap so it can be destroyed while a later duplicate still lives.
    auto first = std::make_unique<CLogCategory>("DupName");
    first->SetLevel(3);
    {
        // The duplicate does not register, and its destruction leaves the first one registered, as
        // the level change by name then shows.
        const CLogCategory second("DupName");
        EXPECT_EQ(logger.GetCategoryLevel("DupName"), 3); // the name finds the first
    }
    EXPECT_TRUE(logger.SetCategoryLevel("DupName", 1));
    EXPECT_EQ(first->GetLevel(), 1);

    // Built while the first still holds the name, so it is never registered. Once the first is
    // gone the name reaches nothing, and third keeps its level 7.
    const CLogCategory third("DupName");
    first.reset();
    // The registered one is gone and the duplicate never was registered.
    EXPECT_FALSE(logger.SetCategoryLevel("DupName", 7));
    EXPECT_EQ(third.GetLevel(), 7);
}

TEST(LogPreInit, LinesCarryTheMarkerAndIgnoreOutputsAndColour)
{
    // Relies on every earlier session having terminated the logger.
    ASSERT_FALSE(CLogger::Instance().IsInitialized());
    CLogCategory category("PreInitLines", SLogColour{10, 20, 30, 255});

    CaptureStdout();
    CaptureStderr();
    // Before Initialize, lines print with the "[Pre-init]" marker whatever outputs the call names,
    // and the category colour is not used. Info goes bare to stdout and warnings go to stdout with
    // a level tag inside escape codes. Errors go to stderr, and the odd level 3 prints nothing.
    Log(category, ELogLevel::Info, ELogOutput::None, "plain");
    Log(category, ELogLevel::Warning, ELogOutput::All, "careful");
    Log(category, ELogLevel::Error, ELogOutput::Console, "broken");
    Log(category, static_cast<ELogLevel>(3), ELogOutput::All, "odd level");
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();

    EXPECT_EQ(out, "[Pre-init] plain\n\x1b[33m[Pre-init] [WARNING] careful\x1b[0m\n");
    EXPECT_EQ(err, "\x1b[31m[Pre-init] [ERROR] broken\x1b[0m\n");
}

TEST(LogPreInit, LevelOutsideTheMaskPrintsNothing)
{
    CLogCategory category("PreInitMasked");
    // Mask 1 admits only errors, so info and warning print nothing even before Initialize.
    category.SetLevel(static_cast<std::uint8_t>(ELogLevel::Error));
    CaptureStdout();
    Log(category, ELogLevel::Info, ELogOutput::All, "hidden");
    Log(category, ELogLevel::Warning, ELogOutput::All, "hidden too");
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(LogConsole, InfoUsesTheCategoryColourUnlessDefault)
{
    CLogCategory coloured("Colour", SLogColour{10, 20, 30, 255});
    CLogCategory plain("Plain");
    const QvlTest::CLoggerSession session({}, {}, ELogOutput::Console);

    const auto stdoutOf = [](CLogCategory& category, ELogLevel level, const char* text)
    {
        CaptureStdout();
        Log(category, level, ELogOutput::All, text);
        return QvlTest::MaskTimes(GetCapturedStdout());
    };
    // Info lines use the category colour only when one was given, with its first three components
    // 10, 20 and 30 inside the escape. Warnings use a fixed escape and a level tag instead. Level
    // 5 prints on neither stream.
    EXPECT_EQ(stdoutOf(coloured, ELogLevel::Info, "hello"), "\x1b[38;2;10;20;30m[T] [Colour] hello\x1b[0m\n");
    EXPECT_EQ(stdoutOf(plain, ELogLevel::Info, "hello"), "[T] [Plain] hello\n");
    EXPECT_EQ(stdoutOf(coloured, ELogLevel::Warning, "mind"), "\x1b[33m[T] [WARNING] [Colour] mind\x1b[0m\n");
    EXPECT_EQ(stdoutOf(coloured, static_cast<ELogLevel>(5), "odd"), "");
    CaptureStderr();
    Log(coloured, ELogLevel::Error, ELogOutput::All, "failed");
    Log(coloured, static_cast<ELogLevel>(5), ELogOutput::All, "odd");
    EXPECT_EQ(QvlTest::MaskTimes(GetCapturedStderr()), "\x1b[31m[T] [ERROR] [Colour] failed\x1b[0m\n");
}

TEST(LogConsole, NoOutputsMeansNothingWrittenOrQueued)
{
    CLogCategory category("NoOutputs");
    const QvlTest::CLoggerSession session({}, {}, ELogOutput::Console | ELogOutput::Sinks);
    QvlTest::CCapturedLog captured(category);

    CaptureStdout();
    // The console line and the queued sink message are both suppressed when either the call's
    // outputs or the enabled outputs are None.
    Log(category, ELogLevel::Info, ELogOutput::None, "call outputs none");
    CLogger::Instance().SetOutputs(ELogOutput::None);
    Log(category, ELogLevel::Info, ELogOutput::All, "enabled outputs none");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_THAT(captured.Take(), testing::IsEmpty());
}

TEST(LogFile, OneFilePerRunWithFileLinesAndClosedAfterTerminate)
{
    const QvlTest::CTempDirectory temp;
    // A nested directory that does not exist yet; the file found in it afterwards shows Initialize
    // creates it.
    const std::filesystem::path logDirectory = temp / "state/logs";
    CLogCategory category("FileLines");
    {
        const QvlTest::CLoggerSession session(logDirectory.string(), {}, ELogOutput::File);
        Log(category, ELogLevel::Info, ELogOutput::All, "hello");
        Log(category, ELogLevel::Warning, ELogOutput::All, "mind");
        Log(category, static_cast<ELogLevel>(3), ELogOutput::All, "odd");
        // Kept out of the file because the call names only the console; the odd level 3 above is
        // written with the UNKNOWN tag.
        Log(category, ELogLevel::Error, ELogOutput::Console, "console only");
    }
    CaptureStdout();
    Log(category, ELogLevel::Info, ELogOutput::All, "after terminate");
    // After the session's Terminate, logging falls back to pre-init printing.
    EXPECT_EQ(GetCapturedStdout(), "[Pre-init] after terminate\n");

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(logDirectory))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // Exactly one file, named from the "prx" prefix the session passes plus a date and time.
    EXPECT_TRUE(QvlTest::HasShape(files[0].filename().string(), "prx_9999-99-99_99-99-99.log")) << files[0];
    EXPECT_EQ(QvlTest::MaskTimes(QvlTest::ReadFile(files[0])), "[T] [INFO] [FileLines] hello\n"
                                                               "[T] [WARNING] [FileLines] mind\n"
                                                               "[T] [UNKNOWN] [FileLines] odd\n");
}

TEST(LogFile, UnopenableFileLeavesConsoleWorking)
{
    const QvlTest::CTempDirectory temp;
    // The log directory path is an existing regular file, so no log file can be created under it.
    QvlTest::WriteFile(temp / "taken", "a file, not a directory");
    CLogCategory category("NoFile");
    const QvlTest::CLoggerSession session((temp / "taken").string(), {},
                                          ELogOutput::Console | ELogOutput::File);
    CaptureStdout();
    Log(category, ELogLevel::Info, ELogOutput::All, "still here");
    // EndsWith, because the line starts with a time text.
    EXPECT_THAT(GetCapturedStdout(), testing::EndsWith("[NoFile] still here\n"));
}

// Meant for the thread-sanitizer build: the level mask and the enabled outputs change while others log.
TEST(LogConcurrency, LoggingWhileLevelsAndOutputsChange)
{
    CLogCategory category("Racing");
    const QvlTest::CLoggerSession session({}, {}, ELogOutput::Sinks);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // Three writers log errors until stopped. Meanwhile this thread flips the mask between 0 and 1
    // and the outputs between None and Sinks, flushing each time. The writers are joined before
    // the final flush and before the session and category end.
    for (int i = 0; i < 3; ++i)
        writers.emplace_back(
            [&]
            {
                while (!stop.load())
                    Log(category, ELogLevel::Error, ELogOutput::Sinks, "x");
            });
    for (int i = 0; i < 200; ++i)
    {
        category.SetLevel(static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 1));
        CLogger::Instance().SetOutputs(i % 3 == 0 ? ELogOutput::None : ELogOutput::Sinks);
        category.Flush();
    }
    stop = true;
    for (auto& writer : writers)
        writer.join();
    category.Flush();
    // Finishing is the test; any data race is for the sanitizer to report.
    SUCCEED();
}

} // namespace
