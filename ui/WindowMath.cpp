/*
 * Pure calculations for the main loop and window: the event-wait timeout, and conversions between
 * logical sizes kept in settings and pixel sizes scaled by the UI scale, each clamped to its valid
 * range.
 */
#include "ui/WindowMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Qvl::Ui
{

namespace
{

constexpr std::chrono::milliseconds DialogPollPeriod{100};

} // namespace

std::int32_t ChooseWaitTimeout(const SWaitInputs& inputs)
{
    // Continuous drawing only makes sense when a frame will be drawn: a minimised window would spin.
    if (inputs.drawsFrames && inputs.redrawUntil > inputs.now)
        return inputs.vsync ? 0 : 16;
    if (inputs.nextAutoRefresh)
    {
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(*inputs.nextAutoRefresh - inputs.now)
                .count();
        // Whole milliseconds, taken upward, so that the loop never wakes just before the refresh is due.
        std::int64_t milliseconds = nanoseconds <= 0 ? 0 : (nanoseconds + 999'999) / 1'000'000;
        if (inputs.fileDialogPending)
            milliseconds = std::min<std::int64_t>(milliseconds, DialogPollPeriod.count());
        // A pending dialog is polled at least every 100 ms, and MaxTimeout keeps the count inside
        // the int32 result.
        return static_cast<std::int32_t>(std::min<std::int64_t>(milliseconds, MaxTimeout));
    }
    return inputs.fileDialogPending ? static_cast<std::int32_t>(DialogPollPeriod.count()) : NoTimeout;
}

std::int32_t RoundToInt(double value)
{
    const double rounded = std::round(value);
    // A negated comparison, so NaN, which fails every comparison, also gives INT32_MIN.
    if (!(rounded >= static_cast<double>(INT32_MIN)))
        return INT32_MIN;
    if (rounded >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

SPixelSize CreationSize(std::uint32_t width, std::uint32_t height, float scale,
                        std::optional<SPixelSize> usable)
{
    SPixelSize size{RoundToInt(static_cast<double>(width) * static_cast<double>(scale)),
                    RoundToInt(static_cast<double>(height) * static_cast<double>(scale))};
    // 1280 by 720 at scale 1.5 gives 1920 by 1080, then each side is cut to the usable area when
    // one is known.
    if (usable)
    {
        size.width = std::min(size.width, usable->width);
        size.height = std::min(size.height, usable->height);
    }
    return size;
}

void StoreWindowSize(std::int32_t width, std::int32_t height, float uiScale,
                     Config::SWindowSettings& settings)
{
    const auto logical = [uiScale](std::int32_t side, std::int32_t minimum)
    {
        // 1920 pixels at scale 1.5 stores 1280; negative results become 0 and then rise to the
        // minimum.
        const std::int32_t rounded = RoundToInt(static_cast<double>(side) / static_cast<double>(uiScale));
        return static_cast<std::uint32_t>(
            std::clamp(std::max(rounded, 0), minimum, static_cast<std::int32_t>(Config::MaxWindowSide)));
    };
    settings.width = logical(width, static_cast<std::int32_t>(Config::MinWindowWidth));
    settings.height = logical(height, static_cast<std::int32_t>(Config::MinWindowHeight));
}

std::uint32_t ClampDetailsWidth(long sixteenths)
{
    return static_cast<std::uint32_t>(std::clamp(sixteenths, static_cast<long>(Config::MinDetailsWidth),
                                                 static_cast<long>(Config::MaxDetailsWidth)));
}

} // namespace Qvl::Ui
