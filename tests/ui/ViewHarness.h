#pragma once

// One view drawn alone in a window of its own over the model of a CMainWindowHarness. The view's requests
// are handed to the harness's main window after the view, as a frame of the program does. The harness keeps
// what the view drew as text (through Dear ImGui's log), its last item and every frame's requests, and finds
// items by their ids by moving the mouse until Dear ImGui reports them hovered.
#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "ui/FrameActions.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace QvlTest
{

// The id of an item with the label in the window, under the ids pushed as numbers.
ImGuiID ItemIdIn(const ImGuiWindow* window, const char* label, std::initializer_list<int> pushed = {});

class CViewHarness
{
public:
    using View = std::function<void(const Qvl::Browser::CBrowser&, Qvl::Ui::SFrameActions&)>;

    CViewHarness(View view, ImVec2 size);

    void Frame();
    void Frames(int count);
    void Click(ImVec2 position);
    void PressKey(ImGuiKeyChord chord);
    // Queues the text and draws the frame that takes it.
    void Type(const char* text);

    // Where the item lies in the area: moves the mouse over the area's points (a frame each) until the item
    // is hovered. Items hide from the mouse while another one is active.
    std::optional<ImVec2> Find(ImGuiID id, const ImRect& area, float step = 4.0f);
    // The same over the view's window.
    std::optional<ImVec2> Find(ImGuiID id);
    // Finds the item and clicks it; false when it was not found.
    bool ClickItem(ImGuiID id);
    bool ClickItem(ImGuiID id, const ImRect& area);

    ImGuiWindow* Window() const;
    ImGuiID ItemId(const char* label, std::initializer_list<int> pushed = {}) const
    {
        return ItemIdIn(Window(), label, pushed);
    }
    Qvl::Browser::CBrowser& Browser() { return main.Browser(); }
    // Whether a frame since the history was cleared requested something.
    bool AnyRequest(const std::function<bool(const Qvl::Ui::SFrameActions&)>& requested) const;

    CMainWindowHarness main;
    std::string text;                             // what the latest frame drew as text
    ImGuiID lastItem = 0;                         // the view's last item in the latest frame
    std::vector<Qvl::Ui::SFrameActions> requests; // every frame's requests, oldest first

private:
    void Draw();

    View m_view;
    ImVec2 m_size;
};

} // namespace QvlTest
