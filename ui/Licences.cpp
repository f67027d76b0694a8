/*
 * Provides the licence list for display and reflows licence text so its paragraphs can wrap to any
 * width. ReflowForDisplay walks the text one line at a time and joins each line to the one before
 * it with a space when ContinuesParagraph judges the earlier line to be filled prose. Otherwise
 * the line break is kept. ComponentLicences builds its fixed table on the first call and returns a
 * span over that one static array.
 */
#include "ui/Licences.h"

#include "data/Licences.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Qvl::Ui
{

namespace
{

using Data::ELicenceText;
using Data::LicenceText;

// A line this long (without its indentation) was filled, so its paragraph goes on in the next line.
constexpr std::size_t FilledLineLength = 40;

// Counts the leading spaces and tabs. A line that is all blanks counts its whole length, so its
// content is empty: "  ab" gives 2, and "   " gives 3.
std::size_t Indentation(std::string_view line)
{
    const std::size_t content = line.find_first_not_of(" \t");
    return content == std::string_view::npos ? line.size() : content;
}

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

// "* item", "- item", "1. item", "2) item", "(a) item".
bool StartsListItem(std::string_view content)
{
    // The "(a)" test looks only at the first and third characters, so "(i) x" and "(1) x" match
    // too. "12. x" matches with digits = 2, but "2024 x" does not, because a space follows the
    // digits.
    if (content.starts_with("* ") || content.starts_with("- "))
        return true;
    std::size_t digits = 0;
    while (digits < content.size() && IsDigit(content[digits]))
        ++digits;
    if (digits > 0 && digits < content.size() && (content[digits] == '.' || content[digits] == ')'))
        return true;
    return content.size() >= 3 && content[0] == '(' && content[2] == ')';
}

// Prose goes on with a word, a number, a quote or a bracket; a line of punctuation is drawing.
bool StartsWord(std::string_view content)
{
    if (content.empty())
        return false;
    const auto first = static_cast<unsigned char>(content.front());
    // Bytes from 0x80 up count as letters, so a line that opens with a UTF-8 character still
    // continues the prose.
    return std::isalnum(first) != 0 || first >= 0x80 ||
           std::string_view("\"'(<[").find(content.front()) != std::string_view::npos;
}

// A line with no letter or digit in it is a rule or a frame, however long: it stands apart from the prose
// on both sides. Bytes past ASCII count as letters, as in StartsWord.
bool HasWord(std::string_view content)
{
    for (const char character : content)
    {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) != 0 || byte >= 0x80)
            return true;
    }
    return false;
}

bool ContinuesParagraph(std::string_view line, std::string_view next)
{
    const std::string_view content = line.substr(Indentation(line));
    const std::string_view nextContent = next.substr(Indentation(next));
    // Every test must hold. With a 72-character line followed by "the Software" at the same
    // indentation, the two lines join. A blank next line fails StartsWord, a less indented next
    // line fails the indentation test, and a line that ends in ':' keeps its break. A blank
    // current line fails the length test.
    return content.size() >= FilledLineLength && Indentation(next) >= Indentation(line) &&
           !content.ends_with(':') && HasWord(content) && StartsWord(nextContent) && HasWord(nextContent) &&
           !StartsListItem(nextContent) && !nextContent.starts_with("Copyright");
}

// The entries appear in the order given here, and their count must match the array size of 15 used
// both here and in ComponentLicences.
std::array<SComponentLicence, 15> MakeComponentLicences()
{
    return {{
        {"Quorvel", "MIT License", LicenceText(ELicenceText::Quorvel)},
        {"Dear ImGui", "MIT License", LicenceText(ELicenceText::DearImGui)},
        {"SDL", "zlib License", LicenceText(ELicenceText::Sdl)},
        {"SDL's bundled code", "BSD 3-Clause, X11, MIT and zlib licences; public domain",
         LicenceText(ELicenceText::SdlBundled)},
        {"SDL's Wayland protocols", "MIT and X11 licences", LicenceText(ELicenceText::SdlWaylandProtocols)},
        {"JSON for Modern C++", "MIT License", LicenceText(ELicenceText::Json)},
        {"JSON's bundled code", "MIT, CC0 1.0 and Apache 2.0 licences",
         LicenceText(ELicenceText::JsonBundled)},
        {"prx-core", "MIT License", LicenceText(ELicenceText::Quorvel)},
        {"mimalloc", "MIT License", LicenceText(ELicenceText::Mimalloc)},
        {"fmt", "MIT License", LicenceText(ELicenceText::Fmt)},
        {"stb", "MIT License or public domain", LicenceText(ELicenceText::Stb)},
        {"Roboto", "Apache License 2.0", LicenceText(ELicenceText::Roboto)},
        {"Font Awesome Free", "SIL Open Font License 1.1", LicenceText(ELicenceText::FontAwesome)},
        {"DB-IP IP to Country Lite", "CC BY 4.0", LicenceText(ELicenceText::DbIp)},
        {"flag-icons", "MIT License", LicenceText(ELicenceText::FlagIcons)},
    }};
}

} // namespace

// The loop runs while start <= size, so text ending in '\n' gives a final empty line and keeps its
// break. Text "a\n" gives "a", then "", then stops with start = 3, and the result is "a\n". Empty
// text gives "".
std::string ReflowForDisplay(std::string_view text)
{
    std::string flowed;
    flowed.reserve(text.size());
    std::string_view previous;
    std::size_t start = 0;
    for (bool first = true; start <= text.size(); first = false)
    {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        // The first line is always copied as it stands, so leading indentation survives.
        if (first)
            flowed += line;
        else if (ContinuesParagraph(previous, line))
            (flowed += ' ') += line.substr(Indentation(line));
        else
            (flowed += '\n') += line;
        // previous is the raw line, so the next join is judged on this line's own length, not on
        // the joined text.
        previous = line;
        start = end + 1;
    }
    return flowed;
}

std::span<const SComponentLicence> ComponentLicences()
{
    // Built once, on the first call; the span points into this static array for the rest of the
    // program.
    static const std::array<SComponentLicence, 15> Licences = MakeComponentLicences();
    return Licences;
}

} // namespace Qvl::Ui
