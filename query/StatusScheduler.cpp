/*
 * Holds the status jobs of every game in one queue and moves them, paced, into a bounded in-flight
 * list. The caller adds jobs, sends what TakeDue hands out, passes each reply's sender to
 * MatchReply and calls CollectTimeouts to retry or give up; NextDeadline says when to call again.
 * Queue and flight both carry game and address, so HasJobs, IsPending and Cancel scan both.
 */
#include "query/StatusScheduler.h"

#include <algorithm>

namespace Qvl::Net
{

void CStatusScheduler::Add(const SStatusJob& job)
{
    // Duplicates are not checked; IsPending lets a caller test first.
    m_queue.push_back(job);
}

void CStatusScheduler::TakeDue(SteadyTime now, std::vector<SStatusJob>& out)
{
    // After a pause only a short burst may go out at once.
    if (m_nextSend < now - BurstCredit)
        m_nextSend = now - BurstCredit;
    // With m_nextSend clamped to now minus 16 ms and each send adding 2 ms, sends fall at now-16,
    // -14, …, now: nine jobs at once after a pause.
    while (!m_queue.empty() && m_inFlight.size() < InFlightLimit && now >= m_nextSend)
    {
        SStatusJob job = m_queue.front();
        m_queue.pop_front();
        job.attempt += 1;
        m_inFlight.push_back(SInFlightRequest{job.game, job.address, job.attempt, now});
        out.push_back(job);
        m_nextSend += PacingStep;
    }
}

std::optional<SStatusMatch> CStatusScheduler::MatchReply(const Query::SServerAddress& sender, SteadyTime now)
{
    // The list stays in send order, since TakeDue appends and CollectTimeouts compacts in place,
    // so the first hit is the earliest.
    const auto request = std::find_if(m_inFlight.begin(), m_inFlight.end(),
                                      [&sender](const SInFlightRequest& r) { return r.address == sender; });
    if (request == m_inFlight.end())
        return std::nullopt;
    const SStatusMatch match{request->game, request->address, request->attempt, now - request->sentAt};
    m_inFlight.erase(request);
    return match;
}

bool CStatusScheduler::HasJobs(Query::EGame game) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [game](const SStatusJob& j) { return j.game == game; }) ||
           std::any_of(m_inFlight.begin(), m_inFlight.end(),
                       [game](const SInFlightRequest& r) { return r.game == game; });
}

bool CStatusScheduler::IsPending(Query::EGame game, const Query::SServerAddress& address) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const SStatusJob& j) { return j.game == game && j.address == address; }) ||
           std::any_of(m_inFlight.begin(), m_inFlight.end(),
                       [&](const SInFlightRequest& r) { return r.game == game && r.address == address; });
}

std::optional<SteadyTime> CStatusScheduler::NextDeadline() const
{
    std::optional<SteadyTime> deadline;
    // The returned time may already be past, which means TakeDue has work now.
    if (!m_queue.empty() && m_inFlight.size() < InFlightLimit)
        deadline = m_nextSend;
    for (const SInFlightRequest& request : m_inFlight)
    {
        const SteadyTime expiry = request.sentAt + Timeout;
        if (!deadline || expiry < *deadline)
            deadline = expiry;
    }
    return deadline;
}

void CStatusScheduler::CollectTimeouts(SteadyTime now, std::vector<SStatusJob>& out)
{
    std::size_t kept = 0;
    for (const SInFlightRequest& request : m_inFlight)
    {
        // A request exactly one second old counts as timed out. Kept entries slide down in order,
        // and resize drops the rest.
        if (now - request.sentAt < Timeout)
        {
            m_inFlight[kept++] = request;
            continue;
        }
        const SStatusJob job{request.game, request.address, request.attempt};
        // Each retry goes in front of those put back before it.
        if (request.attempt < Attempts)
            m_queue.push_front(job);
        else
            out.push_back(job);
    }
    m_inFlight.resize(kept);
}

void CStatusScheduler::Cancel(Query::EGame game)
{
    // A late reply then matches nothing, unless another game has a request in flight to the same
    // address.
    std::erase_if(m_queue, [game](const SStatusJob& j) { return j.game == game; });
    std::erase_if(m_inFlight, [game](const SInFlightRequest& r) { return r.game == game; });
}

} // namespace Qvl::Net
