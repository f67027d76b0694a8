#pragma once

#include <cstdint>
#include <span>

// The window's compiled-in data. Each span is the file's bytes as they were when the program was built.
namespace Qvl::Data
{

// Roboto Medium, the user-interface font (TrueType).
std::span<const std::uint8_t> UiFont() noexcept;
// Font Awesome 6 Free Solid, the icon font (TrueType).
std::span<const std::uint8_t> IconFont() noexcept;
// The flag atlas: a 512 by 384 RGBA PNG of 32 by 24 cells, one per country index, 16 to a row.
std::span<const std::uint8_t> FlagAtlasImage() noexcept;

} // namespace Qvl::Data
