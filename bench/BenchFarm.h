#pragma once

// The fake server farm shared by the refresh and list benchmarks: options, the farm itself (run in a child
// process so that the measured process carries only its own work) and entry into the private network.

#include "query/Catalogue.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace QvlBench
{

struct SFarmOptions
{
    std::uint32_t servers = 4000;
    double silentShare = 0.25;
    std::uint32_t delayMs = 50;
    std::string game = "quake3";
};

// A farm benchmark's start: its options, the game, and the farm serving from a process of its own.
struct SFarmBench
{
    SFarmOptions options;
    const Qvl::Query::SGameDefinition* game = nullptr;
    std::uint32_t silentCount = 0;
    pid_t farmProcess = -1;
    int keepAlive = -1; // the farm serves until this is closed
};

// Re-executes the program inside a private network namespace when it is not in one yet (and returns only on
// failure), else sets the network up there. False after saying why on standard error.
bool EnterPrivateNetwork(int argc, char** argv, const char* name);

// Reads [--servers N] [--silent PERCENT] [--delay-ms MS] [--game ID], re-executes the program inside a
// private network namespace when it is not in one yet, sets the network up and starts the farm (silent
// servers spread evenly, addresses dealt round-robin to the game's masters). False after saying why on
// standard error.
bool StartFarmBench(int argc, char** argv, const char* name, SFarmBench& bench);

// Ends the farm process.
void StopFarmBench(const SFarmBench& bench);

} // namespace QvlBench
