#pragma once

#include "launch/Plans.h"
#include "launch/Processes.h"
#include "query/Query.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Qvl::Launch
{

// What a join hands to the launch code: only the address text and the user's password reach the game's
// command line.
struct SJoinTarget
{
    Query::SServerAddress address;
    std::string password; // empty: none
};

// The arguments that make a game connect, or PasswordRejected for a password the games cannot take. They
// hold a copy of the password: the caller wipes them when done.
Prx::CResult<std::vector<std::string>, ELaunchError> MakeConnectArguments(const SJoinTarget& target);

// A started game that has not been seen to end.
struct SRunningGame
{
    std::int32_t pid = 0;
    std::string gameName;
    std::string logPath; // empty when the output was discarded

    // True when the game has ended (its end logged) or can no longer be watched; never blocks.
    bool Poll(IProcessTable& processes) const;
};

// Starts games detached, their output in a per-game log, and reports how they end.
class CGameLauncher
{
public:
    CGameLauncher();
    explicit CGameLauncher(std::unique_ptr<IProcessTable> processes);

    void SetLogDirectory(std::filesystem::path logDirectory) { m_logDirectory = std::move(logDirectory); }
    const std::filesystem::path& LogDirectory() const { return m_logDirectory; }
    std::span<const SRunningGame> Running() const { return m_running; }

    // The target's password, and every copy the join made of it, is wiped before this returns, whether the
    // game started or not; only the started game keeps it, on its command line.
    CLaunchResult Join(const Query::SGameDefinition& game, const SLauncher& launcher, SJoinTarget& target);
    CLaunchResult Start(const Query::SGameDefinition& game, const SLauncher& launcher,
                        const SJoinTarget& target, const std::vector<std::string>& argv);

    // Forgets every game that has ended; called once per pass of the main loop.
    void Reap();

private:
    std::unique_ptr<IProcessTable> m_processes;
    std::filesystem::path m_logDirectory; // empty: game output is discarded
    std::vector<SRunningGame> m_running;  // in start order
};

} // namespace Qvl::Launch
