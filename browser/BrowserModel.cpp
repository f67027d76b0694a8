/*
 * Runs the browser model: Initialize loads the settings, seeds every game's favourite records and
 * resolves its installs; Start runs the query engine; Update, once per main-loop pass, drains the
 * engine's results into the per-game server lists, recounts the games they touched, rebuilds the
 * current game's rows and filter lists, starts a due automatic refresh and reaps ended games; Stop
 * shuts the engine down and saves. Commands change m_settings and the matching CServerList, then
 * rebuild what the window reads. m_pumpRunning gates every call that asks the engine for work, so
 * without an engine no refresh is ever marked as running.
 */
#include "browser/BrowserModel.h"

#include "browser/BrowserLog.h"
#include "browser/Rows.h"
#include "launch/Detection.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>

namespace Qvl::Browser
{

namespace
{

using Prx::Logging::ELogLevel;
using Query::EGame;
using Query::SServerAddress;

bool IsTrimmed(char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsTrimmed(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

// Every alternative of the result carries a game field, so one generic lambda reads it.
EGame GameOf(const Net::QueryResult& result)
{
    return std::visit([](const auto& alternative) { return alternative.game; }, result);
}

} // namespace

CBrowser::CBrowser() : CBrowser(SBrowserServices{})
{
}

// Each service left empty is replaced by the program's own.
CBrowser::CBrowser(SBrowserServices services)
    : m_gameLauncher(services.processes ? std::move(services.processes) : Launch::MakeSystemProcessTable()),
      m_queryClient(services.query ? std::move(services.query) : MakeQueryService()),
      m_clock(services.clock ? std::move(services.clock) : MakeSteadyClock())
{
}

CBrowser::~CBrowser() = default;

void CBrowser::Initialize(std::string_view configDirectory, std::string_view logDirectory,
                          Launch::SLaunchEnvironment environment)
{
    m_launchEnvironment = std::move(environment);
    m_settingsFile.SetDirectory(configDirectory);
    // Loaded before the loop, since the favourites and installs below come from these settings.
    m_settings = m_settingsFile.Load();
    m_gameLauncher.SetLogDirectory(std::filesystem::path(logDirectory));

    for (const Query::SGameDefinition& definition : Query::GetGames())
    {
        const EGame game = definition.game;
        // Every favourite has a record from the start, waiting, with its country.
        for (const SServerAddress& address : GameSettings(game).favourites)
        {
            List(game).SetFavourite(address, true);
        }

        Launch::SGameInstalls& installs = m_gameInstalls[Index(game)];
        installs.detected = Launch::DetectLaunchers(game, m_launchEnvironment);
        // Starts empty so the resolved list lines up index for index with the saved installs.
        installs.installs.clear();
        for (const Config::SInstall& install : GameSettings(game).installs)
        {
            installs.installs.push_back(ResolveInstall(game, install));
        }
        UpdateDefaultPlan(game);
        UpdateStatus(game);
    }
    RebuildRows();
}

bool CBrowser::Start(std::function<void()> wake)
{
    // Its result decides whether Update takes results and whether the refresh commands do
    // anything.
    m_pumpRunning = m_queryClient->Start(std::move(wake));
    return m_pumpRunning;
}

void CBrowser::Update()
{
    if (m_pumpRunning)
    {
        // m_results is empty here, so the engine's results fill a vector that keeps its capacity
        // from earlier passes.
        m_queryClient->TakeResults(m_results);
    }

    // Marks which games got results, so only those are recounted below.
    std::array<bool, Query::GameCount> touched{};
    for (Net::QueryResult& result : m_results)
    {
        const EGame game = GameOf(result);
        const std::size_t index = Index(game);
        // The game comes from another thread's code; it indexes nothing before it is known to be one.
        if (index >= Query::GameCount)
        {
            continue;
        }
        touched[index] = true;
        // A single server's end while a full refresh still runs ends nothing (Nothing), so the flag stays.
        if (m_lists[index].Apply(Query::GetGame(game), std::move(result)) != EApplyOutcome::Nothing)
        {
            m_gameStatus[index].refreshing = false;
        }
    }
    // Cleared but not shrunk, which keeps the invariant that it is empty between updates.
    m_results.clear();

    for (const Query::SGameDefinition& definition : Query::GetGames())
    {
        if (touched[Index(definition.game)])
        {
            UpdateStatus(definition.game);
        }
    }
    // Only the current game's rows and filter lists are rebuilt; another game's are rebuilt when
    // SelectGame picks it.
    if (touched[Index(CurrentGame())])
    {
        RebuildFilterLists();
        RebuildRows();
    }

    // NextAutoRefresh gives none while the current game refreshes, and RefreshGame sets that flag,
    // so a due refresh starts once rather than on every pass.
    const std::optional<SteadyTime> deadline = NextAutoRefresh();
    if (m_pumpRunning && deadline && m_clock->Now() >= *deadline)
    {
        RefreshGame();
    }

    // Reaped on every pass, also when no results came.
    m_gameLauncher.Reap();
}

void CBrowser::SetWindowSettings(const Config::SWindowSettings& window)
{
    m_settings.window = window;
}

void CBrowser::Stop()
{
    m_queryClient->Shutdown();
    m_pumpRunning = false;
    m_settingsFile.Save(m_settings);
}

void CBrowser::RefreshGame()
{
    // Without an engine there is nobody to ask, and a refresh that was never asked would never end.
    if (!m_pumpRunning)
    {
        return;
    }
    const EGame game = CurrentGame();
    // The refresh time is stamped when the refresh is asked for, not when it ends.
    const std::uint32_t generation = m_queryClient->Refresh(game, GameSettings(game).favourites);
    m_refreshTimes.Stamp(game, m_clock->Now());
    List(game).BeginRefresh(generation);
    SGameStatus& status = m_gameStatus[Index(game)];
    // Set so that selecting this game again does not start another full refresh.
    status.refreshed = true;
    status.refreshing = true;
    UpdateStatus(game);
}

void CBrowser::RefreshServer(const SServerAddress& address)
{
    if (!m_pumpRunning)
    {
        return;
    }
    m_queryClient->RefreshServer(CurrentGame(), address);
    // Also pauses automatic refresh of the current game until the server's end is applied in
    // Update.
    m_gameStatus[Index(CurrentGame())].refreshing = true;
}

void CBrowser::SelectGame(EGame game)
{
    m_settings.game = game;
    // Only the first selection of a game in this run refreshes it; later selections show the list
    // kept from before.
    if (!m_gameStatus[Index(game)].refreshed)
    {
        RefreshGame();
    }
    RebuildFilterLists();
    RebuildRows();
}

void CBrowser::SetListed(EGame game, bool listed)
{
    GameSettings(game).listed = listed;
    // Asked after the change: hiding the only listed game leaves none, so the flag is put back and
    // nothing is saved.
    const std::optional<EGame> firstListed = Config::FirstListedGame(m_settings);
    if (!firstListed)
    {
        GameSettings(game).listed = true;
        LogBrowser(ELogLevel::Warning, fmt::format("{} stays in the sidebar, since no other game is there",
                                                   Query::GetGame(game).displayName));
        return;
    }
    if (!listed && game == CurrentGame())
    {
        // The current game is switched before the save, so the window never keeps showing a hidden
        // game.
        SelectGame(*firstListed);
    }
    m_settingsFile.Save(m_settings);
}

void CBrowser::SetFilter(const Config::SServerFilter& filter)
{
    GameSettings(CurrentGame()).filter = filter;
    RebuildRows();
}

void CBrowser::SetSort(const Config::SSortOrder& order)
{
    GameSettings(CurrentGame()).sort = order;
    RebuildRows();
}

void CBrowser::SetAutoRefreshSeconds(std::uint32_t seconds)
{
    // For example, 7200 is stored as 3600.
    m_settings.autoRefreshSeconds = std::min(seconds, MaxAutoRefreshSeconds);
}

void CBrowser::SetWindowHidden(bool hidden)
{
    m_windowHidden = hidden;
}

void CBrowser::ToggleFavourite(const SServerAddress& address)
{
    const EGame game = CurrentGame();
    std::vector<SServerAddress>& favourites = GameSettings(game).favourites;
    const auto found = std::find(favourites.begin(), favourites.end(), address);
    if (found != favourites.end())
    {
        favourites.erase(found);
        List(game).SetFavourite(address, false);
    }
    else
    {
        favourites.push_back(address);
        List(game).SetFavourite(address, true);
    }
    // Saved at once, then recounted and rebuilt, since the list's records changed with the
    // favourite flag.
    m_settingsFile.Save(m_settings);
    UpdateStatus(game);
    RebuildRows();
}

std::optional<SServerAddress> CBrowser::AddServer(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    const auto parsed = SServerAddress::Parse(trimmed);
    if (!parsed)
    {
        LogBrowser(ELogLevel::Warning,
                   fmt::format("'{}' is not a server address: expected a.b.c.d:port", trimmed));
        return std::nullopt;
    }
    const SServerAddress address = *parsed;
    const EGame game = CurrentGame();
    std::vector<SServerAddress>& favourites = GameSettings(game).favourites;
    // An address that is already a favourite is not added twice, but it is still refreshed below.
    if (std::find(favourites.begin(), favourites.end(), address) == favourites.end())
    {
        favourites.push_back(address);
        List(game).SetFavourite(address, true);
        m_settingsFile.Save(m_settings);
    }
    RefreshServer(address);
    UpdateStatus(game);
    RebuildRows();
    return address;
}

Launch::CLaunchResult CBrowser::Join(const SServerAddress& address, std::string_view password,
                                     std::string_view launcherId)
{
    const EGame game = CurrentGame();
    const Query::SGameDefinition& definition = Query::GetGame(game);
    // A fresh choice: the launcher may have been chosen in a menu that is older than the last change.
    const Launch::SLaunchPlan plan = PlanFor(game, launcherId);
    if (plan)
    {
        // The launcher wipes this copy of the password once the game has started or was refused.
        Launch::SJoinTarget target{address, std::string(password)};
        return m_gameLauncher.Join(definition, *plan, target);
    }
    LogBrowser(ELogLevel::Warning,
               fmt::format("Cannot join {} with {}: {}", address.ToString(), definition.displayName,
                           Launch::LaunchErrorText(plan.Error())));
    return Prx::MakeError(plan.Error());
}

void CBrowser::RebuildRows()
{
    const Config::SGameSettings& settings = m_settings.Game(CurrentGame());
    BuildRows(Servers(), settings.filter, settings.sort, m_rows);
}

void CBrowser::UpdateStatus(EGame game)
{
    const CServerList& list = List(game);
    SGameStatus& status = m_gameStatus[Index(game)];
    // Counts every record, answered or not; players come only from answered servers and wrap in 32
    // bits.
    status.servers = static_cast<std::uint32_t>(list.Servers().size());
    status.answered = 0;
    status.players = 0;
    for (const SServer& server : list.Servers())
    {
        if (server.state == EServerState::Answered)
        {
            ++status.answered;
            status.players += server.players;
        }
    }
    status.mastersFailed = list.MastersFailed();
}

std::optional<SteadyTime> CBrowser::NextAutoRefresh() const
{
    if (m_windowHidden || GameStatus(CurrentGame()).refreshing)
    {
        return std::nullopt;
    }
    return m_refreshTimes.NextDue(CurrentGame(), m_settings.autoRefreshSeconds);
}

const SServer* CBrowser::FindServer(std::uint64_t key) const
{
    // A key with bits above the 48 of an address and a port names no server.
    if ((key >> 48) != 0)
    {
        return nullptr;
    }
    return List(CurrentGame()).Find(Query::AddressOfKey(key));
}

bool CBrowser::IsFavourite(const SServerAddress& address) const
{
    // Read from the server record's flag rather than from the favourites in the settings.
    const SServer* const server = List(CurrentGame()).Find(address);
    return server != nullptr && server->favourite;
}

void CBrowser::RebuildFilterLists()
{
    // Gathered from the current game's servers only, which is why Update calls this only when that
    // game was touched.
    BuildModList(Servers(), m_mods);
    BuildCountryList(Servers(), m_countries);
}

} // namespace Qvl::Browser
