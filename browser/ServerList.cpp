/*
 * Keeps the browser's server records in a vector, with a hash index from address key to position,
 * and folds query results into them. BeginRefresh marks every non-favourite record stale and
 * records the new generation. Apply drops results of another game or an older generation. It then
 * adds listed addresses, counts master failures, fills records from answers and marks silent ones.
 * When the full refresh ends, it removes records still stale unless every master failed. m_index
 * must always map each record's key to its current position: Remove moves the last record into the
 * gap, and FinishRefresh rebuilds the index after erasing. m_activeGeneration is 0 while no full
 * refresh is running.
 */
#include "browser/ServerList.h"

#include "browser/CountryLookup.h"
#include "browser/CountryTable.h"
#include "query/GameText.h"
#include "query/Summary.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

namespace Qvl::Browser
{

namespace
{

struct SResultTag
{
    Query::EGame game;
    std::uint32_t generation;
};

// Every result alternative must have game and generation members, or the visit does not compile.
SResultTag TagOf(const Net::QueryResult& result)
{
    return std::visit(
        [](const auto& alternative) {
            return SResultTag{alternative.game, alternative.generation};
        },
        result);
}

// Fields are joined with newlines, so a search term without a newline cannot match across two
// fields.
void BuildSearchText(SServer& server)
{
    std::string& text = server.searchText;
    text.clear();
    const auto append = [&text](std::string_view piece)
    {
        text += '\n';
        text += piece;
    };
    // The address comes first and has no leading newline.
    text += server.address.ToString();
    append(server.name.text);
    append(server.map);
    append(server.mod);
    append(server.mode);
    if (server.country != Geo::NoCountry)
    {
        const Geo::SCountry country = Geo::GetCountry(server.country);
        append(country.code);
        append(country.name);
    }
    for (const Query::SColouredText& playerName : server.playerNames)
    {
        append(playerName.text);
    }
}

} // namespace

// Raising m_minGeneration makes Apply ignore results of earlier generations from now on.
// Favourites are never marked stale, so FinishRefresh never removes them.
void CServerList::BeginRefresh(std::uint32_t generation)
{
    m_minGeneration = generation;
    m_activeGeneration = generation;
    // Master failures are counted afresh for each full refresh.
    m_mastersFailed = 0;
    for (SServer& server : m_servers)
    {
        server.stale = !server.favourite;
    }
}

EApplyOutcome CServerList::Apply(const Query::SGameDefinition& game, Net::QueryResult&& result)
{
    const SResultTag tag = TagOf(result);
    // For example, with m_minGeneration 5, a result of generation 4 returns Nothing and changes no
    // record.
    if (tag.game != game.game || tag.generation < m_minGeneration)
    {
        return EApplyOutcome::Nothing;
    }

    if (auto* listed = std::get_if<Net::SServersListed>(&result))
    {
        for (const Query::SServerAddress& address : listed->servers)
        {
            // A listed address either clears the stale mark of its record or gets a new Waiting
            // record.
            FindOrAdd(address);
        }
    }
    else if (std::holds_alternative<Net::SMasterFailed>(result))
    {
        // Failures of a single server's refresh say nothing about the masters of the full one.
        if (m_activeGeneration != 0 && tag.generation == m_activeGeneration)
        {
            ++m_mastersFailed;
        }
    }
    else if (auto* answer = std::get_if<Net::SServerAnswered>(&result))
    {
        ApplyStatus(game, std::move(*answer));
    }
    else if (auto* silence = std::get_if<Net::SServerSilent>(&result))
    {
        ApplySilent(*silence);
    }
    else if (std::holds_alternative<Net::SRefreshDone>(result))
    {
        // With no full refresh running, the end reported can only be that of a single server's
        // refresh.
        if (m_activeGeneration == 0)
        {
            return EApplyOutcome::RefreshEnded;
        }
        if (tag.generation != m_activeGeneration)
        {
            // A newer refresh of one server ended; the full refresh is still running.
            return EApplyOutcome::Nothing;
        }
        FinishRefresh(game);
        return EApplyOutcome::FullRefreshEnded;
    }
    // Listings, answers and silence change records yet still return Nothing; only the end of a
    // refresh is reported.
    return EApplyOutcome::Nothing;
}

void CServerList::ApplyStatus(const Query::SGameDefinition& game, Net::SServerAnswered&& answer)
{
    // The summary reads answer.status before its info and players are moved out below, so this
    // must stay first.
    Query::SServerSummary summary = Query::SummarizeStatus(game, answer.status);

    if (summary.modMarker)
    {
        // Another game's server on this game's masters: only a favourite stays, marked.
        SServer* const server = Find(answer.address);
        // A kept favourite changes only its state and stale mark; its texts and numbers from
        // earlier answers remain.
        if (server != nullptr && server->favourite)
        {
            server->state = EServerState::BadReply;
            server->stale = false;
        }
        else
        {
            // Does nothing when the address has no record.
            Remove(answer.address);
        }
        return;
    }

    // An answer from an address that was never listed still creates a record.
    SServer& server = FindOrAdd(answer.address);
    server.state = EServerState::Answered;
    server.ping = answer.pingMs;
    server.name = std::move(summary.name);
    server.map = std::move(summary.map);
    server.mod = std::move(summary.mod);
    server.mode = std::move(summary.gameType);
    server.players = summary.players;
    server.maxPlayers = summary.maxClients;
    server.password = summary.password;
    server.modMarker = summary.modMarker;
    // The rules and player list are moved out of the answer, which is not read again.
    server.rules = std::move(answer.status.info);
    server.playerList = std::move(answer.status.players);
    server.unreadablePlayerLines = answer.status.unreadablePlayerLines;

    // Rebuilt from scratch so that playerNames stays one entry per entry of playerList.
    server.playerNames.clear();
    server.playerNames.reserve(server.playerList.size());
    for (const Query::SStatusPlayer& player : server.playerList)
    {
        server.playerNames.push_back(Query::DecodeGameText(game.colourStyle, player.name));
    }
    // Runs last, because it reads the fields set above.
    BuildSearchText(server);
}

// Ignores unknown addresses and leaves the stale mark as it is, so a silent server that was not
// listed is still removed when the full refresh ends.
void CServerList::ApplySilent(const Net::SServerSilent& silence)
{
    if (SServer* const server = Find(silence.address))
    {
        server->state = silence.unreadable ? EServerState::BadReply : EServerState::NoAnswer;
    }
}

void CServerList::FinishRefresh(const Query::SGameDefinition& game)
{
    // Stale records are erased if at least one master did not fail: with 3 masters and 2 failures
    // they go, and with 3 failures they all stay.
    if (m_mastersFailed < game.masters.size())
    {
        std::erase_if(m_servers, [](const SServer& server) { return server.stale; });
        // Erasing shifts the positions of later records, so every index entry must be rebuilt.
        RebuildIndex();
    }
    else
    {
        // With every master silent there is nothing to tell dead servers from, so all stay.
        for (SServer& server : m_servers)
        {
            server.stale = false;
        }
    }
    m_activeGeneration = 0;
}

SServer& CServerList::FindOrAdd(const Query::SServerAddress& address)
{
    // The index entry stores m_servers.size() before the record is appended, so it names the
    // position the new record takes.
    const auto [entry, added] = m_index.try_emplace(Query::ServerKey(address), m_servers.size());
    if (!added)
    {
        SServer& server = m_servers[entry->second];
        server.stale = false;
        return server;
    }

    // The returned reference is valid only until m_servers next grows or shrinks.
    SServer& server = m_servers.emplace_back();
    server.address = address;
    // An address below every range (-1) is stored as NoCountry.
    server.country = static_cast<std::uint8_t>(Geo::LookupCountry(address.ip) & 0xFF);
    return server;
}

SServer* CServerList::Find(const Query::SServerAddress& address)
{
    const auto entry = m_index.find(Query::ServerKey(address));
    // The pointer is valid only until m_servers next changes size.
    return entry == m_index.end() ? nullptr : &m_servers[entry->second];
}

const SServer* CServerList::Find(const Query::SServerAddress& address) const
{
    const auto entry = m_index.find(Query::ServerKey(address));
    return entry == m_index.end() ? nullptr : &m_servers[entry->second];
}

void CServerList::Remove(const Query::SServerAddress& address)
{
    const auto entry = m_index.find(Query::ServerKey(address));
    if (entry == m_index.end())
    {
        return;
    }
    const std::size_t position = entry->second;
    m_index.erase(entry);
    // Swap and pop: the record order is not kept, which BuildRows does not need since it sorts.
    const std::size_t last = m_servers.size() - 1;
    if (position != last)
    {
        m_servers[position] = std::move(m_servers[last]);
        // The moved record's index entry is pointed at its new position; without this it would
        // still name the old last slot.
        m_index[Query::ServerKey(m_servers[position].address)] = position;
    }
    m_servers.pop_back();
}

void CServerList::SetFavourite(const Query::SServerAddress& address, bool favourite)
{
    if (favourite)
    {
        // Marking a favourite creates a Waiting record if the address is unknown.
        FindOrAdd(address).favourite = true;
    }
    else if (SServer* const server = Find(address))
    {
        // The record stays until a full refresh neither lists it nor hears from it.
        server->favourite = false;
    }
}

void CServerList::RebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_servers.size());
    for (std::size_t position = 0; position < m_servers.size(); ++position)
    {
        // If two records ever shared a key, try_emplace would keep the position of the first.
        m_index.try_emplace(Query::ServerKey(m_servers[position].address), position);
    }
}

std::size_t CServerList::CountAnswered() const
{
    // A linear count over every record on each call.
    return static_cast<std::size_t>(std::count_if(m_servers.begin(), m_servers.end(),
                                                  [](const SServer& server)
                                                  { return server.state == EServerState::Answered; }));
}

} // namespace Qvl::Browser
