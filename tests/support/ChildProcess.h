#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace QvlTest
{

struct SProcessResult
{
    int exitCode = -1; // -1 when the process did not exit normally
    int signal = 0;    // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// This process's environment with the changes made, as "NAME=value" texts.
std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes);
// The texts as a null-terminated array for exec and spawn; valid while the texts are.
std::vector<char*> Pointers(std::vector<std::string>& texts);

// Runs a program (argv[0] is its path) to its end with the environment changed as given, collecting both
// output streams, or only standard error when standard output goes to the file named by standardOutput. No
// shell is involved.
SProcessResult RunProcess(const std::vector<std::string>& argv, const EnvironmentChanges& environment = {},
                          const std::string& standardOutput = {});

} // namespace QvlTest
