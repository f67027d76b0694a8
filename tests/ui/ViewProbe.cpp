/*
 * Probes the main window harness's latest frame through ImGui's internal state: its tables,
 * windows, popup stack and hovered id. Geometry helpers derive screen points for headers, cells
 * and favourite stars from the servers table's column bounds and header height. Item finders move
 * the mouse and draw a frame per point until HoveredId matches, so each probe advances the
 * harness. Ids are rebuilt with ImGui's own hashing so tests can name items without drawing them.
 */
#include "ViewProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QvlTest
{

std::string CaptureText(CMainWindowHarness& harness)
{
    std::string text;
    harness.imgui.Frame(
        [&]
        {
            ImGui::LogToBuffer();
            // The log captures everything drawn within this one frame.
            harness.DrawWindow();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
    return text;
}

ImGuiTable* ServersTable()
{
    ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i)
    {
        ImGuiTable* table = g.Tables.TryGetMapData(i);
        // The servers table is recognised as the 9-column table that was active in the current
        // frame.
        if (table != nullptr && table->ColumnsCount == 9 && table->LastFrameActive == g.FrameCount)
            return table;
    }
    ADD_FAILURE() << "no servers table was drawn";
    return nullptr;
}

ImVec2 HeaderCentre(int column)
{
    const ImGuiTable* table = ServersTable();
    const ImGuiTableColumn& cell = table->Columns[column];
    const float height = table->InstanceDataFirst.LastTopHeadersRowHeight;
    // The x is the middle of the column's bounds; the y is half the header row's height below the
    // table's inner top.
    return ImVec2((cell.MinX + cell.MaxX) * 0.5f, table->InnerRect.Min.y + height * 0.5f);
}

ImVec2 CellCentre(int row, int column)
{
    const ImGuiTable* table = ServersTable();
    const ImGuiTableColumn& cell = table->Columns[column];
    // Every row holds one line of text between the cell paddings.
    const float rowHeight = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
    const float top = table->InnerRect.Min.y + table->InstanceDataFirst.LastTopHeadersRowHeight -
                      table->InnerWindow->Scroll.y;
    // Rows start below the headers and shift up by the scroll. With a 20-pixel header, rowHeight
    // 19 and no scroll, row 2's centre lies 20 + 2.5 × 19 = 67.5 pixels below the inner top.
    return ImVec2((cell.MinX + cell.MaxX) * 0.5f, top + (static_cast<float>(row) + 0.5f) * rowHeight);
}

ImVec2 StarCentre(int row)
{
    const ImGuiTable* table = ServersTable();
    const float half = ImGui::GetTextLineHeight() * 0.5f;
    // The star is a square one line high, placed after the cell padding, so its centre lies half a
    // line in from there.
    return ImVec2(table->Columns[0].MinX + table->CellPaddingX + half, CellCentre(row, 0).y);
}

ImGuiWindow* FindWindow(std::string_view namePart)
{
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* window : g.Windows)
    {
        // Returns the first active window whose name contains the part. Windows from earlier
        // frames are skipped.
        if (window->Active && std::string_view(window->Name).find(namePart) != std::string_view::npos)
            return window;
    }
    return nullptr;
}

ImGuiWindow* TopPopup()
{
    ImGuiContext& g = *GImGui;
    // The back of the stack is the most recently opened popup.
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

ImGuiID ItemId(const ImGuiWindow* window, const char* label, std::initializer_list<int> pushed)
{
    // As ImGui::PushID(int) and ImGui::GetID(label) hash them, starting from the window's own id.
    ImGuiID seed = window->ID;
    for (const int id : pushed)
        seed = ImHashData(&id, sizeof(id), seed);
    return ImHashStr(label, 0, seed);
}

ImGuiID MenuItemId(ImGuiWindow* window, const char* label)
{
    // A menu item is an unnamed selectable under its label's id.
    return ImHashStr("", 0, window->GetID(label));
}

std::optional<ImVec2> FindItem(CMainWindowHarness& harness, ImGuiWindow* window, ImGuiID id,
                               std::optional<float> x)
{
    const auto hoveredAt = [&](ImVec2 at)
    {
        harness.imgui.MoveMouse(at);
        harness.Frame();
        return GImGui->HoveredId;
    };
    // A window that just appeared may still grow: its bounds are read again after every frame.
    const auto left = [window] { return window->Pos.x; };
    const auto right = [window] { return window->Pos.x + window->Size.x; };
    const auto bottom = [window] { return window->Pos.y + window->Size.y; };
    // Unless a column is given, the sweep runs 8 pixels right of the window's left padding.
    const float column = x.value_or(left() + window->WindowPadding.x + 8.0f);
    ImGuiID swept = 0;
    // Steps 3 pixels down. The bottom is re-read on every step.
    for (float y = window->Pos.y + 1.0f; y < bottom(); y += 3.0f)
    {
        const ImGuiID hovered = hoveredAt(ImVec2(column, y));
        if (hovered == id)
            return ImVec2(column, y);
        // Another item starts this line: the one looked for may stand beside it.
        if (hovered == 0 || hovered == swept)
            continue;
        swept = hovered;
        // The horizontal sweep steps 8 pixels at a time and costs a frame for each point.
        for (float across = left() + 1.0f; across < right(); across += 8.0f)
        {
            if (hoveredAt(ImVec2(across, y)) == id)
                return ImVec2(across, y);
        }
    }
    return std::nullopt;
}

std::optional<ImVec2> FindItemFromRight(CMainWindowHarness& harness, ImGuiID id, const ImRect& area)
{
    const auto hovered = [&](ImVec2 at)
    {
        harness.imgui.MoveMouse(at);
        harness.Frame();
        return GImGui->HoveredId == id;
    };
    // Columns run from the right edge leftwards in 4-pixel steps, with each column scanned 3
    // pixels at a time downwards.
    for (float x = area.Max.x - 1.0f; x > area.Min.x; x -= 4.0f)
        for (float y = area.Min.y + 1.0f; y < area.Max.y; y += 3.0f)
        {
            if (!hovered(ImVec2(x, y)))
                continue;
            float left = x;
            float right = x;
            // Widens pixel by pixel to the item's horizontal edges, then measures its height at
            // the middle column.
            while (hovered(ImVec2(left - 1.0f, y)))
                left -= 1.0f;
            while (hovered(ImVec2(right + 1.0f, y)))
                right += 1.0f;
            const float middle = std::floor((left + right) * 0.5f);
            float top = y;
            float bottom = y;
            while (hovered(ImVec2(middle, top - 1.0f)))
                top -= 1.0f;
            while (hovered(ImVec2(middle, bottom + 1.0f)))
                bottom += 1.0f;
            // Both coordinates are floored. Edges at 100 and 121 give a middle of floor(110.5) =
            // 110.
            return ImVec2(middle, std::floor((top + bottom) * 0.5f));
        }
    return std::nullopt;
}

ImRect StatusRow()
{
    const ImGuiWindow* main = ImGui::FindWindowByName("Quorvel");
    const ImGuiWindow* body = FindWindow("/##body_");
    // Returns an empty rectangle when either window was not drawn.
    if (main == nullptr || body == nullptr)
        return {};
    // Spans the main window's full width, from the body's bottom edge down to the main window's
    // bottom edge.
    return ImRect(main->Pos.x, body->Pos.y + body->Size.y, main->Pos.x + main->Size.x,
                  main->Pos.y + main->Size.y);
}

} // namespace QvlTest
