#include "app/CommandLine.h"
#include "app/Quorvel.h"
#include "app/StandardOutput.h"

#include <fmt/format.h>

#include <span>
#include <string>

namespace
{

// Exit status of a run that prints text: 1 with an ERROR when the text could not be written out whole.
int Print(std::string_view text, std::string_view what)
{
    int error = Qvl::WriteStandardOutput(text);
    if (error == 0)
        error = Qvl::CloseStandardOutput();
    if (error == 0)
        return 0;
    Qvl::LogUnwritten(what, error);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // argv may be empty when a program is started with no arguments at all.
    const std::span<const char* const> all(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0);
    const char* programName = !all.empty() && all[0] != nullptr ? all[0] : "quorvel";
    const Qvl::SCommandLine commandLine = Qvl::ParseCommandLine(all.empty() ? all : all.subspan(1));

    if (commandLine.help)
        return Print(Qvl::HelpText(programName), "the help text");
    if (commandLine.version)
        return Print(fmt::format("Quorvel {}\n", Qvl::AppVersion), "the version");
    if (commandLine.error)
        return 1;

    bool succeeded = false;
    {
        Qvl::CQuorvel quorvel;
        succeeded = quorvel.Run(commandLine.game);
    }
    // The list was written and flushed during the run; what is left to check is the close.
    if (succeeded && commandLine.game != nullptr)
    {
        if (const int error = Qvl::CloseStandardOutput(); error != 0)
        {
            Qvl::LogUnwritten(Qvl::ListWhat(*commandLine.game), error);
            return 1;
        }
    }
    return succeeded ? 0 : 1;
}
