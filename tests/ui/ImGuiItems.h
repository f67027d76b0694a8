#pragma once

// Finding what a dialog drew, from Dear ImGui's state between frames: popups by their window name, and an
// item's rectangle through the keyboard navigation, which records the rectangle of the item it stands on
// (also of a disabled item, which the mouse cannot find). ViewHarness.h gives the items' ids.
#include "ImGuiHarness.h"
#include "ViewHarness.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string_view>
#include <utility>

namespace QvlTest
{

// A view's drawing inside a plain window of its own, as the drawing of a frame.
inline std::function<void()> InWindow(std::function<void()> draw)
{
    return [draw = std::move(draw)]
    {
        ImGui::Begin("Host");
        draw();
        ImGui::End();
    };
}

// The open popup whose window has the name; null when none is open.
inline ImGuiWindow* OpenPopupWindow(std::string_view name)
{
    for (const ImGuiPopupData& popup : GImGui->OpenPopupStack)
    {
        if (popup.Window != nullptr && name == popup.Window->Name)
            return popup.Window;
    }
    return nullptr;
}

// Presses a button, or puts the cursor into a text field, in the next frame, as the keyboard would.
inline void Activate(ImGuiID id)
{
    ImGui::ActivateItemByID(id);
    GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
}

// Where the item is, as the next frame draws it (disabled items included).
inline ImRect ItemRect(CImGuiHarness& harness, ImGuiWindow* window, ImGuiID id,
                       const std::function<void()>& draw)
{
    ImGuiContext& context = *GImGui;
    context.NavWindow = window;
    context.NavId = id;
    context.NavLayer = ImGuiNavLayer_Main;
    harness.Frame(draw);
    return ImGui::WindowRectRelToAbs(window, window->NavRectRel[ImGuiNavLayer_Main]);
}

} // namespace QvlTest
