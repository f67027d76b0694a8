// The window tests' virtual display keeps off the numbers of X servers that are not its own.
#include "support/Desktop.h"
#include "support/NetworkNamespace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace
{

using namespace std::chrono_literals;

// What the X server on the display says its screen is, as "width height".
std::string ScreenOf(const std::string& display)
{
    return QvlTest::RunProcess({"/usr/bin/xdotool", "getdisplaygeometry"}, {{"DISPLAY", display}}).out;
}

TEST(VirtualDisplay, LeavesTheNumberOfAnotherRunningXServer)
{
    const std::string unavailable = QvlTest::NamespaceUnavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    // Above the numbers the window tests take meanwhile. The other server runs in a network namespace of its
    // own, as another test's does: only its lock file and its socket in /tmp are shared.
    constexpr int Number = 1900;
    const std::string taken = ":" + std::to_string(Number);
    QvlTest::CTempDirectory directory;
    QvlTest::CBackgroundProcess other;
    std::string error;
    ASSERT_TRUE(
        other.Start({"unshare", "--net", "Xvfb", taken, "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {},
                    directory.Path() / "other.txt", error))
        << error;
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return ScreenOf(taken) == "640 480\n"; }))
        << "the other X server did not start on " << taken << ":\n"
        << QvlTest::ReadFile(directory.Path() / "other.txt");

    QvlTest::CVirtualDisplay display;
    ASSERT_TRUE(display.Start(320, 200, error, Number)) << error;
    EXPECT_NE(display.Name(), taken);
    EXPECT_EQ(ScreenOf(taken), "640 480\n") << "the other server's socket was taken over";

    // Ended as it should, it takes its lock file and socket with it.
    kill(other.Pid(), SIGTERM);
    EXPECT_TRUE(other.Wait(QvlTest::PatientWait));
}

} // namespace
