#pragma once

#include "query/Catalogue.h"
#include "query/ServerAddress.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace Qvl::Net
{

// Every scheduler call takes the current time from its caller, so tests can drive it with any clock.
using SteadyTime = std::chrono::steady_clock::time_point;

struct SStatusJob
{
    Query::EGame game = Query::EGame::Kingpin;
    Query::SServerAddress address;
    std::int32_t attempt = 0; // requests already sent: 0 for a new job, 1 for a retry
};

struct SInFlightRequest
{
    Query::EGame game = Query::EGame::Kingpin;
    Query::SServerAddress address;
    std::int32_t attempt = 0; // 1 for the first request, 2 for the retry
    SteadyTime sentAt;
};

struct SStatusMatch
{
    Query::EGame game = Query::EGame::Kingpin;
    Query::SServerAddress address;
    std::int32_t attempt = 0;
    std::chrono::nanoseconds elapsed{0}; // since the matched request was sent
};

// Paces the status requests of every game through one queue: at most 500 a second with a short burst after a
// pause, at most 256 unanswered at once, one retry after a second of silence.
class CStatusScheduler
{
public:
    static constexpr std::chrono::nanoseconds PacingStep = std::chrono::milliseconds(2);
    static constexpr std::chrono::nanoseconds BurstCredit = std::chrono::milliseconds(16);
    static constexpr std::size_t InFlightLimit = 256;
    static constexpr std::chrono::nanoseconds Timeout = std::chrono::seconds(1);
    static constexpr std::int32_t Attempts = 2;

    void Add(const SStatusJob& job);

    // Moves every job that may go out now into flight and appends it, with its new attempt number, to `out`.
    void TakeDue(SteadyTime now, std::vector<SStatusJob>& out);

    // The earliest request in flight from exactly this address, whatever its game; it leaves the flight.
    std::optional<SStatusMatch> MatchReply(const Query::SServerAddress& sender, SteadyTime now);

    bool HasJobs(Query::EGame game) const;
    bool IsPending(Query::EGame game, const Query::SServerAddress& address) const;

    // When TakeDue or CollectTimeouts next has work; nothing when neither will.
    std::optional<SteadyTime> NextDeadline() const;

    // First requests that timed out are queued again at the front; second ones are appended to `out` for
    // the caller to report as silent.
    void CollectTimeouts(SteadyTime now, std::vector<SStatusJob>& out);

    void Cancel(Query::EGame game);

    std::size_t QueuedCount() const { return m_queue.size(); }
    std::size_t InFlightCount() const { return m_inFlight.size(); }

private:
    std::deque<SStatusJob> m_queue;
    std::vector<SInFlightRequest> m_inFlight;
    SteadyTime m_nextSend{};
};

} // namespace Qvl::Net
