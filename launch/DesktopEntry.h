#pragma once

#include "core/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Qvl::Launch
{

// The few keys of a desktop entry's "[Desktop Entry]" group that launcher detection reads, unescaped.
struct SDesktopEntry
{
    std::string type;
    std::string name;
    std::string exec;
    std::string tryExec;
    std::string path;
    bool hidden = false;
};

enum class EDesktopEntryError : std::uint8_t
{
    NoDesktopEntryGroup = 0,
    BadLine = 1,
    BadEscape = 2,
    BadBoolean = 3,
};

// Worded to follow the file's name in "The launcher '{}' is skipped: {}".
inline constexpr std::array<std::string_view, 4> DesktopEntryErrorTexts{
    "it has no [Desktop Entry] group",
    "a line in its [Desktop Entry] group is neither a key, a group nor a comment",
    R"(a value holds an escape other than \s \n \t \r or \\)",
    "a boolean is neither true, false, 1 nor 0",
};

std::string_view DesktopEntryErrorText(EDesktopEntryError error);

// Reads the text of a desktop entry file; no localisation, only the "[Desktop Entry]" group.
Prx::CResult<SDesktopEntry, EDesktopEntryError> ParseDesktopEntry(std::string_view text);

// The text without its trailing blanks and tabs.
std::string_view TrimTrailingBlanks(std::string_view text);

} // namespace Qvl::Launch
