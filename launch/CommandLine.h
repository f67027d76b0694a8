#pragma once

#include "core/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Launch
{

// Which bytes the splitter refuses outside double quotes (the backslash is refused in both modes).
enum class ESplitMode : std::uint8_t
{
    DesktopExec = 0, // the single quote only
    Command = 1,     // everything a shell would have expanded, redirected or chained
};

enum class ECommandError : std::uint8_t
{
    UnclosedQuote = 0,
    BadBackslash = 1,
    UnquotedShellCharacter = 2,
    UnknownFieldCode = 3,
};

// Worded to follow "its Exec cannot be split: " and "its Exec cannot be expanded: ".
inline constexpr std::array<std::string_view, 4> CommandErrorTexts{
    "a quote is never closed",
    R"(a backslash escapes something other than " ` $ or \ inside quotes)",
    "a shell character is not in double quotes",
    "it holds an unknown % field code",
};

std::string_view CommandErrorText(ECommandError error);

using CWords = std::vector<std::string>;

// Splits a command text into words without a shell; what a shell would have interpreted is refused.
Prx::CResult<CWords, ECommandError> SplitCommandLine(std::string_view text, ESplitMode mode);

// Replaces the field codes of a desktop entry's Exec words, each word in a single pass: a substituted name or
// path is never read again for codes and never split.
Prx::CResult<CWords, ECommandError> ExpandFieldCodes(const CWords& words, std::string_view name,
                                                     std::string_view desktopFile);

// One word that SplitCommandLine reads back as exactly the given text, in either mode.
std::string QuoteArgument(std::string_view text);

} // namespace Qvl::Launch
