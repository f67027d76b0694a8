/*
 * Drives every master query through its states: Start adds Resolving queries in catalogue order,
 * OnResolved moves them to Asking or Failed, and Tick sends requests and ends the queries whose
 * deadline has passed. MatchDatagram, Accept and NoteReadable update the queries from incoming
 * datagrams, keyed by the sender's address. The caller does all sending and reporting from the
 * vectors Tick fills and asks NextDeadline when to tick again. A query's deadline means the lookup
 * timeout, the next send or the end of the quiet period, depending on its state. Reported queries
 * stay as Done until Cancel or the next Start of their game removes them.
 */
#include "query/MasterScheduler.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace Qvl::Net
{
namespace
{

constexpr std::string_view CutOffReason = "kept sending for more than 10 s and was cut off";
// Keeps the reason text in step with the ceiling it names.
static_assert(CMasterScheduler::ReceivingCeiling == std::chrono::seconds(10), "the reason names the ceiling");

bool IsListening(const SMasterQuery& query)
{
    return query.state == EMasterState::Asking || query.state == EMasterState::Receiving;
}

void Finish(SMasterQuery& query, std::vector<SMasterFinished>& finished)
{
    query.state = EMasterState::Done;
    // The host is a view into the catalogue, not a copy.
    finished.push_back(SMasterFinished{query.game, query.host, query.reason});
}

} // namespace

void CMasterScheduler::Start(Query::EGame game, std::uint32_t generation,
                             std::span<const Query::SMasterServer> masters, SteadyTime now)
{
    // Dropping the game's older queries first means lookups of an earlier generation find nothing
    // to match in OnResolved.
    Cancel(game);
    for (const Query::SMasterServer& master : masters)
    {
        SMasterQuery query;
        query.game = game;
        query.generation = generation;
        query.host = master.host;
        query.port = master.port;
        query.deadline = now + LookupDeadline;
        m_queries.push_back(std::move(query));
    }
}

void CMasterScheduler::OnResolved(Query::EGame game, std::uint32_t generation, std::uint64_t masterIndex,
                                  const SResolveOutcome& outcome, SteadyTime now)
{
    std::uint64_t index = 0;
    for (SMasterQuery& query : m_queries)
    {
        if (query.game != game)
            continue;
        // The index counts only this game's queries; with [Kingpin 0, Quake III 0, Kingpin 1],
        // Kingpin index 1 selects the third entry.
        if (index++ != masterIndex)
            continue;
        // A late result of an older generation, or a second result for a query already past
        // resolving, is dropped.
        if (query.generation != generation || query.state != EMasterState::Resolving)
            return;
        if (outcome.ip)
        {
            query.state = EMasterState::Asking;
            query.address = Query::SServerAddress{*outcome.ip, query.port};
            // A deadline of now makes the next Tick send the first request.
            query.deadline = now;
        }
        else
        {
            query.state = EMasterState::Failed;
            query.reason = fmt::format("cannot be resolved: {}", outcome.error);
        }
        return;
    }
}

void CMasterScheduler::Tick(SteadyTime now, std::vector<SMasterSend>& sends,
                            std::vector<SMasterFinished>& finished)
{
    for (SMasterQuery& query : m_queries)
    {
        switch (query.state)
        {
        case EMasterState::Resolving:
            if (now >= query.deadline)
            {
                query.reason = "could not be resolved in time";
                Finish(query, finished);
            }
            break;
        case EMasterState::Asking:
            if (now < query.deadline)
                break;
            // With two requests the master is asked when resolved (sends 1, due again at +2 s),
            // again at +2 s (sends 2, due at +4 s), and reported as not answering at +4 s if no
            // datagram came.
            if (query.sends < RequestsPerMaster)
            {
                query.sends += 1;
                query.deadline = now + RequestRepeat;
                sends.push_back(SMasterSend{query.game, query.address});
            }
            else
            {
                query.reason = "did not answer";
                Finish(query, finished);
            }
            break;
        case EMasterState::Receiving:
            if (now >= query.deadline)
            {
                // A reason left empty here means the master answered.
                if (query.cutOff)
                    query.reason = CutOffReason;
                else if (!query.readable)
                    query.reason = "sent no readable reply";
                Finish(query, finished);
            }
            break;
        case EMasterState::Failed:
            // The reason was set in OnResolved; the failure is only reported here so it reaches
            // the caller through Tick.
            Finish(query, finished);
            break;
        case EMasterState::Done:
            break;
        }
    }
}

std::optional<Query::EGame> CMasterScheduler::MatchDatagram(const Query::SServerAddress& sender,
                                                            SteadyTime now)
{
    std::optional<Query::EGame> game;
    for (SMasterQuery& query : m_queries)
    {
        // Every query of this address is updated, which matters when two games share a master; the
        // game returned is that of the last match.
        if (!IsListening(query) || query.address != sender)
            continue;
        if (query.state == EMasterState::Asking)
        {
            query.state = EMasterState::Receiving;
            // The ceiling is set once, at the first datagram, and later datagrams cannot move it.
            query.ceiling = now + ReceivingCeiling;
        }
        // Past the cap nothing more is taken, so nothing more is waited for.
        if (query.accepted < AddressesPerMaster)
        {
            const SteadyTime quietEnd = now + QuietPeriod;
            // With the first datagram at t the ceiling is t+10 s; a datagram at t+9 s gives a
            // quiet end of t+10.5 s, so cutOff becomes true and the deadline is t+10 s.
            query.cutOff = quietEnd > query.ceiling;
            query.deadline = std::min(quietEnd, query.ceiling);
        }
        game = query.game;
    }
    return game;
}

std::uint64_t CMasterScheduler::Accept(const Query::SServerAddress& sender, std::uint64_t listed)
{
    const auto query =
        std::find_if(m_queries.begin(), m_queries.end(),
                     [&sender](const SMasterQuery& q) { return IsListening(q) && q.address == sender; });
    if (query == m_queries.end())
        return 0;
    // accepted never exceeds the cap, so the subtraction cannot wrap; with 4000 taken and 200
    // listed, 96 are accepted.
    const std::uint64_t accepted = std::min(listed, AddressesPerMaster - query->accepted);
    query->accepted += accepted;
    return accepted;
}

void CMasterScheduler::NoteReadable(const Query::SServerAddress& sender)
{
    for (SMasterQuery& query : m_queries)
        if (IsListening(query) && query.address == sender)
            query.readable = true;
}

void CMasterScheduler::Cancel(Query::EGame game)
{
    std::erase_if(m_queries, [game](const SMasterQuery& q) { return q.game == game; });
}

bool CMasterScheduler::HasPending(Query::EGame game) const
{
    return std::any_of(m_queries.begin(), m_queries.end(),
                       [game](const SMasterQuery& q)
                       { return q.game == game && q.state != EMasterState::Done; });
}

std::optional<SteadyTime> CMasterScheduler::NextDeadline() const
{
    std::optional<SteadyTime> deadline;
    for (const SMasterQuery& query : m_queries)
    {
        // Only resolving, asking and receiving queries have a running timer.
        if (query.state != EMasterState::Resolving && !IsListening(query))
            continue;
        if (!deadline || query.deadline < *deadline)
            deadline = query.deadline;
    }
    return deadline;
}

} // namespace Qvl::Net
