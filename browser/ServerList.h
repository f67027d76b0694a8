#pragma once

#include "browser/Server.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"
#include "query/ServerAddress.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace Qvl::Browser
{

// What applying one result did to the list's refreshes.
enum class EApplyOutcome : std::uint8_t
{
    Nothing = 0,          // no refresh ended, or the result was ignored
    FullRefreshEnded = 1, // the full refresh in progress ended
    RefreshEnded = 2,     // a refresh ended while no full refresh is in progress (a single server's)
};

// The servers of one game, fed with the query engine's results. Single-threaded.
//
// Records are named by address; positions change with every removal and at the end of a full refresh,
// so nothing outside keeps a position or a reference across a change of the list.
class CServerList
{
public:
    // Starts a full refresh with the generation its query request returned.
    void BeginRefresh(std::uint32_t generation);

    // Applies one result, moving out of it. The end of a single server's refresh while a full refresh
    // still runs ends nothing and reports Nothing, so an owner that tracks "a refresh is running" clears
    // its flag on any other outcome than Nothing.
    EApplyOutcome Apply(const Query::SGameDefinition& game, Net::QueryResult&& result);
    void ApplyStatus(const Query::SGameDefinition& game, Net::SServerAnswered&& answer);
    void ApplySilent(const Net::SServerSilent& silence);

    // The accepted end of the full refresh in progress: drops what it neither listed nor heard from,
    // unless every master of the game failed.
    void FinishRefresh(const Query::SGameDefinition& game);

    // The reference is valid until the next change of the list.
    SServer& FindOrAdd(const Query::SServerAddress& address);
    SServer* Find(const Query::SServerAddress& address);
    const SServer* Find(const Query::SServerAddress& address) const;
    // Fills the hole with the last record, so the order of the others is not kept.
    void Remove(const Query::SServerAddress& address);
    void SetFavourite(const Query::SServerAddress& address, bool favourite);
    void RebuildIndex();

    // Valid until the next change of the list.
    std::span<const SServer> Servers() const { return m_servers; }
    std::size_t CountAnswered() const;
    // Master failures of the latest full refresh; kept after it ends.
    std::uint32_t MastersFailed() const { return m_mastersFailed; }

private:
    std::vector<SServer> m_servers;                         // in order of arrival, changed only by removals
    std::unordered_map<std::uint64_t, std::size_t> m_index; // ServerKey to position
    std::uint32_t m_minGeneration = 0;                      // results of older generations are ignored
    std::uint32_t m_activeGeneration = 0;                   // the full refresh in progress; 0 = none
    std::uint32_t m_mastersFailed = 0;
};

} // namespace Qvl::Browser
