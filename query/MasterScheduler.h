#pragma once

#include "query/Catalogue.h"
#include "query/ServerAddress.h"
#include "query/StatusScheduler.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Net
{

enum class EMasterState : std::uint8_t
{
    Resolving = 0, // waiting for the host name lookup
    Asking = 1,    // address known; a request is due or was sent and nothing came yet
    Receiving = 2, // datagrams are arriving; done after a quiet period or at the ceiling
    Failed = 3,    // the lookup failed; reported at the next tick
    Done = 4,      // reported; no longer pending
};

struct SMasterQuery
{
    Query::EGame game = Query::EGame::Kingpin;
    std::uint32_t generation = 0;
    std::string_view host; // points into the catalogue
    std::uint16_t port = 0;
    EMasterState state = EMasterState::Resolving;
    Query::SServerAddress address; // zero until resolved
    SteadyTime deadline;
    SteadyTime ceiling; // the end of the receiving phase, however long the master keeps sending
    std::int32_t sends = 0;
    std::uint64_t accepted = 0;
    // A master that only ever sends datagrams nobody can read has not answered.
    bool readable = false;
    // It was still sending when the ceiling came.
    bool cutOff = false;
    std::string reason; // empty unless the master failed
};

struct SMasterSend
{
    Query::EGame game = Query::EGame::Kingpin;
    Query::SServerAddress address;
};

struct SMasterFinished
{
    Query::EGame game = Query::EGame::Kingpin;
    std::string_view host;
    std::string reason; // empty when the master answered
};

// What a name lookup gave: the IPv4 address in host order, or the resolver's error text.
struct SResolveOutcome
{
    std::optional<std::uint32_t> ip;
    std::string error;
};

// Drives every master of every running refresh: lookup, up to two requests, reception, end.
class CMasterScheduler
{
public:
    static constexpr std::chrono::nanoseconds LookupDeadline = std::chrono::seconds(5);
    static constexpr std::chrono::nanoseconds RequestRepeat = std::chrono::seconds(2);
    static constexpr std::int32_t RequestsPerMaster = 2;
    static constexpr std::chrono::nanoseconds QuietPeriod = std::chrono::milliseconds(1500);
    static constexpr std::uint64_t AddressesPerMaster = 4096;
    // A real master sends its whole list within a second or two; this bounds one that never stops.
    static constexpr std::chrono::nanoseconds ReceivingCeiling = std::chrono::seconds(10);

    // Replaces every query of the game with one per master, in catalogue order.
    void Start(Query::EGame game, std::uint32_t generation, std::span<const Query::SMasterServer> masters,
               SteadyTime now);

    // Dropped unless the master-index-th query of the game has this generation and is still resolving.
    void OnResolved(Query::EGame game, std::uint32_t generation, std::uint64_t masterIndex,
                    const SResolveOutcome& outcome, SteadyTime now);

    void Tick(SteadyTime now, std::vector<SMasterSend>& sends, std::vector<SMasterFinished>& finished);

    // Every asking or receiving query of this address starts or goes on receiving; its quiet period is
    // renewed, but never past its ceiling nor once it has taken its cap. The game of the last one, if any.
    std::optional<Query::EGame> MatchDatagram(const Query::SServerAddress& sender, SteadyTime now);

    // How many of the listed addresses the first matching query may still take (the per-master cap).
    std::uint64_t Accept(const Query::SServerAddress& sender, std::uint64_t listed);

    // Marks the asking or receiving queries of this address as having sent something readable.
    void NoteReadable(const Query::SServerAddress& sender);

    void Cancel(Query::EGame game);
    bool HasPending(Query::EGame game) const;
    std::optional<SteadyTime> NextDeadline() const;

    std::span<const SMasterQuery> Queries() const { return m_queries; }

private:
    std::vector<SMasterQuery> m_queries;
};

} // namespace Qvl::Net
