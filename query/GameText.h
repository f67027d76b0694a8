#pragma once

#include "query/Catalogue.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Query
{

inline constexpr std::uint32_t NoColour = 0xFFFFFFFFu;

// One coloured piece of a decoded text.
struct STextRun
{
    std::string text;                // UTF-8, never empty in a stored run
    std::uint32_t colour = NoColour; // RGBA packed with red in the lowest byte and alpha in the highest
    bool hasColour = false;          // false: draw in the normal text colour
};

// A game text in UTF-8 without colour codes or control bytes; the runs' texts joined give `text`.
struct SColouredText
{
    std::string text;
    std::vector<STextRun> runs;
};

using ColourCodeTest = bool (*)(std::uint8_t byte);

// Decodes host names, maps, mods and player names in the game's colour style; invalid UTF-8 is read as
// Windows-1252 in 0x80-0x9F and Latin-1 above.
SColouredText DecodeGameText(EColourStyle style, std::string_view raw);

// Strictly well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view text);

bool IsQuake3ColourCode(std::uint8_t byte);
bool IsExtendedColourCode(std::uint8_t byte);

// The decoder of both colour styles; the palette's size must be a power of two.
SColouredText DecodeColouredText(std::string_view raw, std::span<const std::uint32_t> palette,
                                 ColourCodeTest isColourCode);

// Ends the current run: stores it in `out` when it holds text, then starts an empty one without colour.
void FlushRun(SColouredText& out, STextRun& current);

// Appends one code point as UTF-8 to the current run and to the whole text.
void AppendCodePoint(SColouredText& out, STextRun& current, char32_t codePoint);

} // namespace Qvl::Query
