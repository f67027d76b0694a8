#pragma once

#include "query/GameText.h"

#include <imgui.h>

#include <array>
#include <cstdint>

namespace Qvl::Ui
{

// The seven colours every view takes its text colours from, by meaning.
enum class EPaletteColour : std::uint8_t
{
    Text = 0,
    Muted = 1,
    Accent = 2,
    Good = 3,
    Medium = 4,
    Bad = 5,
    Error = 6,
};

inline constexpr std::size_t PaletteSize = 7;

// The palette in EPaletteColour order.
const std::array<ImVec4, PaletteSize>& Palette();
const ImVec4& PaletteColour(EPaletteColour colour);
// What the renderer clears the window to before every frame.
ImVec4 ClearColour();

// Replaces the current Dear ImGui style with the program's, every size multiplied by the UI scale.
void ApplyStyle(float scale);

// A game text's colour lifted toward the text colour until its luminance reaches 0.5, so that dark
// colours stay readable on the dark background; bright colours stay as they are.
ImVec4 ReadableColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, float textR, float textG, float textB);

// A decoded game text at the cursor, each run in its (readable) colour, as one item.
void DrawColouredText(const Query::SColouredText& name);
// The same; a name clipped by its cell shows its plain text as a tooltip when hovered.
void DrawColouredName(const Query::SColouredText& name);
// The name word-wrapped over as many lines as the available width needs, each part in its run's colour.
void DrawWrappedColouredName(const Query::SColouredText& name);

} // namespace Qvl::Ui
