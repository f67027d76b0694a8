#pragma once

#include "browser/QueryService.h"
#include "browser/RefreshTimes.h"
#include "browser/Server.h"
#include "browser/ServerList.h"
#include "browser/SteadyClock.h"
#include "core/NoCopy.h"
#include "launch/Lookup.h"
#include "launch/Plans.h"
#include "launch/Processes.h"
#include "launch/Running.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"
#include "query/ServerAddress.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Browser
{

// The longest automatic refresh period the settings file accepts; a longer one would make the saved file
// invalid at the next start.
inline constexpr std::uint32_t MaxAutoRefreshSeconds = 3600;

// Counters and flags of one game.
struct SGameStatus
{
    bool refreshed = false;  // a full refresh was started at least once in this run
    bool refreshing = false; // a refresh (full or of one server) was started and its end not applied yet
    std::uint32_t servers = 0;
    std::uint32_t answered = 0;
    std::uint32_t players = 0; // on the answered servers, wrapping at 2 to the 32
    std::uint32_t mastersFailed = 0;
};

// What the browser model reaches the world through; whatever is left empty is the program's own.
struct SBrowserServices
{
    std::unique_ptr<IQueryService> query;
    std::unique_ptr<ISteadyClock> clock;
    std::unique_ptr<Launch::IProcessTable> processes;
};

// The model behind the main window. The window reads it through the const accessors, whose results stay
// valid until the next command or Update, and changes it only through the commands. Main thread only.
class CBrowser : private Prx::SNoCopyNoMove
{
public:
    CBrowser();
    explicit CBrowser(SBrowserServices services);
    // Neither saves nor stops the engine: Stop does that.
    ~CBrowser();

    void Initialize(std::string_view configDirectory, std::string_view logDirectory,
                    Launch::SLaunchEnvironment environment);
    // True when the query engine runs; without it the model can still be read and Stop still saves.
    bool Start(std::function<void()> wake);
    // Once per pass of the main loop: merges the results, rebuilds what changed, starts a due automatic
    // refresh and forgets ended games.
    void Update();
    void SetWindowSettings(const Config::SWindowSettings& window);
    void Stop();

    // Commands. Only changes of favourites, listed games and installs (but for renames and typed commands)
    // save at once; every other change reaches the file with the next save.
    void RefreshGame();
    void RefreshServer(const Query::SServerAddress& address);
    void SelectGame(Query::EGame game);
    // Refuses to hide the last listed game.
    void SetListed(Query::EGame game, bool listed);
    void SetFilter(const Config::SServerFilter& filter);
    void SetSort(const Config::SSortOrder& order);
    // Periods above MaxAutoRefreshSeconds are taken as that.
    void SetAutoRefreshSeconds(std::uint32_t seconds);
    void SetWindowHidden(bool hidden);
    void ToggleFavourite(const Query::SServerAddress& address);
    // The text trimmed of tabs, line breaks and spaces; the address added (or already a favourite), or none.
    std::optional<Query::SServerAddress> AddServer(std::string_view text);
    // An empty launcher id means the default way to start the game.
    Launch::CLaunchResult Join(const Query::SServerAddress& address, std::string_view password,
                               std::string_view launcherId);
    void RebuildRows();
    void UpdateStatus(Query::EGame game);

    Query::EGame CurrentGame() const { return m_settings.game; }
    const Config::SSettings& Settings() const { return m_settings; }
    std::span<const SServer> Servers() const { return List(CurrentGame()).Servers(); }
    // Positions into Servers(), filtered and ordered.
    std::span<const std::uint32_t> Rows() const { return m_rows; }
    std::span<const std::string> Mods() const { return m_mods; }
    std::span<const std::uint8_t> Countries() const { return m_countries; }
    // The game must be one of the five.
    const SGameStatus& GameStatus(Query::EGame game) const { return m_gameStatus[Index(game)]; }
    // None while the window is hidden, the current game is refreshing or the period is 0.
    std::optional<SteadyTime> NextAutoRefresh() const;
    const SServer* FindServer(std::uint64_t key) const;
    bool IsFavourite(const Query::SServerAddress& address) const;

    // Installs: spans and references stay valid until the next command or Update.
    std::span<const Launch::SLauncher> DetectedLaunchers(Query::EGame game) const;
    std::span<const Launch::SResolvedInstall> Installs(Query::EGame game) const;
    const Launch::SLaunchPlan& DefaultPlan(Query::EGame game) const;
    Launch::SLaunchPlan PlanFor(Query::EGame game, std::string_view launcherId) const;
    Launch::SResolvedInstall ResolveInstall(Query::EGame game, const Config::SInstall& install) const;
    std::optional<std::size_t> FindInstallIndex(Query::EGame game, std::uint32_t id) const;
    void UpdateDefaultPlan(Query::EGame game);
    // Renames and typed commands do not save: they arrive keystroke by keystroke.
    void RenameInstall(Query::EGame game, std::uint32_t id, std::string_view name);
    void SetInstallCommand(Query::EGame game, std::uint32_t id, std::string_view location);
    void SetInstallFolder(Query::EGame game, std::uint32_t id, std::string_view location);
    void AddInstall(Query::EGame game, bool isCommand, std::string_view location);
    void RemoveInstall(Query::EGame game, std::uint32_t id);

private:
    static std::size_t Index(Query::EGame game) { return static_cast<std::size_t>(game); }
    CServerList& List(Query::EGame game) { return m_lists[Index(game)]; }
    const CServerList& List(Query::EGame game) const { return m_lists[Index(game)]; }
    Config::SGameSettings& GameSettings(Query::EGame game) { return m_settings.Game(game); }
    void RebuildFilterLists();
    void SetInstallLocation(Query::EGame game, std::uint32_t id, std::string_view location);

    Config::CSettingsFile m_settingsFile;
    Config::SSettings m_settings;
    Launch::SLaunchEnvironment m_launchEnvironment;
    Launch::CGameLauncher m_gameLauncher;
    std::unique_ptr<IQueryService> m_queryClient;
    std::unique_ptr<ISteadyClock> m_clock;
    std::array<CServerList, Query::GameCount> m_lists;
    std::array<SGameStatus, Query::GameCount> m_gameStatus{};
    std::array<Launch::SGameInstalls, Query::GameCount> m_gameInstalls;
    std::vector<Net::QueryResult> m_results; // empty between updates; keeps its capacity
    std::vector<std::uint32_t> m_rows;
    std::vector<std::string> m_mods;
    std::vector<std::uint8_t> m_countries;
    CRefreshTimes m_refreshTimes;
    bool m_pumpRunning = false;
    bool m_windowHidden = false;
};

} // namespace Qvl::Browser
