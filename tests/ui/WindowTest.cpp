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
    // The master answers late, so that its results arrive while the window sleeps.
    run.StartFarm(EGame::Quake3,
                  {QvlTest::GermanServer(1, EProtocolFamily::Quake3, "Fragland", "q3dm17", 3),
                   QvlTest::GermanServer(2, EProtocolFamily::Quake3, "Railgun Arena", "q3tourney2", 0)},
                  1500ms);
    run.Start(Quake3WithoutAutoRefresh());
    EXPECT_EQ(run.geometry.width, 1000);
    EXPECT_EQ(run.geometry.height, 700);

    // Before the answers: the status line says nothing was found yet.
    std::this_thread::sleep_for(700ms);
    const auto before = run.display.Screenshot(run.ShotPath("before"));
    ASSERT_TRUE(before);
    for (int wait = 0; wait < 100 && run.farm.ServerRequests(1).empty(); ++wait)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(run.farm.ServerRequests(1).empty()) << "the servers were never asked";
    std::this_thread::sleep_for(700ms);
    const auto after = run.display.Screenshot(run.ShotPath("after"));
    ASSERT_TRUE(after);
    // Nothing touched the window, yet the answers were drawn: the status line changed.
    const int statusTop = run.geometry.y + run.geometry.height - 40;
    EXPECT_FALSE(SameRows(*before, *after, statusTop, run.geometry.y + run.geometry.height));
    // The background is the clear colour.
    const auto corner = after->Pixel(run.geometry.x + 4, run.geometry.y + run.geometry.height - 4);
    EXPECT_EQ(corner.r, 22);
    EXPECT_EQ(corner.g, 23);
    EXPECT_EQ(corner.b, 26);
    EXPECT_TRUE(QvlTest::ShowsGermanFlag(*after)) << "no flag in " << run.ShotPath("after");

    // Idle with automatic refresh off: no frames, no CPU, no wake-ups.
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
