/*
 * Keeps a headless replica of the main window in step with a real running window. Each action is
 * done on the replica first, where Dear ImGui's state shows where items lie, and then sent to the
 * real window at the same place through xdotool. After each action, Settle waits until the real
 * program goes idle. Locate finds an item's middle by hovering the replica. GermanRowsShownSoon
 * turns the replica's table rows into screen spans and checks them against screenshots of the real
 * window. ClipboardSoon and SavedSoon poll the real run until a check holds.
 */
#include "Lockstep.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace QvlTest
{

// The replica gets the same game, the same answers and three frames, so its layout matches that of
// the real window.
CLockstep::CLockstep(CWindowRun& windowRun, ImVec2 size, Qvl::Query::EGame game,
                     const std::vector<SFakeAnswer>& answers)
    : run(windowRun), replica(size)
{
    replica.Browser().SelectGame(game);
    replica.Answer(answers);
    replica.Frames(3);
}

std::optional<ImVec2> CLockstep::Locate(ImGuiWindow* window, ImGuiID id)
{
    if (window == nullptr)
        return std::nullopt;
    const auto hovered = [&](ImVec2 at)
    {
        replica.imgui.MoveMouse(at);
        replica.Frame();
        return GImGui->HoveredId == id;
    };
    // Each point tried costs one replica frame, so the 4-pixel grid scan only runs when FindItem
    // found nothing.
    auto found = FindItem(replica, window, id);
    // Items over other items (a card's buttons) hide from FindItem's line sweep: look at every point.
    for (float y = window->Pos.y + 2.0f; !found && y < window->Pos.y + window->Size.y; y += 4.0f)
        for (float x = window->Pos.x + 2.0f; !found && x < window->Pos.x + window->Size.x; x += 4.0f)
            if (hovered(ImVec2(x, y)))
                found = ImVec2(x, y);
    if (!found)
        return std::nullopt;
    // From the first point found, out to the item's edges, so that the click lands in its middle.
    float top = found->y;
    float bottom = found->y;
    while (hovered(ImVec2(found->x, bottom + 1.0f)))
        bottom += 1.0f;
    float left = found->x;
    float right = found->x;
    // The top is never widened, so the middle row is taken between the first point found and the
    // bottom edge. For example, found at y 50 with the bottom grown to 61 gives floor(55.5) = 55.
    const float y = std::floor((top + bottom) * 0.5f);
    while (hovered(ImVec2(left - 1.0f, y)))
        left -= 1.0f;
    while (hovered(ImVec2(right + 1.0f, y)))
        right += 1.0f;
    return ImVec2(std::floor((left + right) * 0.5f), y);
}

void CLockstep::Click(ImVec2 at, ImGuiMouseButton button)
{
    replica.Click(at, button);
    // The coordinates are truncated to whole pixels. They are relative to the real window, because
    // xdotool is given --window.
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    run.display.Run({"xdotool", "mousemove", "--window", run.window, std::to_string(x), std::to_string(y)});
    // The window must have drawn with the pointer there before the click: a popup that has just opened
    // takes clicks only once drawn.
    Settle();
    // X button 3 is the right button. Any button other than right is sent as button 1.
    run.display.Run({"xdotool", "click", button == ImGuiMouseButton_Right ? "3" : "1"});
    Settle();
}

bool CLockstep::ClickItem(ImGuiWindow* window, ImGuiID id, ImGuiMouseButton button)
{
    const auto at = Locate(window, id);
    if (!at)
        return false;
    Click(*at, button);
    return true;
}

void CLockstep::Key(const std::vector<std::string>& keys, ImGuiKeyChord chord)
{
    // The replica takes the Dear ImGui chord, and the real window takes the same keys by their X
    // names.
    replica.PressKey(chord);
    run.display.PressChord(keys);
    Settle();
}

void CLockstep::Type(const char* text, std::chrono::milliseconds perKey)
{
    replica.imgui.Type(text);
    // Two frames let the replica take the queued characters.
    replica.Frames(2);
    run.display.Run({"xdotool", "type", "--delay", std::to_string(perKey.count()), text});
    Settle();
}

void CLockstep::Settle()
{
    EXPECT_TRUE(WaitUntilIdle(run.program.Pid())) << "the window never went idle";
}

bool CLockstep::GermanRowsShownSoon(int rows, bool onlyThose)
{
    replica.Frame();
    const ImGuiTable* table = ServersTable();
    if (table == nullptr || rows <= 0)
        return false;
    const int left = run.geometry.x + static_cast<int>(table->InnerRect.Min.x);
    const int right = run.geometry.x + static_cast<int>(table->InnerRect.Max.x);
    // This is half the pitch between the first two rows. With centres at 100 and 124 it is 12, so
    // row 0 spans 88 to 112 plus the window's y on screen.
    const float half = (CellCentre(1, 0).y - CellCentre(0, 0).y) * 0.5f;
    std::vector<std::pair<int, int>> spans;
    // With onlyThose, one more span is built after the wanted rows. The screenshot check requires
    // that span to show no flag.
    for (int row = 0; row < rows + (onlyThose ? 1 : 0); ++row)
    {
        const float middle = static_cast<float>(run.geometry.y) + CellCentre(row, 0).y;
        spans.emplace_back(static_cast<int>(std::floor(middle - half)),
                           static_cast<int>(std::ceil(middle + half)));
    }
    const auto shown = [&](const SScreenshot& shot, const std::pair<int, int>& span)
    { return ShowsGermanFlag(shot, left, span.first, right, span.second); };
    return run
        .ScreenshotSoon("rows-shown",
                        [&](const SScreenshot& shot)
                        {
                            const auto past = spans.begin() + rows;
                            return std::all_of(spans.begin(), past,
                                               [&](const auto& span) { return shown(shot, span); }) &&
                                   std::none_of(past, spans.end(),
                                                [&](const auto& span) { return shown(shot, span); });
                        })
        .has_value();
}

std::string ClipboardSoon(const CWindowRun& run, const std::function<bool(const std::string&)>& check)
{
    std::string text;
    // Whether or not the check ever passes, the text returned is the last one read.
    WaitUntil(
        [&]
        {
            text = run.display.Clipboard();
            return check(text);
        });
    return text;
}

bool SavedSoon(const CWindowRun& run, const std::function<bool(const Qvl::Config::SSettings&)>& check)
{
    return WaitUntil(
        [&]
        {
            const auto saved = run.SavedSettings();
            return saved && check(*saved);
        });
}

} // namespace QvlTest
