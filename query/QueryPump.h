#pragma once

#include "core/EventLoop.h"
#include "core/NoCopy.h"
#include "query/Catalogue.h"
#include "query/MasterLookups.h"
#include "query/MasterScheduler.h"
#include "query/Packet.h"
#include "query/QueryResult.h"
#include "query/RefreshStatistics.h"
#include "query/ResultQueue.h"
#include "query/ServerAddress.h"
#include "query/StatusScheduler.h"
#include "query/UdpSocket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_set>
#include <vector>

namespace Qvl::Net
{

// The state of one game's refresh on the engine's thread.
struct SGameRefresh
{
    bool active = false;
    std::uint32_t generation = 0; // stamped on every result of the game
    SteadyTime startedAt;
    std::unordered_set<std::uint64_t> known; // ServerKey of every address listed in this refresh
    SRefreshStatistics statistics;
};

// The query engine: a thread of its own ("QuorvelNet") with one UDP socket, the master lookups, both
// schedulers and one refresh state per game. The owner's thread only posts requests and takes results.
class alignas(64) CQueryPump : private Prx::SNoCopyNoMove
{
public:
    static constexpr std::size_t ReceiveBufferBytes = 65536;
    static constexpr int DatagramsPerEvent = 256;
    static constexpr std::chrono::nanoseconds LookupPollInterval = std::chrono::milliseconds(20);

    CQueryPump();
    // Shuts down first when the owner did not, so the thread never runs on freed members.
    ~CQueryPump();

    // Owner's thread. Opens the socket and starts the thread; on failure the owner calls Shutdown.
    bool Initialize(std::function<void()> wake);
    void Refresh(Query::EGame game, std::vector<Query::SServerAddress> known, std::uint32_t generation);
    void RefreshServer(Query::EGame game, const Query::SServerAddress& address, std::uint32_t generation);
    void Cancel(Query::EGame game);
    // Appends every result posted so far, in posting order; `out` is not cleared.
    void TakeResults(std::vector<QueryResult>& out);
    // Stops and joins the thread, cancels the lookups and closes the socket. A second call does nothing.
    void Shutdown();
    // The loop thread ended on a failed wait: nothing more will be posted, no refresh will end.
    bool HasFailed() const;

private:
    // Loop thread only.
    void DoRefresh(Query::EGame game, std::vector<Query::SServerAddress>& known, std::uint32_t generation,
                   SteadyTime now);
    void DoRefreshServer(Query::EGame game, const Query::SServerAddress& address, std::uint32_t generation,
                         SteadyTime now);
    void DoCancel(Query::EGame game);
    void ResetRefresh(Query::EGame game, std::uint32_t generation, SteadyTime now);
    void QueueAddresses(Query::EGame game, std::span<const Query::SServerAddress> addresses);
    void Receive();
    void HandleMasterReply(Query::EGame game, const Query::SServerAddress& sender, Query::ByteSpan datagram);
    void HandleStatusReply(const SStatusMatch& match, Query::ByteSpan datagram);
    void Tick(SteadyTime now);
    void TickMasters(SteadyTime now);
    void SendDueStatusRequests(SteadyTime now);
    void CollectStatusTimeouts(SteadyTime now);
    void FinishIdleGames();
    void ArmTimer(SteadyTime now);
    void Post(QueryResult result);
    void LogStatistics(Query::EGame game);
    SGameRefresh& RefreshOf(Query::EGame game) { return m_refreshes[static_cast<std::size_t>(game)]; }

    std::atomic<bool> m_wakePending{false};
    bool m_resultsPosted = false;
    std::function<void()> m_wake;
    Prx::Threading::CEventLoop m_loop;
    std::uint64_t m_timerId = std::numeric_limits<std::uint64_t>::max();
    CUdpSocket m_socket;
    CResultQueue m_results;
    CMasterLookups m_lookups;
    CStatusScheduler m_statusScheduler;
    CMasterScheduler m_masterScheduler;
    std::array<SGameRefresh, Query::GameCount> m_refreshes;
    std::array<Query::ByteVector, 2> m_statusPackets;
    Query::ByteVector m_receiveBuffer;
    std::vector<SMasterSend> m_dueMasterSends;
    std::vector<SMasterFinished> m_finishedMasters;
    std::vector<SStatusJob> m_dueStatusJobs;
    std::vector<Query::SServerAddress> m_parsedAddresses;
    std::vector<Query::SServerAddress> m_acceptedAddresses;
};

} // namespace Qvl::Net
