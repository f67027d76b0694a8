#pragma once

#include "ui/Theme.h"
#include "ui/Widgets.h"

#include <imgui.h>

#include <string_view>

namespace Qvl::Ui
{

// Small pieces shared by the dialogs.

// The next window centred on the main viewport.
inline void CentreNextWindow(ImGuiCond condition)
{
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), condition, ImVec2(0.5f, 0.5f));
}

// Escape went down in this frame (a held key does not repeat a cancel).
inline bool EscapePressed()
{
    return ImGui::IsKeyPressed(ImGuiKey_Escape, false);
}

} // namespace Qvl::Ui
