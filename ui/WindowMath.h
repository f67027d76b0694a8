#pragma once

#include "settings/SettingsRecord.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace Qvl::Ui
{

using SteadyTime = std::chrono::steady_clock::time_point;

// What the frame loop knows before it waits for the next event.
struct SWaitInputs
{
    SteadyTime now;
    SteadyTime redrawUntil;  // the loop keeps drawing until then
    bool vsync = false;      // presenting waits for the display
    bool drawsFrames = true; // false while minimised: no frame would be drawn after the wait
    std::optional<SteadyTime> nextAutoRefresh;
    bool fileDialogPending = false; // a native dialog is open or its answer waits
};

// SDL_WaitEventTimeout takes a signed 32-bit count of milliseconds.
inline constexpr std::int32_t NoTimeout = -1;
inline constexpr std::int32_t MaxTimeout = INT32_MAX;

// How long the frame loop may sleep: NoTimeout, or a time-out in milliseconds that SDL accepts.
std::int32_t ChooseWaitTimeout(const SWaitInputs& inputs);

// Rounds halves away from zero into an int, saturating at the int range.
std::int32_t RoundToInt(double value);

struct SPixelSize
{
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The size to create the window with: the saved logical size times the scale, no larger than the usable
// area of the display when that is known.
SPixelSize CreationSize(std::uint32_t width, std::uint32_t height, float scale,
                        std::optional<SPixelSize> usable);

// A size in window coordinates as the settings keep it: divided by the UI scale, rounded, and clamped to
// the ranges the settings file accepts.
void StoreWindowSize(std::int32_t width, std::int32_t height, float uiScale,
                     Config::SWindowSettings& settings);

// The details pane's width in sixteenths of the font size, within what the settings file accepts.
std::uint32_t ClampDetailsWidth(long sixteenths);

} // namespace Qvl::Ui
