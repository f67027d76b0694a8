// --list <game>: one refresh from the game's masters, printed as text.
#include "app/AppLog.h"
#include "app/Quorvel.h"
#include "app/StandardOutput.h"
#include "browser/ServerList.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace Qvl
{

using Prx::Logging::ELogLevel;
using Prx::Logging::ELogOutput;

namespace
{

// Longest sleep between passes: even with no wake, the loop ticks the runtime and checks for a
// dead engine at least this often.
constexpr auto WaitStep = std::chrono::milliseconds(250);

// Server texts come from the network: nothing in them may steer the terminal (C0 controls, DEL and the C1
// range, which UTF-8 writes as 0xC2 0x80-0x9F).
std::string TerminalSafe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Example: 'a', ESC, '[31mb' loses only the escape byte and becomes 'a[31mb'. The pair
        // 0xC2 0x85 is dropped whole, while 0xC2 0xA0 is kept because its second byte is past
        // 0x9F.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        {
            ++i;
            continue;
        }
        safe += text[i];
    }
    return safe;
}

// 0, or the error number of the write that failed.
int PrintServers(const Browser::CServerList& list)
{
    // Only servers in the Answered state are printed. The pointers into list.Servers() stay valid
    // because the list is not changed while printing. They are ordered by Query::ServerKey of each
    // address.
    std::vector<const Browser::SServer*> answered;
    for (const Browser::SServer& server : list.Servers())
        if (server.state == Browser::EServerState::Answered)
            answered.push_back(&server);
    std::sort(answered.begin(), answered.end(),
              [](const Browser::SServer* a, const Browser::SServer* b)
              { return Query::ServerKey(a->address) < Query::ServerKey(b->address); });
    // The whole text is built first and written in one call, so a failure yields one error number
    // for the list; each line reads 'address players/maxPlayers map name'.
    std::string out;
    for (const Browser::SServer* server : answered)
        out += fmt::format("{} {}/{} {} {}\n", server->address.ToString(), server->players,
                           server->maxPlayers, TerminalSafe(server->map), TerminalSafe(server->name.text));
    return WriteStandardOutput(out);
}

} // namespace

std::string ListWhat(const Query::SGameDefinition& game)
{
    return fmt::format("the {} server list", game.displayName);
}

bool CQuorvel::RunList(const Query::SGameDefinition& game)
{
    std::mutex mutex;
    std::condition_variable condition;
    bool woken = false;
    Browser::CServerList list;
    std::vector<Net::QueryResult> results;

    // The query client calls this when it has results. woken is set under the mutex, so a wake
    // arriving between two waits is not lost.
    const auto wake = [&mutex, &condition, &woken]
    {
        {
            const std::lock_guard lock(mutex);
            woken = true;
        }
        condition.notify_one();
    };

    bool result = false;
    if (m_listClient.Start(wake))
    {
        auto& runtime = Prx::CRuntime::Instance();
        auto lastTick = std::chrono::steady_clock::now();
        list.BeginRefresh(m_listClient.Refresh(game.game, {}));
        bool done = false;
        bool engineFailed = false;
        while (!done)
        {
            {
                std::unique_lock lock(mutex);
                // Waits up to WaitStep or until woken. The flag is cleared under the same lock, so
                // the next wake sets it afresh.
                condition.wait_until(lock, std::chrono::steady_clock::now() + WaitStep,
                                     [&woken] { return woken; });
                woken = false;
            }
            m_listClient.TakeResults(results);
            for (Net::QueryResult& taken : results)
                done = list.Apply(game, std::move(taken)) == Browser::EApplyOutcome::FullRefreshEnded || done;
            results.clear();

            const auto now = std::chrono::steady_clock::now();
            // The runtime is ticked by hand with the seconds since the last pass, e.g. 0.25 after
            // a full wait.
            runtime.Tick(std::chrono::duration<float>(now - lastTick).count());
            lastTick = now;

            // A dead engine posts nothing more: end the run instead of waiting for an end that never comes.
            if (!done && m_listClient.HasFailed())
            {
                Prx::Logging::Log(LogQuorvel, ELogLevel::Error, ELogOutput::All,
                                  fmt::format("The query engine stopped, so the {} refresh cannot finish",
                                              game.displayName));
                engineFailed = true;
                break;
            }
        }
        // The list is printed only when the refresh ended. No answered server, or a failed write,
        // makes the run fail even though printing was attempted.
        if (!engineFailed)
        {
            const int printError = PrintServers(list);
            result = list.CountAnswered() != 0 && printError == 0;
            if (printError != 0)
                LogUnwritten(ListWhat(game), printError);
            else if (!result)
                Prx::Logging::Log(LogQuorvel, ELogLevel::Error, ELogOutput::All,
                                  fmt::format("No {} server answered", game.displayName));
        }
    }
    // Shutdown runs whether or not Start succeeded.
    m_listClient.Shutdown();
    return result;
}

void CQuorvel::StartListLogging()
{
    auto& logger = Prx::Logging::CLogger::Instance();
    logger.SetOutputs(ELogOutput::File | ELogOutput::Sinks);
    // Standard output carries the server lines only: warnings and errors go to standard error as their
    // log-file lines, without colour.
    logger.AddSink(
        this,
        [](const Prx::Logging::SLogMessage& message)
        {
            // Only Info is dropped, so every other level reaches standard error, flushed per
            // message.
            if (message.level == ELogLevel::Info)
                return;
            std::fwrite(message.text.data(), 1, message.text.size(), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        },
        0, 0);
}

void CQuorvel::StopListLogging()
{
    auto& logger = Prx::Logging::CLogger::Instance();
    // The logger is flushed before the sink goes. RemoveSinks takes the same this key that AddSink
    // registered under.
    logger.FlushAll();
    logger.RemoveSinks(this);
}

} // namespace Qvl
