/*
 * Table tests for the window arithmetic. They cover how long the event loop may wait, the size a
 * window opens at, the size written back to the settings, and the clamp on the details panel
 * width. Each wait case starts from Idle() and changes only the fields its rule needs, so a
 * failing case points at one rule. The expected numbers show the rounding and clamping.
 */
#include "ui/WindowMath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace
{

using namespace std::chrono_literals;
using Qvl::Ui::ChooseWaitTimeout;
using Qvl::Ui::NoTimeout;
using Qvl::Ui::SteadyTime;
using Qvl::Ui::SWaitInputs;

// A fixed Now, not the real clock, keeps every case exact; the hour of headroom keeps the earlier
// times built below, such as Now - 5s, after SteadyTime's zero.
const SteadyTime Now = SteadyTime{} + 1h;

SWaitInputs Idle()
{
    // The baseline has a redraw window that ended 1 ms ago, vsync on, frames drawn, no refresh
    // scheduled and no file dialog; the first case expects this to give NoTimeout.
    return {Now, Now - 1ms, true, true, std::nullopt, false};
}

struct SWaitCase
{
    const char* name;
    SWaitInputs inputs;
    std::int32_t expected;
};

TEST(FrameWait, EachRuleAndTheClamp)
{
    // Copies the baseline, lets the lambda change it, and returns the result, so each case states
    // only its difference from idle.
    auto with = [](auto change)
    {
        SWaitInputs inputs = Idle();
        change(inputs);
        return inputs;
    };
    // Worked values: without vsync a redraw frame waits 16 ms. A refresh 1.2 ms away gives 2,
    // rounded up so the loop does not wake before it is due. An open dialog caps the wait at 100
    // ms, but a nearer refresh at 40 ms wins. A minimised window ignores the redraw window. 1000 h
    // is clamped to MaxTimeout.
    const SWaitCase cases[] = {
        {"idle: no time-out at all", Idle(), NoTimeout},
        {"redraw window with vsync", with([](SWaitInputs& in) { in.redrawUntil = Now + 100ms; }), 0},
        {"redraw window without vsync",
         with(
             [](SWaitInputs& in)
             {
                 in.redrawUntil = Now + 100ms;
                 in.vsync = false;
             }),
         16},
        {"redraw window beats a due refresh",
         with(
             [](SWaitInputs& in)
             {
                 in.redrawUntil = Now + 1ms;
                 in.nextAutoRefresh = Now - 5s;
             }),
         0},
        {"minimised: no spinning in the redraw window",
         with(
             [](SWaitInputs& in)
             {
                 in.redrawUntil = Now + 100ms;
                 in.drawsFrames = false;
             }),
         NoTimeout},
        {"minimised waits for the refresh",
         with(
             [](SWaitInputs& in)
             {
                 in.redrawUntil = Now + 100ms;
                 in.drawsFrames = false;
                 in.nextAutoRefresh = Now + 3s;
             }),
         3000},
        {"refresh in 1.2 ms rounds up", with([](SWaitInputs& in) { in.nextAutoRefresh = Now + 1200us; }), 2},
        {"refresh in exactly 2 ms", with([](SWaitInputs& in) { in.nextAutoRefresh = Now + 2ms; }), 2},
        {"refresh overdue", with([](SWaitInputs& in) { in.nextAutoRefresh = Now - 1s; }), 0},
        {"dialog open, refresh far",
         with(
             [](SWaitInputs& in)
             {
                 in.nextAutoRefresh = Now + 60s;
                 in.fileDialogPending = true;
             }),
         100},
        {"dialog open, refresh near",
         with(
             [](SWaitInputs& in)
             {
                 in.nextAutoRefresh = Now + 40ms;
                 in.fileDialogPending = true;
             }),
         40},
        {"dialog open, nothing else", with([](SWaitInputs& in) { in.fileDialogPending = true; }), 100},
        {"refresh beyond what SDL takes", with([](SWaitInputs& in) { in.nextAutoRefresh = Now + 1000h; }),
         Qvl::Ui::MaxTimeout},
    };
    // The case name is streamed into each failure so the failing rule is identifiable.
    for (const SWaitCase& test : cases)
        EXPECT_EQ(ChooseWaitTimeout(test.inputs), test.expected) << test.name;
}

TEST(WindowSize, CreationScalesAndFitsTheUsableArea)
{
    // 1280 x 1.5 = 1920 and 800 x 1.5 = 1200 both exceed 1600 x 860, and each side is clamped on
    // its own to the area, without keeping the aspect ratio.
    const auto fitted = Qvl::Ui::CreationSize(1280, 800, 1.5f, Qvl::Ui::SPixelSize{1600, 860});
    EXPECT_EQ(fitted.width, 1600);
    EXPECT_EQ(fitted.height, 860);
    // With no usable area known, only scaling applies: 1281 x 1.5 = 1921.5 and 801 x 1.5 = 1201.5.
    const auto unfitted = Qvl::Ui::CreationSize(1281, 801, 1.5f, std::nullopt);
    EXPECT_EQ(unfitted.width, 1922); // 1921.5 rounds away from zero
    EXPECT_EQ(unfitted.height, 1202);
}

TEST(WindowSize, StoredSizeIsScaledAndAlwaysWithinTheFileRanges)
{
    struct SCase
    {
        int width;
        int height;
        float scale;
        std::uint32_t storedWidth;
        std::uint32_t storedHeight;
    };
    // Stored size is the pixel size divided by the scale, then clamped to 640 x 400 at least and
    // 16384 at most. For example 1920 / 1.5 = 1280, 1000 / 8 = 125 rises to 640 and 400, and 1000
    // / 0.0001 falls to 16384.
    const SCase cases[] = {
        {1920, 1080, 1.5f, 1280, 720},
        {1000, 500, 1.0f, 1000, 500},
        {100, 50, 1.0f, 640, 400},           // tiny
        {0, 0, 1.0f, 640, 400},              // minimised to nothing
        {-20, -20, 1.0f, 640, 400},          // nonsense from the system
        {40000, 30000, 1.0f, 16384, 16384},  // huge
        {1000, 1000, 0.0001f, 16384, 16384}, // absurd scale
        {1000, 1000, 8.0f, 640, 400},        // high UI scale
    };
    for (const SCase& test : cases)
    {
        Qvl::Config::SWindowSettings settings;
        Qvl::Ui::StoreWindowSize(test.width, test.height, test.scale, settings);
        EXPECT_EQ(settings.width, test.storedWidth) << test.width << " at " << test.scale;
        EXPECT_EQ(settings.height, test.storedHeight) << test.height << " at " << test.scale;
    }
}

TEST(WindowSize, DetailsWidthStaysWithinTheFileRange)
{
    // Zero is raised to 1 and the top of the range is 16384.
    EXPECT_EQ(Qvl::Ui::ClampDetailsWidth(0), 1u);
    EXPECT_EQ(Qvl::Ui::ClampDetailsWidth(288), 288u);
    EXPECT_EQ(Qvl::Ui::ClampDetailsWidth(1'000'000), 16384u);
}

} // namespace
