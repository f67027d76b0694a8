#pragma once

#include "query/Query.h"

#include <span>

namespace Qvl
{

struct SCommandLine
{
    bool help = false;
    bool version = false;
    bool error = false;
    const Query::SGameDefinition* game = nullptr; // --list's game; null runs the window
};

// Reads the arguments after the program name; an error is logged where it is met and stops the reading.
SCommandLine ParseCommandLine(std::span<const char* const> arguments);

// The --help text, every line ending with a newline.
std::string HelpText(std::string_view programName);

} // namespace Qvl
