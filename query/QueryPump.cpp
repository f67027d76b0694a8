/*
 * Runs the query engine on its event-loop thread. The public methods post closures to the loop,
 * and every closure, socket readiness event and timer ends in Tick. Tick advances master lookups
 * and master sends, sends due status requests, turns expired ones into silent results and ends
 * games with nothing left pending. It then wakes the owner once for new results and rearms a
 * single timer for the earliest deadline. A received datagram is matched to a master first, then
 * to a pending status request. Post stamps each result with its game's current generation before
 * pushing it to the queue the owner drains.
 */
#include "query/QueryPump.h"

#include "query/NetLog.h"
#include "query/Protocol.h"

#include <fmt/format.h>

#include <cerrno>
#include <utility>
#include <variant>

namespace Qvl::Net
{
namespace
{

using Prx::Logging::ELogLevel;
using Query::EGame;
using Query::SServerAddress;

SteadyTime Now()
{
    return std::chrono::steady_clock::now();
}

const Query::IProtocol& ProtocolOf(EGame game)
{
    // Assumes every game's family has a protocol to dereference.
    return *Query::GetProtocol(Query::GetGame(game).family);
}

std::size_t FamilyIndex(EGame game)
{
    // The family's enum value indexes m_statusPackets, which holds one prebuilt request per
    // family.
    return static_cast<std::size_t>(Query::GetGame(game).family);
}

} // namespace

CQueryPump::CQueryPump() = default;

CQueryPump::~CQueryPump()
{
    Shutdown();
}

bool CQueryPump::Initialize(std::function<void()> wake)
{
    m_wake = std::move(wake);
    // Allocated once here; every datagram is read into this same buffer.
    m_receiveBuffer.assign(ReceiveBufferBytes, 0);
    // Status requests are built once per family and resent unchanged to every server.
    for (const Query::EProtocolFamily family :
         {Query::EProtocolFamily::Quake2, Query::EProtocolFamily::Quake3})
        m_statusPackets[static_cast<std::size_t>(family)] = Query::GetProtocol(family)->BuildStatusRequest();
    if (!m_socket.Open())
        return false;
    // On failure the socket stays open until the owner's Shutdown closes it.
    if (!m_loop.Start("QuorvelNet"))
        return false;
    // Posted so the watch is registered on the loop thread; each readiness event drains the socket
    // and then runs Tick.
    m_loop.Post(
        [this]
        {
            const auto watch = m_loop.Watch(m_socket.Handle(),
                                            [this]
                                            {
                                                Receive();
                                                Tick(Now());
                                            });
            // A failed watch is only logged: Initialize still returns true, and refreshes then end
            // only through their timeouts.
            if (!watch)
                LogNetLine(ELogLevel::Error,
                           "The query engine cannot receive replies; every refresh will time out");
        });
    return true;
}

void CQueryPump::Refresh(EGame game, std::vector<SServerAddress> known, std::uint32_t generation)
{
    m_loop.Post(
        [this, game, known = std::move(known), generation]() mutable
        {
            const SteadyTime now = Now();
            DoRefresh(game, known, generation, now);
            Tick(now);
        });
}

void CQueryPump::RefreshServer(EGame game, const SServerAddress& address, std::uint32_t generation)
{
    m_loop.Post(
        [this, game, address, generation]
        {
            const SteadyTime now = Now();
            DoRefreshServer(game, address, generation, now);
            Tick(now);
        });
}

void CQueryPump::Cancel(EGame game)
{
    m_loop.Post(
        [this, game]
        {
            const SteadyTime now = Now();
            DoCancel(game);
            Tick(now);
        });
}

void CQueryPump::TakeResults(std::vector<QueryResult>& out)
{
    // Cleared before reading: a result posted after this either is taken now or wakes the owner again.
    m_wakePending.exchange(false);
    m_results.TakeAll(out);
}

void CQueryPump::Shutdown()
{
    // The loop is stopped first, so no closure or timer touches the lookups or socket while they
    // are torn down.
    m_loop.Stop();
    m_lookups.CancelLookups();
    m_socket.Close();
}

bool CQueryPump::HasFailed() const
{
    return m_loop.HasFailed();
}

void CQueryPump::ResetRefresh(EGame game, std::uint32_t generation, SteadyTime now)
{
    SGameRefresh& refresh = RefreshOf(game);
    // Cleared so that addresses listed in the previous refresh count as new again.
    refresh.known.clear();
    refresh.statistics = SRefreshStatistics{};
    refresh.generation = generation;
    refresh.startedAt = now;
    refresh.active = true;
}

void CQueryPump::DoRefresh(EGame game, std::vector<SServerAddress>& known, std::uint32_t generation,
                           SteadyTime now)
{
    // Pending status jobs of the old refresh are dropped before the reset.
    m_statusScheduler.Cancel(game);
    // A refresh still running ends here without statistics or an end report; replies to it go unmatched.
    ResetRefresh(game, generation, now);
    const std::span<const Query::SMasterServer> masters = Query::GetGame(game).masters;
    m_masterScheduler.Start(game, generation, masters, now);
    m_lookups.StartMasterLookups(game, generation, masters, now, m_masterScheduler);
    // Addresses the owner already knows are queued at once, without waiting for the masters;
    // `known` later filters out master entries that repeat them.
    QueueAddresses(game, known);
}

void CQueryPump::DoRefreshServer(EGame game, const SServerAddress& address, std::uint32_t generation,
                                 SteadyTime now)
{
    SGameRefresh& refresh = RefreshOf(game);
    // A single-server request with no refresh running starts a new refresh under this generation,
    // which FinishIdleGames later ends with its own SRefreshDone.
    if (!refresh.active)
        ResetRefresh(game, generation, now);
    // Only a first sighting is counted and listed; the status request below is queued either way.
    if (refresh.known.insert(Query::ServerKey(address)).second)
    {
        refresh.statistics.listed += 1;
        Post(SServersListed{game, {address}, 0});
    }
    // Asked again even when it already answered, but never twice at once.
    if (!m_statusScheduler.IsPending(game, address))
        m_statusScheduler.Add(SStatusJob{game, address, 0});
}

void CQueryPump::DoCancel(EGame game)
{
    m_statusScheduler.Cancel(game);
    m_masterScheduler.Cancel(game);
    SGameRefresh& refresh = RefreshOf(game);
    // Cancelling an idle game still clears both schedulers but posts nothing.
    if (!refresh.active)
        return;
    refresh.active = false;
    // Ends without LogStatistics, unlike a refresh that finishes by itself.
    Post(SRefreshDone{game, 0});
}

void CQueryPump::QueueAddresses(EGame game, std::span<const SServerAddress> addresses)
{
    SGameRefresh& refresh = RefreshOf(game);
    std::vector<SServerAddress> fresh;
    for (const SServerAddress& address : addresses)
    {
        // insert reports false for a key already seen in this refresh, so this path queues each
        // address at most once per refresh.
        if (!refresh.known.insert(Query::ServerKey(address)).second)
            continue;
        m_statusScheduler.Add(SStatusJob{game, address, 0});
        fresh.push_back(address);
    }
    if (fresh.empty())
        return;
    refresh.statistics.listed += fresh.size();
    // One SServersListed per call carries every new address, and none is posted when nothing is
    // new.
    Post(SServersListed{game, std::move(fresh), 0});
}

void CQueryPump::Receive()
{
    // At most 256 datagrams per readiness event, so the loop returns to Tick and its other work
    // even under a steady stream.
    for (int count = 0; count < DatagramsPerEvent; ++count)
    {
        SServerAddress sender;
        const SSocketResult received = m_socket.ReceiveFrom(m_receiveBuffer, sender);
        if (received.error != 0)
        {
            // EAGAIN and EWOULDBLOCK only mean the socket is drained; any other error is counted
            // against every active refresh because it cannot be tied to one game.
            if (received.error != EAGAIN && received.error != EWOULDBLOCK)
                for (SGameRefresh& refresh : m_refreshes)
                    if (refresh.active)
                        refresh.statistics.CountReceiveFailure(received.error);
            return;
        }
        // Read per datagram so ping and timeouts use the moment this datagram was taken, not the
        // start of the batch.
        const SteadyTime now = Now();
        // Every parser sees exactly the bytes that arrived, never the rest of the buffer.
        const Query::ByteSpan datagram(m_receiveBuffer.data(), received.bytes);
        if (const auto game = m_masterScheduler.MatchDatagram(sender, now))
            HandleMasterReply(*game, sender, datagram);
        else if (const auto match = m_statusScheduler.MatchReply(sender, now))
            HandleStatusReply(*match, datagram);
        // Anything else was not asked for and is dropped.
    }
}

void CQueryPump::HandleMasterReply(EGame game, const SServerAddress& sender, Query::ByteSpan datagram)
{
    SRefreshStatistics& statistics = RefreshOf(game).statistics;
    const std::optional<Query::EParseError> error =
        ProtocolOf(game).ParseMasterReply(datagram, m_parsedAddresses);
    if (error)
        statistics.CountBadMasterDatagram(*error);
    // A datagram with a parse error still marks its master readable when it yielded some complete
    // entries.
    if (!error || !m_parsedAddresses.empty())
        m_masterScheduler.NoteReadable(sender);

    // Accept returns how many parsed addresses fit under the master's cap; e.g. 300 parsed with
    // 250 accepted adds 50 to overCap and keeps the first 250.
    const std::uint64_t accepted = m_masterScheduler.Accept(sender, m_parsedAddresses.size());
    statistics.overCap += m_parsedAddresses.size() - accepted;
    for (std::size_t i = 0; i < accepted; ++i)
    {
        const SServerAddress& address = m_parsedAddresses[i];
        // Non-public addresses are counted but never queued.
        if (address.IsPublic())
            m_acceptedAddresses.push_back(address);
        else
            statistics.CountNonPublic(address);
    }
    QueueAddresses(game, m_acceptedAddresses);
    // Both scratch vectors are members reused across replies; clearing them here leaves them empty
    // for the next reply.
    m_parsedAddresses.clear();
    m_acceptedAddresses.clear();
}

void CQueryPump::HandleStatusReply(const SStatusMatch& match, Query::ByteSpan datagram)
{
    SRefreshStatistics& statistics = RefreshOf(match.game).statistics;
    auto reply = ProtocolOf(match.game).ParseStatusReply(datagram);
    if (!reply)
    {
        statistics.CountUnreadable(match.address, reply.Error());
        Post(SServerSilent{match.game, match.address, true, 0});
        return;
    }
    statistics.answered += 1;
    statistics.badPlayerLines += reply->unreadablePlayerLines;
    // Elapsed nanoseconds become whole milliseconds, truncated and capped at the uint32 maximum;
    // e.g. 45,600,000 ns gives 45 ms.
    const auto pingMs = static_cast<std::uint32_t>(
        std::min<std::int64_t>(match.elapsed.count() / 1'000'000, std::numeric_limits<std::uint32_t>::max()));
    Post(SServerAnswered{match.game, match.address, pingMs, std::move(reply.Value()), 0});
}

void CQueryPump::Tick(SteadyTime now)
{
    // FinishIdleGames runs after all scheduling and timeouts, so a game ends only when nothing is
    // left for it; ArmTimer runs last so its deadline reflects every change.
    m_lookups.PollLookups(now, m_masterScheduler);
    TickMasters(now);
    SendDueStatusRequests(now);
    CollectStatusTimeouts(now);
    FinishIdleGames();
    if (m_resultsPosted)
    {
        m_resultsPosted = false;
        // exchange returns the previous flag, so the wake runs only if the owner has taken results
        // since the last wake; TakeResults clears the flag.
        if (!m_wakePending.exchange(true) && m_wake)
            m_wake();
    }
    ArmTimer(now);
}

void CQueryPump::TickMasters(SteadyTime now)
{
    m_masterScheduler.Tick(now, m_dueMasterSends, m_finishedMasters);
    for (const SMasterSend& send : m_dueMasterSends)
    {
        const Query::SGameDefinition& definition = Query::GetGame(send.game);
        const Query::ByteVector request = ProtocolOf(send.game).BuildMasterRequest(definition);
        const SSocketResult sent = m_socket.SendTo(send.address, request);
        if (sent.error != 0)
            LogNetLine(ELogLevel::Warning, fmt::format("{}: cannot ask master {}: {}", definition.displayName,
                                                       send.address.ToString(), ErrnoText(sent.error)));
    }
    for (SMasterFinished& finished : m_finishedMasters)
    {
        // An empty reason marks a master that finished normally; only the others are logged and
        // reported.
        if (finished.reason.empty())
            continue;
        LogNetLine(ELogLevel::Warning,
                   fmt::format("{}: master {} {}", Query::GetGame(finished.game).displayName, finished.host,
                               finished.reason));
        Post(SMasterFailed{finished.game, std::string(finished.host), std::move(finished.reason), 0});
    }
    m_dueMasterSends.clear();
    m_finishedMasters.clear();
}

void CQueryPump::SendDueStatusRequests(SteadyTime now)
{
    m_statusScheduler.TakeDue(now, m_dueStatusJobs);
    for (const SStatusJob& job : m_dueStatusJobs)
    {
        // The prebuilt request for the job's family is sent as is; no per-server packet is built.
        const SSocketResult sent = m_socket.SendTo(job.address, m_statusPackets[FamilyIndex(job.game)]);
        // The request stays in flight and times out like an unanswered one.
        if (sent.error != 0)
            RefreshOf(job.game).statistics.CountSendFailure(job.address, sent.error);
    }
    m_dueStatusJobs.clear();
}

void CQueryPump::CollectStatusTimeouts(SteadyTime now)
{
    m_statusScheduler.CollectTimeouts(now, m_dueStatusJobs);
    for (const SStatusJob& job : m_dueStatusJobs)
    {
        // Each expired job yields SServerSilent with unreadable false.
        RefreshOf(job.game).statistics.CountSilent(job.address);
        Post(SServerSilent{job.game, job.address, false, 0});
    }
    m_dueStatusJobs.clear();
}

void CQueryPump::FinishIdleGames()
{
    // Walks the whole catalogue on each Tick; a game ends when it is active and neither scheduler
    // has work left for it.
    for (const Query::SGameDefinition& definition : Query::GetGames())
    {
        SGameRefresh& refresh = RefreshOf(definition.game);
        if (!refresh.active || m_masterScheduler.HasPending(definition.game) ||
            m_statusScheduler.HasJobs(definition.game))
            continue;
        refresh.active = false;
        // Statistics are logged before SRefreshDone is posted.
        LogStatistics(definition.game);
        Post(SRefreshDone{definition.game, 0});
    }
}

void CQueryPump::ArmTimer(SteadyTime now)
{
    std::optional<SteadyTime> deadline = m_masterScheduler.NextDeadline();
    // The earlier of the two scheduler deadlines wins; either may be absent.
    if (const auto status = m_statusScheduler.NextDeadline(); status && (!deadline || *status < *deadline))
        deadline = status;
    // Lookups are polled, not signalled.
    if (m_lookups.HasPending())
    {
        const SteadyTime poll = now + LookupPollInterval;
        if (!deadline || poll < *deadline)
            deadline = poll;
    }
    // The previous timer is always cancelled, so at most one is armed; the uint64 maximum stands
    // for no timer.
    m_loop.CancelTimer(m_timerId);
    m_timerId = std::numeric_limits<std::uint64_t>::max();
    if (deadline)
        m_timerId = m_loop.AddTimer(*deadline, [this] { Tick(Now()); });
}

void CQueryPump::Post(QueryResult result)
{
    // Every alternative has game and generation fields, so one generic lambda stamps the game's
    // current generation; after a new Refresh resets the game, its results carry the new
    // generation.
    std::visit([this](auto& alternative) { alternative.generation = RefreshOf(alternative.game).generation; },
               result);
    m_results.Push(std::move(result));
    // Only sets a flag; Tick wakes the owner once after all its steps.
    m_resultsPosted = true;
}

void CQueryPump::LogStatistics(EGame game)
{
    const SGameRefresh& refresh = RefreshOf(game);
    // Time since the refresh started, in seconds with a fraction, for the summary line.
    const double seconds =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Now() - refresh.startedAt).count()) /
        1e9;
    for (SStatisticsLine& line :
         FormatStatistics(Query::GetGame(game).displayName, refresh.statistics, seconds))
        LogNetLine(line.level, std::move(line.text));
}

} // namespace Qvl::Net
