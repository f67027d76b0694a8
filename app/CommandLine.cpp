/*
 * Turns the program's arguments into an SCommandLine and builds the --help text, both naming the
 * catalogue's game ids through JoinGameIds. ParseCommandLine reads left to right and keeps one
 * piece of state, whether the previous argument was --list. It leaves main to choose between help,
 * version, error and a run.
 */
#include "app/CommandLine.h"

#include "app/AppLog.h"
#include "app/Quorvel.h"

#include <fmt/format.h>

#include <string_view>

namespace Qvl
{

using Prx::Logging::ELogLevel;
using Prx::Logging::ELogOutput;

SCommandLine ParseCommandLine(std::span<const char* const> arguments)
{
    SCommandLine result;
    bool gameExpected = false;
    for (const char* argumentText : arguments)
    {
        if (result.error)
            break;
        // A null entry is read as an empty text and goes through the same checks as any other
        // argument.
        const std::string_view argument = argumentText != nullptr ? argumentText : "";
        // The argument after --list is always taken as a game id, even one such as --help. A later
        // --list replaces an earlier game.
        if (gameExpected)
        {
            gameExpected = false;
            result.game = Query::FindGame(argument);
            if (result.game == nullptr)
            {
                Prx::Logging::Log(
                    LogQuorvel, ELogLevel::Error, ELogOutput::All,
                    fmt::format("Unknown game '{}' - expected one of: {}", argument, JoinGameIds()));
                result.error = true;
            }
        }
        else if (argument == "--help")
            result.help = true;
        else if (argument == "--version")
            result.version = true;
        else if (argument == "--list")
            gameExpected = true;
        else
        {
            Prx::Logging::Log(LogQuorvel, ELogLevel::Error, ELogOutput::All,
                              fmt::format("Unknown option '{}' - try --help", argument));
            result.error = true;
        }
    }
    // Arguments ending in --list get here, because the loop never consumed a game for it; help or
    // version may still be set alongside the error.
    if (gameExpected)
    {
        Prx::Logging::Log(LogQuorvel, ELogLevel::Error, ELogOutput::All,
                          fmt::format("--list needs a game, one of: {}", JoinGameIds()));
        result.error = true;
    }
    return result;
}

std::string HelpText(std::string_view programName)
{
    return fmt::format("Usage: {} [options]\n"
                       "Options:\n"
                       "  --list <game>  Print the game's servers and exit; <game> is one of: {}\n"
                       "  --version      Show the version\n"
                       "  --help         Show this help message\n",
                       programName, JoinGameIds());
}

} // namespace Qvl
