/*
 * Builds three things from the browser's server records: the visible row positions, the mod list
 * and the country list. BuildRows keeps every favourite and every server that passes the filter,
 * then sorts the positions with CompareRows. CompareRows ranks by answered state, then by the
 * chosen column in the chosen direction, then by players for the two flag columns, and finally by
 * address key. Text columns compare with ASCII case folded, while numbers and flags use only
 * operator less-than. The two list builders drop repeated values of answered servers and sort what
 * remains case-insensitively by text.
 */
#include "browser/Rows.h"

#include "browser/CountryTable.h"
#include "browser/TextCompare.h"
#include "query/ServerAddress.h"

#include <algorithm>
#include <array>

namespace Qvl::Browser
{

namespace
{

using Config::ESortColumn;

// Gives -1, 0 or 1 using only operator less-than, so false sorts before true and 3 players before
// 7.
template <class T>
std::int8_t CompareValues(const T& a, const T& b)
{
    if (a < b)
    {
        return -1;
    }
    return b < a ? std::int8_t{1} : std::int8_t{0};
}

// A record without a country compares as larger than one with a country. After CompareRows flips
// the sign, such records come last when ascending and first when descending. Two known countries
// compare by English name, not by code or index.
std::int8_t CompareCountries(std::uint8_t a, std::uint8_t b)
{
    const bool hasA = a != Geo::NoCountry;
    const bool hasB = b != Geo::NoCountry;
    if (hasA != hasB)
    {
        return hasA ? std::int8_t{-1} : std::int8_t{1};
    }
    // Two records without a country, or with the same index, are equal, and the name lookup is
    // skipped.
    if (!hasA || a == b)
    {
        return 0;
    }
    return CompareNoCase(Geo::GetCountry(a).name, Geo::GetCountry(b).name);
}

std::int8_t CompareColumn(const SServer& a, const SServer& b, ESortColumn column)
{
    switch (column)
    {
    case ESortColumn::Name:
        return CompareNoCase(a.name.text, b.name.text);
    case ESortColumn::Map:
        return CompareNoCase(a.map, b.map);
    case ESortColumn::Mod:
        return CompareNoCase(a.mod, b.mod);
    case ESortColumn::Mode:
        return CompareNoCase(a.mode, b.mode);
    case ESortColumn::Players:
        return CompareValues(a.players, b.players);
    case ESortColumn::Ping:
        return CompareValues(a.ping, b.ping);
    case ESortColumn::Favourite:
        return CompareValues(a.favourite, b.favourite);
    case ESortColumn::Password:
        return CompareValues(a.password, b.password);
    case ESortColumn::Country:
        return CompareCountries(a.country, b.country);
    }
    // Reached only for a value outside the enum. It reports equal and leaves the order to the
    // later tie-breaks.
    return 0;
}

// Only answered servers whose search text contains the search term can pass. The country argument
// is the filter code's table index, found once by BuildRows.
bool PassesFilter(const SServer& server, const Config::SServerFilter& filter, const CNoCaseFinder& search,
                  std::int32_t country)
{
    if (server.state != EServerState::Answered || !search.IsIn(server.searchText))
    {
        return false;
    }
    if (!filter.showEmpty && server.players == 0)
    {
        return false;
    }
    // A maxPlayers of 0 is treated as unknown capacity, so such a server never counts as full. A
    // server with 16 of 16 players is hidden unless showFull is set.
    if (server.maxPlayers > 0 && server.players >= server.maxPlayers && !filter.showFull)
    {
        return false;
    }
    // Equal to the limit still passes; only a larger ping is dropped.
    if (filter.maxPing != Config::NoPingLimit && server.ping > filter.maxPing)
    {
        return false;
    }
    // The mod filter must match the whole mod text with ASCII case folded, not just part of it.
    if (!filter.mod.empty() && !EqualsNoCase(server.mod, filter.mod))
    {
        return false;
    }
    // Codes are unique, so comparing indexes is comparing codes byte for byte; an unknown code matches none.
    return filter.country.empty() || (country >= 0 && server.country == country);
}

} // namespace

bool CompareRows(const SServer& a, const SServer& b, const Config::SSortOrder& order)
{
    // Answered servers lead in both directions, in every column but the favourite one.
    const bool answeredA = a.state == EServerState::Answered;
    const bool answeredB = b.state == EServerState::Answered;
    std::int8_t answered = 0;
    if (answeredA != answeredB)
    {
        answered = answeredA ? std::int8_t{-1} : std::int8_t{1};
    }
    // In the favourite column the answered state is not the leading key but the tie-break inside
    // each group.
    const bool favouriteColumn = order.column == ESortColumn::Favourite;
    if (!favouriteColumn && answered != 0)
    {
        return answered < 0;
    }

    // Negating swaps -1 and 1 and leaves 0, so equal values stay equal in both directions.
    std::int8_t column = CompareColumn(a, b, order.column);
    if (!order.ascending)
    {
        column = static_cast<std::int8_t>(-column);
    }
    // There the favourites and the others form two groups in the chosen direction, answered first in each.
    const std::int8_t primary = column != 0 || !favouriteColumn ? column : answered;
    if (primary != 0)
    {
        // For example, in the favourite column ascending, two favourites give 0 for the column,
        // and an answered a against an unanswered b gives -1, so a comes first.
        return primary < 0;
    }

    // Within the two flag columns more players come first, whatever the direction.
    if ((favouriteColumn || order.column == ESortColumn::Password) && a.players != b.players)
    {
        // Compared directly, outside the direction flip, so 20 players come before 5 whether
        // ascending or descending.
        return a.players > b.players;
    }
    // The address key decides last, which makes the result independent of the input order even
    // though std::sort is not stable.
    return Query::ServerKey(a.address) < Query::ServerKey(b.address);
}

void BuildRows(std::span<const SServer> servers, const Config::SServerFilter& filter,
               const Config::SSortOrder& order, std::vector<std::uint32_t>& rows)
{
    rows.clear();
    // The search finder is built once and reused for every server.
    const CNoCaseFinder search(filter.search);
    // FindCountry runs once per build rather than once per server. When the filter has no country,
    // PassesFilter tests the empty text before it looks at this value.
    const std::int32_t country = filter.country.empty() ? -1 : Geo::FindCountry(filter.country);
    for (std::size_t i = 0; i < servers.size(); ++i)
    {
        const SServer& server = servers[i];
        // A favourite skips every test, including the answered state and the search text.
        if (server.favourite || PassesFilter(server, filter, search, country))
        {
            // The positions index into servers and are valid only while that span is unchanged.
            rows.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // The span is captured by value, which copies only its pointer and size.
    std::sort(rows.begin(), rows.end(),
              [servers, &order](std::uint32_t a, std::uint32_t b)
              { return CompareRows(servers[a], servers[b], order); });
}

void BuildModList(std::span<const SServer> servers, std::vector<std::string>& mods)
{
    // Most servers share a handful of mods: while few are collected, exact repeats are skipped at once, so
    // the sort sees a handful of texts. Repeats that slip through are merged by the sort and unique below.
    constexpr std::size_t ScanLimit = 32;
    mods.clear();
    for (const SServer& server : servers)
    {
        // Skips unanswered servers and servers with an empty mod.
        if (server.state != EServerState::Answered || server.mod.empty())
        {
            continue;
        }
        // Scans only while at most 32 mods are held, so the list can reach 33 before every further
        // mod is appended unchecked.
        if (mods.size() <= ScanLimit && std::find(mods.begin(), mods.end(), server.mod) != mods.end())
        {
            continue;
        }
        mods.push_back(server.mod);
    }
    // Case-insensitive order first and bytewise order for ties, so "FOO", "Foo" and "foo" sort in
    // that order, because 'O' is below 'o'.
    std::sort(mods.begin(), mods.end(),
              [](const std::string& a, const std::string& b)
              {
                  const std::int8_t order = CompareNoCase(a, b);
                  return order != 0 ? order < 0 : a < b;
              });
    // std::unique keeps the first of each run that is equal with case folded, which here is the
    // bytewise smallest, "FOO".
    const auto last =
        std::unique(mods.begin(), mods.end(),
                    [](const std::string& a, const std::string& b) { return EqualsNoCase(a, b); });
    mods.erase(last, mods.end());
}

void BuildCountryList(std::span<const SServer> servers, std::vector<std::uint8_t>& countries)
{
    countries.clear();
    // One flag per possible byte value, so any index, even one past the table, is deduplicated in
    // constant time.
    std::array<bool, 256> seen{};
    for (const SServer& server : servers)
    {
        // NoCountry is never listed, and each index is added only the first time it is seen.
        if (server.state == EServerState::Answered && server.country != Geo::NoCountry &&
            !seen[server.country])
        {
            seen[server.country] = true;
            countries.push_back(server.country);
        }
    }
    // Names in the table are distinct; the index only orders indexes past it, whose names are all empty.
    std::sort(countries.begin(), countries.end(),
              [](std::uint8_t a, std::uint8_t b)
              {
                  const std::int8_t order = CompareNoCase(Geo::GetCountry(a).name, Geo::GetCountry(b).name);
                  return order != 0 ? order < 0 : a < b;
              });
}

} // namespace Qvl::Browser
