/*
 * Draws small text pieces straight onto the window draw list and pairs each with an invisible,
 * dummy or selectable item sized from the same measured widths, so the clickable area and layout
 * match the drawn text. NameDetailWidth and DrawNameDetail share the separator and TextWidth, so a
 * change to one must keep the other in step.
 */
#include "ui/Widgets.h"

#include "ui/Theme.h"

#include <imgui_internal.h>

#include <algorithm>

namespace Qvl::Ui
{

namespace
{

constexpr std::string_view Separator = " · ";

float TextWidth(std::string_view text)
{
    // Passing false measures text after any "##" too, matching what AddText draws for a server's
    // text.
    return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

float NameDetailWidth(std::string_view name, std::string_view detail)
{
    float width = TextWidth(name);
    if (!detail.empty())
        width += TextWidth(Separator) + TextWidth(detail);
    return width;
}

void AddText(ImDrawList* drawList, ImVec2 position, const ImVec4& colour, std::string_view text)
{
    drawList->AddText(position, ImGui::GetColorU32(colour), text.data(), text.data() + text.size());
}

} // namespace

void DrawNameDetail(std::string_view name, std::string_view detail, ImVec2 position)
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    AddText(drawList, position, PaletteColour(EPaletteColour::Text), name);
    if (detail.empty())
        return;
    position.x += TextWidth(name);
    const ImVec4& muted = PaletteColour(EPaletteColour::Muted);
    AddText(drawList, position, muted, Separator);
    position.x += TextWidth(Separator);
    AddText(drawList, position, muted, detail);
}

bool SelectableText(std::string_view text, bool selected)
{
    // The fixed "##text" label gives every call in one ID scope the same ID, so callers drawing
    // several need distinct pushed IDs.
    const bool clicked = ImGui::Selectable("##text", selected, ImGuiSelectableFlags_SpanAvailWidth,
                                           ImVec2(TextWidth(text), 0.0f));
    const ImVec2 position = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddText(position, ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                                        text.data() + text.size());
    return clicked;
}

bool IconButton(const char* id, const char* icon)
{
    const float side = ImGui::GetTextLineHeight();
    // EnableNav lets keyboard and gamepad navigation reach a button that InvisibleButton would
    // otherwise skip.
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(side, side), ImGuiButtonFlags_EnableNav);
    const ImVec2 size = ImGui::CalcTextSize(icon);
    const ImVec2 min = ImGui::GetItemRectMin();
    // A 16-pixel line with a 10-pixel-wide icon puts the icon 3 pixels in from each side.
    const ImVec2 position(min.x + (side - size.x) * 0.5f, min.y + (side - size.y) * 0.5f);
    const EPaletteColour colour = ImGui::IsItemHovered() ? EPaletteColour::Text : EPaletteColour::Muted;
    ImGui::GetWindowDrawList()->AddText(position, ImGui::GetColorU32(PaletteColour(colour)), icon);
    return clicked;
}

float TextEllipsis(std::string_view text, ImVec2 position, float rightLimit, ImU32 colour)
{
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
    // RenderTextEllipsis colours with ImGuiCol_Text, hence the push; the measured size spares it a
    // second measurement.
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), position,
                              ImVec2(rightLimit, position.y + ImGui::GetTextLineHeight()), rightLimit,
                              text.data(), text.data() + text.size(), &size);
    ImGui::PopStyleColor();
    // Text at x 100, 80 wide, with limit 150 returns 150; unclipped text returns its own end.
    return std::min(rightLimit, position.x + size.x);
}

bool SelectableNameDetail(std::string_view name, std::string_view detail)
{
    const bool clicked = ImGui::Selectable("##launcher", false, ImGuiSelectableFlags_SpanAvailWidth,
                                           ImVec2(NameDetailWidth(name, detail), 0.0f));
    DrawNameDetail(name, detail, ImGui::GetItemRectMin());
    return clicked;
}

void NameDetailLine(std::string_view name, std::string_view detail)
{
    // Taken before Dummy, which moves the cursor past the item.
    const ImVec2 position = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(NameDetailWidth(name, detail), ImGui::GetTextLineHeight()));
    DrawNameDetail(name, detail, position);
}

void TextColoured(const ImVec4& colour, std::string_view text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void WrappedTextColoured(const ImVec4& colour, std::string_view text, float width)
{
    // PushTextWrapPos takes a window-local x, so the width is added to the local cursor position.
    ImGui::PushTextWrapPos(width > 0.0f ? ImGui::GetCursorPosX() + width : 0.0f);
    TextColoured(colour, text);
    ImGui::PopTextWrapPos();
}

} // namespace Qvl::Ui
