// The real window end to end: Xvfb, fake masters and servers in a private network namespace, input from
// xdotool, screenshots from ImageMagick.
#include "WindowEndToEnd.h"
#include "support/NetworkTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace std::chrono_literals;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using QvlTest::CWindowRun;
using testing::HasSubstr;

Qvl::Config::SSettings Quake3WithoutAutoRefresh()
{
    Qvl::Config::SSettings settings;
    settings.game = EGame::Quake3;
    settings.autoRefreshSeconds = 0;
    settings.window.width = 1000;
    settings.window.height = 700;
    return settings;
}

bool SameRows(const QvlTest::SScreenshot& a, const QvlTest::SScreenshot& b, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            const auto pa = a.Pixel(x, y);
            const auto pb = b.Pixel(x, y);
            if (pa.r != pb.r || pa.g != pb.g || pa.b != pb.b)
                return false;
        }
    return true;
}

QVL_NETWORK_TEST(Window, OpensAtTheSavedSizeWakesForResultsIdlesAndQuitsWithCtrlQ)
{
    CWindowRun run;
    // The master holds its answer until the test has seen the first frame, so that the results arrive while
    // the window sleeps.
    run.StartFarm(EGame::Quake3,
                  {QvlTest::GermanServer(1, EProtocolFamily::Quake3, "Fragland", "q3dm17", 3),
                   QvlTest::GermanServer(2, EProtocolFamily::Quake3, "Railgun Arena", "q3tourney2", 0)},
                  true);
    ASSERT_NO_FATAL_FAILURE(run.Start(Quake3WithoutAutoRefresh()));
    EXPECT_EQ(run.geometry.width, 1000);
    EXPECT_EQ(run.geometry.height, 700);

    // Before the answers: the first frame, whose status line says nothing was found yet. Its background is
    // the clear colour.
    const int bottom = run.geometry.y + run.geometry.height;
    const auto drawn = [&](const QvlTest::SScreenshot& shot)
    {
        const auto corner = shot.Pixel(run.geometry.x + 4, bottom - 4);
        return corner.r == 22 && corner.g == 23 && corner.b == 26;
    };
    const auto before = run.ScreenshotSoon("before", drawn);
    ASSERT_TRUE(before) << "the window never drew a frame";
    // The window draws on for a quarter of a second after its last event, then sleeps: the answers come
    // after that. Meanwhile the master keeps the engine listening, for up to 10 s.
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return !run.farm.MasterRequests(0).empty(); }))
        << "the master was never asked";
    ASSERT_TRUE(QvlTest::WaitUntilIdle(run.program.Pid())) << "the window never went to sleep";
    const auto held = std::chrono::steady_clock::now() - run.farm.MasterRequests(0).front();
    run.farm.ReleaseMasters();
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return !run.farm.ServerRequests(1).empty(); }))
        << "the servers were never asked; the master's answer was held for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(held).count() << " ms";
    // Nothing touched the window, yet the answers are drawn: the status line changes, a flag shows.
    const int statusTop = bottom - 40;
    const auto after = run.ScreenshotSoon("after",
                                          [&](const QvlTest::SScreenshot& shot) {
                                              return drawn(shot) &&
                                                     !SameRows(*before, shot, statusTop, bottom) &&
                                                     QvlTest::ShowsGermanFlag(shot);
                                          });
    EXPECT_TRUE(after) << "the answers were not drawn; see " << run.ShotPath("after");

    // Idle with automatic refresh off, once the refresh has ended and the window has drawn it (it draws on
    // for a quarter of a second after an event): no frames, no CPU, no wake-ups.
    ASSERT_TRUE(
        QvlTest::WaitUntil([&] { return run.Log().find("servers answered in") != std::string::npos; }))
        << "the refresh never ended:\n"
        << run.Log();
    std::this_thread::sleep_for(1s);
    const auto cpuBefore = QvlTest::ProcessCpuTime(run.program.Pid());
    const auto wakeUpsBefore = QvlTest::VoluntaryContextSwitches(run.program.Pid());
    std::this_thread::sleep_for(2s);
    const auto cpuAfter = QvlTest::ProcessCpuTime(run.program.Pid());
    const auto wakeUpsAfter = QvlTest::VoluntaryContextSwitches(run.program.Pid());
    ASSERT_TRUE(cpuBefore && cpuAfter && wakeUpsBefore && wakeUpsAfter);
    EXPECT_LE((*cpuAfter - *cpuBefore).count(), 20);
    EXPECT_LE(*wakeUpsAfter - *wakeUpsBefore, 5u);

    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());

    const auto saved = run.SavedSettings();
    ASSERT_TRUE(saved) << "config.json does not read back whole";
    EXPECT_EQ(saved->window.width, 1000u);
    EXPECT_EQ(saved->window.height, 700u);
    EXPECT_THAT(saved->window.layout, HasSubstr("[Window][Quorvel]"));
    EXPECT_THAT(run.Log(), HasSubstr("[INFO] [Ui] Display: SDL 3.2.10, video driver 'x11'"));
}

} // namespace
