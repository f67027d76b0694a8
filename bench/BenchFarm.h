#pragma once

// The fake server farm shared by the refresh and list benchmarks: options, the farm itself (run in a child
// process so that the measured process carries only its own work) and entry into the private network.

#include "query/Catalogue.h"
#include "support/FakeFarm.h"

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

// Reads [--servers N] [--silent PERCENT] [--delay-ms MS] [--game ID]; false on anything else.
bool ReadFarmOptions(int argc, char** argv, SFarmOptions& options);

// Re-executes the program inside a private network namespace when it is not in one yet, then sets the
// network up. False (after saying why on standard error) when that cannot be done.
bool EnterPrivateNetwork(int argc, char** argv, const char* name);

// Silent servers spread evenly, their addresses dealt round-robin to the game's masters. Returns how many
// servers stay silent.
std::uint32_t BuildFarm(const SFarmOptions& options, const Qvl::Query::SGameDefinition& game,
                        QvlTest::CFakeFarm& farm);

// Starts the farm in a child process that serves until keepAlive is closed; -1 on failure.
pid_t StartFarmProcess(QvlTest::CFakeFarm& farm, int& keepAlive);

// Ends the farm process started above.
void StopFarmProcess(pid_t farm, int keepAlive);

} // namespace QvlBench
