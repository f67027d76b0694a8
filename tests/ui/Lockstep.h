#pragma once

// Driving the real window by where things are: every click is first made on a headless replica of the window
// (the same size, fonts, style and answers, so the same layout) to learn where the item lies, then made at
// that place in the real window through xdotool.
#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "WindowEndToEnd.h"

#include <imgui.h>

#include <chrono>
#include <optional>
#include <vector>

namespace QvlTest
{

class CLockstep
{
public:
    CLockstep(CWindowRun& run, ImVec2 size, Qvl::Query::EGame game, const std::vector<SFakeAnswer>& answers);

    // The middle of the item, found in the replica's window.
    std::optional<ImVec2> Locate(ImGuiWindow* window, ImGuiID id);
    // Clicks at a place of the window in both.
    void Click(ImVec2 at, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Finds the item in the replica and clicks it in both; false when the replica has no such item.
    bool ClickItem(ImGuiWindow* window, ImGuiID id, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // A key chord in both (the X key names, and the chord for the replica).
    void Key(const std::vector<std::string>& keys, ImGuiKeyChord chord);
    // Typed at a hand's pace, or as fast as X takes the keys with perKey 0.
    void Type(const char* text, std::chrono::milliseconds perKey = std::chrono::milliseconds(30));

    // Waits until each of the first `rows` rows of the real window's servers table, where the replica has
    // them, shows the German flag: the answers of German servers are drawn. With onlyThose, the row after
    // them must show none: the table holds no more.
    bool GermanRowsShownSoon(int rows, bool onlyThose = false);

    // Waits until the real window has taken what was sent to it and drawn the result.
    void Settle();

    CWindowRun& run;
    CMainWindowHarness replica;
};

// Polls the clipboard until it holds something that passes the check (at most PatientWait); the last text
// read.
std::string ClipboardSoon(const CWindowRun& run, const std::function<bool(const std::string&)>& check);

// Polls config.json until the check holds (saving is immediate, but the window takes its frame first); false
// when it did not within PatientWait.
bool SavedSoon(const CWindowRun& run, const std::function<bool(const Qvl::Config::SSettings&)>& check);

} // namespace QvlTest
