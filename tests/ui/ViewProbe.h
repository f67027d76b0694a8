#pragma once

// Reading back what the main window drew in its last frame, so that view tests can find a row, a header or
// a button and click it, and read the texts that were drawn.
#include "MainWindowHarness.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace QvlTest
{

// The texts of one frame of the whole window, as Dear ImGui's text capture writes them (items of one line
// joined by a space, table cells by "|"). The capture draws every row, clipped or not.
std::string CaptureText(CMainWindowHarness& harness);

// The servers table drawn in the last frame.
ImGuiTable* ServersTable();
// The centre of a header cell or of a cell of a row (0 = the first row below the headers), by column index.
ImVec2 HeaderCentre(int column);
ImVec2 CellCentre(int row, int column);
// The centre of a row's favourite star, a text line's square at the start of the first cell.
ImVec2 StarCentre(int row);

// The window drawn in the last frame whose name holds the text (child names end in "/<id>_<hash>").
ImGuiWindow* FindWindow(std::string_view namePart);
// The popup open on top, if any.
ImGuiWindow* TopPopup();
// The id of an item with this label in the window, under the ids pushed as numbers (labels of menu items:
// MenuItemId).
ImGuiID ItemId(const ImGuiWindow* window, const char* label, std::initializer_list<int> pushed = {});
ImGuiID MenuItemId(ImGuiWindow* window, const char* label);
// Moves the mouse down the window at x (by default a little right of its left padding), and along each line
// where it meets another item, until the item is hovered; where it was found, or none.
std::optional<ImVec2> FindItem(CMainWindowHarness& harness, ImGuiWindow* window, ImGuiID id,
                               std::optional<float> x = std::nullopt);
// Moves the mouse over the area column by column, from its right edge leftwards, until the item is hovered;
// the middle of the item, or none. For items at the right end of a row, which FindItem's sweep misses.
std::optional<ImVec2> FindItemFromRight(CMainWindowHarness& harness, ImGuiID id, const ImRect& area);
// The main window's bottom row below the body: the status line and the narrow layout's toggle.
ImRect StatusRow();

} // namespace QvlTest
