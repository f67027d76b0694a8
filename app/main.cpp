#include "app/CommandLine.h"
#include "app/Quorvel.h"

#include <cstdio>
#include <span>
#include <string>

int main(int argc, char** argv)
{
    // argv may be empty when a program is started with no arguments at all.
    const std::span<const char* const> all(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0);
    const char* programName = !all.empty() && all[0] != nullptr ? all[0] : "quorvel";
    const Qvl::SCommandLine commandLine = Qvl::ParseCommandLine(all.empty() ? all : all.subspan(1));

    if (commandLine.help)
    {
        const std::string text = Qvl::HelpText(programName);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (commandLine.version)
    {
        std::printf("Quorvel %.*s\n", static_cast<int>(Qvl::AppVersion.size()), Qvl::AppVersion.data());
        return 0;
    }
    if (commandLine.error)
        return 1;

    Qvl::CQuorvel quorvel;
    return quorvel.Run(commandLine.game) ? 0 : 1;
}
