#pragma once

#include <imgui.h>

#include <string_view>

namespace Qvl::Ui
{

// Small drawing pieces shared by the views. A name-and-detail pair is the name in the text colour, then
// " · " and the detail in the muted colour; the separator and detail only when the detail is not empty.

// The pair at a screen position, without an item.
void DrawNameDetail(std::string_view name, std::string_view detail, ImVec2 position);
// A selectable as wide as the text, highlighted across the available width, with the text over it.
bool SelectableText(std::string_view text, bool selected);
// A square invisible button of one text line with the icon centred: text colour while hovered, else muted.
bool IconButton(const char* id, const char* icon);
// The text in the colour, cut with an ellipsis at the right limit; returns where the drawn text ends.
float TextEllipsis(std::string_view text, ImVec2 position, float rightLimit, ImU32 colour);
// A selectable with the pair drawn over it, spanning the available width.
bool SelectableNameDetail(std::string_view name, std::string_view detail);
// An item of the pair's width and one text line, with the pair drawn over it.
void NameDetailLine(std::string_view name, std::string_view detail);

// A text in a palette colour, as an item.
void TextColoured(const ImVec4& colour, std::string_view text);
// The same, word-wrapped at the given width from the cursor, or at the region's right edge for 0.
void WrappedTextColoured(const ImVec4& colour, std::string_view text, float width = 0.0f);

} // namespace Qvl::Ui
