/*
 * Runs one view callback inside a fixed, undecorated window named "View". Each frame, Draw logs
 * the drawn text at depth 0, records the last item's id, and then hands the frame's actions to the
 * main window harness before appending them to the history. Input helpers push mouse, key or typed
 * events through the shared ImGui harness and redraw with Draw. Find locates an item by moving the
 * mouse over a grid, one frame per point, until ImGui's HoveredId matches the id.
 */
#include "ViewHarness.h"

#include <algorithm>
#include <utility>

namespace QvlTest
{

// Mirrors ImGui's id stack: the window id seeds a hash, each pushed int is folded in order, and
// the label is hashed last.
ImGuiID ItemIdIn(const ImGuiWindow* window, const char* label, std::initializer_list<int> pushed)
{
    // As ImGui::PushID(int) and ImGui::GetID(label) hash them, starting from the window's own id.
    ImGuiID seed = window->ID;
    for (const int id : pushed)
        seed = ImHashData(&id, sizeof(id), seed);
    return ImHashStr(label, 0, seed);
}

CViewHarness::CViewHarness(View view, ImVec2 size) : m_view(std::move(view)), m_size(size)
{
    // Two frames are drawn up front so the view and its window exist before a test reads them.
    Frames(2);
}

void CViewHarness::Draw()
{
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(m_size);
    ImGui::Begin("View", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    // Depth 0: the log must not open tree nodes that the user did not open.
    ImGui::LogToBuffer(0);
    Qvl::Ui::SFrameActions actions;
    m_view(Browser(), actions);
    // Read before End, while the view's last item is still the current one.
    lastItem = ImGui::GetItemID();
    // Copied before LogFinish ends the capture.
    text = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    // Actions are applied only after the window is closed, as a program frame does. They are moved
    // into the history only afterwards, because a moved-from object must not be applied.
    main.window.ApplyActions(Browser(), actions);
    requests.push_back(std::move(actions));
}

void CViewHarness::Frame()
{
    main.imgui.Frame([this] { Draw(); });
}

void CViewHarness::Frames(int count)
{
    main.imgui.Frames(count, [this] { Draw(); });
}

void CViewHarness::Click(ImVec2 position)
{
    main.imgui.Click(position, [this] { Draw(); });
}

void CViewHarness::PressKey(ImGuiKeyChord chord)
{
    main.imgui.PressKey(chord, [this] { Draw(); });
}

void CViewHarness::Type(const char* typed)
{
    main.imgui.Type(typed);
    // The queued text takes effect in the frame drawn here.
    Frame();
}

std::optional<ImVec2> CViewHarness::Find(ImGuiID id, const ImRect& area, float step)
{
    // Starts one pixel inside the area and costs one frame per point. A 100-pixel-wide area with
    // step 4 tests x = 1, 5, …, 97, which is 25 points per row.
    for (float y = area.Min.y + 1.0f; y < area.Max.y; y += step)
    {
        for (float x = area.Min.x + 1.0f; x < area.Max.x; x += step)
        {
            main.imgui.MoveMouse(ImVec2(x, y));
            Frame();
            // HoveredId reflects the frame that was just drawn at this mouse position.
            if (ImGui::GetCurrentContext()->HoveredId == id)
                return ImVec2(x, y);
        }
    }
    return std::nullopt;
}

std::optional<ImVec2> CViewHarness::Find(ImGuiID id)
{
    return Find(id, Window()->Rect());
}

bool CViewHarness::ClickItem(ImGuiID id)
{
    return ClickItem(id, Window()->Rect());
}

bool CViewHarness::ClickItem(ImGuiID id, const ImRect& area)
{
    const std::optional<ImVec2> position = Find(id, area);
    if (position)
        Click(*position);
    return position.has_value();
}

ImGuiWindow* CViewHarness::Window() const
{
    return ImGui::FindWindowByName("View");
}

bool CViewHarness::AnyRequest(const std::function<bool(const Qvl::Ui::SFrameActions&)>& requested) const
{
    return std::any_of(requests.begin(), requests.end(), requested);
}

} // namespace QvlTest
