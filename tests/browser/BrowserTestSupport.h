/*
 * Provides fakes for the browser model's query engine, steady clock and process table, plus a
 * harness that wires them into a CBrowser over a fresh temporary directory. Make hands ownership
 * of the three fakes to the browser through SBrowserServices but keeps raw pointers to them, so a
 * test can post results, move the clock or read spawned argv while the model owns them. Those
 * pointers stay valid only while the browser unique_ptr holds that model, and calling Make again
 * replaces all four. Saved reads back the settings file the model wrote and fails the test on
 * parse errors or invalid entries.
 */
#pragma once

#include "browser/BrowserModel.h"
#include "launch/Processes.h"
#include "query/QueryResult.h"
#include "settings/SettingsReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace QvlTest
{

// An engine that starts nothing: it records what it is asked and hands over the results a test posts.
class CFakeQueryService final : public Qvl::Browser::IQueryService
{
public:
    // One recorded Refresh call; known is copied out of the span so the record does not depend on
    // the caller's storage after the call returns.
    struct SRefresh
    {
        Qvl::Query::EGame game;
        std::vector<Qvl::Query::SServerAddress> known;
        // The same number Refresh returned for this call.
        std::uint32_t generation;
    };
    struct SServerRefresh
    {
        Qvl::Query::EGame game;
        Qvl::Query::SServerAddress address;
    };

    // Counts calls and keeps the wake function for a test to invoke; returning startSucceeds lets
    // a test make startup fail.
    bool Start(std::function<void()> wakeFunction) override
    {
        ++starts;
        wake = std::move(wakeFunction);
        return startSucceeds;
    }
    std::uint32_t Refresh(Qvl::Query::EGame game, std::span<const Qvl::Query::SServerAddress> known) override
    {
        // Pre-increment gives the first refresh generation 1, and the stored and returned numbers
        // are always equal.
        refreshes.push_back({game, {known.begin(), known.end()}, ++generation});
        return generation;
    }
    void RefreshServer(Qvl::Query::EGame game, const Qvl::Query::SServerAddress& address) override
    {
        // RefreshServer bumps the shared counter without returning it, so a later Refresh skips
        // that number: Refresh, RefreshServer, Refresh returns 1 and then 3.
        ++generation;
        serverRefreshes.push_back({game, address});
    }
    // Appends every posted result after whatever out already holds, then empties posted so each
    // result is handed over once.
    void TakeResults(std::vector<Qvl::Net::QueryResult>& out) override
    {
        for (Qvl::Net::QueryResult& result : posted)
            out.push_back(std::move(result));
        posted.clear();
    }
    void Shutdown() override { ++shutdowns; }

    // Post only queues; it does not call wake.
    void Post(Qvl::Net::QueryResult result) { posted.push_back(std::move(result)); }

    bool startSucceeds = true;
    int starts = 0;
    int shutdowns = 0;
    std::function<void()> wake;
    std::uint32_t generation = 0; // one counter for every request, as the engine keeps it
    std::vector<SRefresh> refreshes;
    std::vector<SServerRefresh> serverRefreshes;
    std::vector<Qvl::Net::QueryResult> posted;
};

class CFakeClock final : public Qvl::Browser::ISteadyClock
{
public:
    // Returns the public field, so time moves only when a test assigns now.
    Qvl::Browser::SteadyTime Now() const override { return now; }

    // Starts one hour past the clock's epoch, not at zero.
    Qvl::Browser::SteadyTime now{std::chrono::hours(1)};
};

// Starts nothing; every game it "started" runs until the test says otherwise.
class CFakeProcessTable final : public Qvl::Launch::IProcessTable
{
public:
    // Records the request's argv and hands out pids counting up from 4242; it never returns a
    // failure.
    Prx::CResult<std::int32_t, int> Spawn(const Qvl::Launch::SSpawnRequest& request) override
    {
        spawned.emplace_back(request.argv.begin(), request.argv.end());
        return nextPid++;
    }
    // Returns a default-constructed state for every pid.
    Qvl::Launch::SProcessState Poll(std::int32_t) override { return {}; }

    std::vector<std::vector<std::string>> spawned;
    std::int32_t nextPid = 4242;
};

// A browser model over the fakes, with its configuration and log directories in a temporary directory.
class CBrowserHarness
{
public:
    // Creates the config and logs directories up front; the home directory is not created.
    CBrowserHarness()
    {
        std::filesystem::create_directories(ConfigDirectory());
        std::filesystem::create_directories(m_directory / "logs");
    }

    std::filesystem::path ConfigDirectory() const { return m_directory / "config"; }
    std::filesystem::path SettingsPath() const { return ConfigDirectory() / "config.json"; }
    std::filesystem::path Home() const { return m_directory / "home"; }

    // Builds, initializes and (unless told not to) starts the model.
    Qvl::Browser::CBrowser& Make(bool start = true)
    {
        // Raw pointers are taken before the unique_ptrs move into SBrowserServices, since after
        // the move the owned pointers are empty.
        auto ownedEngine = std::make_unique<CFakeQueryService>();
        auto ownedClock = std::make_unique<CFakeClock>();
        auto ownedProcesses = std::make_unique<CFakeProcessTable>();
        engine = ownedEngine.get();
        clock = ownedClock.get();
        processes = ownedProcesses.get();
        browser = std::make_unique<Qvl::Browser::CBrowser>(Qvl::Browser::SBrowserServices{
            std::move(ownedEngine), std::move(ownedClock), std::move(ownedProcesses)});
        Qvl::Launch::SLaunchEnvironment environment;
        environment.home = Home();
        // Initialize gets native path strings for the config and log directories and an
        // environment whose home is the harness's home path.
        browser->Initialize(ConfigDirectory().native(), (m_directory / "logs").native(),
                            std::move(environment));
        if (start)
        {
            // EXPECT rather than ASSERT, so a failed start is reported but the browser is still
            // returned; the wake callback does nothing.
            EXPECT_TRUE(browser->Start([] {}));
        }
        return *browser;
    }

    // The settings file as written, or none when there is no file.
    std::optional<Qvl::Config::SSettings> Saved() const
    {
        // A missing file is nullopt rather than a failure, so a test can check that nothing was
        // written.
        if (!std::filesystem::exists(SettingsPath()))
            return std::nullopt;
        auto parsed = Qvl::Config::ParseSettings(ReadFile(SettingsPath()));
        EXPECT_TRUE(parsed.HasValue());
        // firstInvalid is printed only when this check fails.
        EXPECT_EQ(parsed->invalidCount, 0u) << parsed->firstInvalid;
        return parsed->settings;
    }

    std::unique_ptr<Qvl::Browser::CBrowser> browser;
    CFakeQueryService* engine = nullptr;
    CFakeClock* clock = nullptr;
    CFakeProcessTable* processes = nullptr;

private:
    CTempDirectory m_temporary;
    // Relies on declaration order: m_temporary is declared first, so it exists before its Path is
    // read here.
    std::filesystem::path m_directory = m_temporary.Path();
};

} // namespace QvlTest
