#pragma once

#include <imgui.h>

namespace Qvl::Ui
{

// The code points the icon font must not provide, as inclusive pairs ended by 0: it adds only the
// private-use glyphs, and every other glyph comes from the user-interface font.
inline constexpr ImWchar IconExcludeRanges[] = {0x0001, 0xDFFF, 0xF900, 0xFFFF, 0};

// Roboto Medium at 16 pixels with the icon font merged into it, both from the program's own bytes, into the
// current context's font atlas. False when the user-interface font could not be loaded (already logged); a
// missing icon font is only logged.
bool LoadFonts();

} // namespace Qvl::Ui
