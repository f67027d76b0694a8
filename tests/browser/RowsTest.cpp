/*
 * Tests for BuildRows, BuildModList and BuildCountryList, which turn a vector of server records
 * into filtered and sorted row indices, a list of distinct mods and a list of distinct countries.
 * Each builder writes into a vector the caller passes in and first discards what it held. The
 * tests make records with Answered and read rows back as names, or as server keys where equal
 * names would hide the order. They cover which states are shown, how each filter field matches,
 * each sort column in both directions, and ties that fall back to the server key so the result
 * does not depend on input order.
 */
#include "browser/Rows.h"

#include "browser/CountryTable.h"
#include "query/ServerAddress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace Qvl::Browser;
using Qvl::Config::ESortColumn;
using Qvl::Config::SServerFilter;
using Qvl::Config::SSortOrder;
using Qvl::Query::SServerAddress;

namespace
{

// Looks a code up in the country table; an unknown code fails the current test at once.
std::uint8_t Country(std::string_view code)
{
    const std::int32_t index = Qvl::Geo::FindCountry(code);
    EXPECT_GE(index, 0) << code;
    return static_cast<std::uint8_t>(index);
}

// An answered record at 10.0.0.id, port 27960, with room for 16 players; its search text holds
// only the address and name, so a test that searches other fields appends them itself.
SServer Answered(std::uint32_t id, std::string name)
{
    SServer server;
    server.address = {0x0A000000u + id, 27960};
    server.state = EServerState::Answered;
    server.name.text = std::move(name);
    server.maxPlayers = 16;
    server.searchText = server.address.ToString() + "\n" + server.name.text;
    return server;
}

// The servers of the rows, by their names.
std::vector<std::string> Names(const std::vector<SServer>& servers, const std::vector<std::uint32_t>& rows)
{
    std::vector<std::string> names;
    for (const std::uint32_t row : rows)
        names.push_back(servers[row].name.text);
    return names;
}

// Sorts by name in ascending order, so each expected list reads alphabetically.
std::vector<std::string> Filtered(const std::vector<SServer>& servers, const SServerFilter& filter)
{
    std::vector<std::uint32_t> rows{99}; // the builder clears what was there
    BuildRows(servers, filter, SSortOrder{ESortColumn::Name, true}, rows);
    return Names(servers, rows);
}

TEST(Rows, EmptyListGivesNothing)
{
    // The outputs start filled to show that each builder clears them even when there are no
    // servers.
    std::vector<std::uint32_t> rows{1};
    std::vector<std::string> mods{"x"};
    std::vector<std::uint8_t> countries{1};
    BuildRows({}, {}, {}, rows);
    BuildModList({}, mods);
    BuildCountryList({}, countries);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(mods.empty());
    EXPECT_TRUE(countries.empty());
}

TEST(Rows, FilterTable)
{
    std::vector<SServer> servers;
    SServer& empty = servers.emplace_back(Answered(1, "empty"));
    empty.ping = 100;
    empty.country = Country("DE");
    SServer& full = servers.emplace_back(Answered(2, "full"));
    full.players = 16;
    full.ping = 101;
    SServer& overfull = servers.emplace_back(Answered(3, "overfull"));
    overfull.players = 17;
    overfull.mod = "CPMA";
    SServer& unlimited = servers.emplace_back(Answered(4, "unlimited"));
    unlimited.players = 40;
    unlimited.maxPlayers = 0;
    unlimited.mode = "Capture the Flag";
    unlimited.searchText += "\n\nCapture the Flag";
    unlimited.ping = 4294967295u;
    // The silent record never shows in any case below, while the waiting favourite shows under
    // every filter, including ones it does not match.
    SServer& silent = servers.emplace_back(Answered(5, "silent"));
    silent.state = EServerState::NoAnswer;
    silent.players = 3;
    SServer& favourite = servers.emplace_back(Answered(6, "waiting favourite"));
    favourite.state = EServerState::Waiting;
    favourite.favourite = true;
    favourite.ping = 999;
    favourite.mod = "other";

    struct SCase
    {
        const char* what;
        SServerFilter filter;
        std::vector<std::string> shown;
    };
    const auto with = [](auto change)
    {
        SServerFilter filter;
        change(filter);
        return filter;
    };
    const std::string fav = "waiting favourite";
    // maxPing 100 keeps empty (ping 100) and overfull, whose ping is left at its default, and
    // drops full (101) and unlimited (4294967295). Full servers include overfull at 17 of 16, but
    // a maxPlayers of 0 is never full. The search matches searchText without regard to case, but
    // not initials, and the country filter compares the exact code, so "de" matches nothing.
    const SCase cases[] = {
        {"no filter", {}, {"empty", "full", "overfull", "unlimited", fav}},
        {"no empty servers",
         with([](SServerFilter& f) { f.showEmpty = false; }),
         {"full", "overfull", "unlimited", fav}},
        {"no full servers; no limit is never full",
         with([](SServerFilter& f) { f.showFull = false; }),
         {"empty", "unlimited", fav}},
        {"ping limit is inclusive",
         with([](SServerFilter& f) { f.maxPing = 100; }),
         {"empty", "overfull", fav}},
        {"search in capitals", with([](SServerFilter& f) { f.search = "FLAG"; }), {"unlimited", fav}},
        {"search for initials", with([](SServerFilter& f) { f.search = "ctf"; }), {fav}},
        {"mod without case", with([](SServerFilter& f) { f.mod = "cpma"; }), {"overfull", fav}},
        {"country code", with([](SServerFilter& f) { f.country = "DE"; }), {"empty", fav}},
        {"country code in small letters", with([](SServerFilter& f) { f.country = "de"; }), {fav}},
        {"unknown country code", with([](SServerFilter& f) { f.country = "XX"; }), {fav}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Filtered(servers, test.filter), test.shown);
    }
}

// Three answered servers with mixed-case text and one waiting favourite, set up so that each sort
// column gives a different order.
class RowOrder : public testing::Test
{
protected:
    RowOrder()
    {
        SServer& a = servers.emplace_back(Answered(1, "alpha"));
        a.map = "q3dm17";
        a.mod = "osp";
        a.mode = "FFA";
        a.players = 5;
        a.ping = 20;
        a.favourite = true;
        a.country = Country("DE");
        SServer& b = servers.emplace_back(Answered(2, "Bravo"));
        b.map = "q3dm6";
        b.mod = "CPMA";
        b.mode = "Team DM";
        b.ping = 150;
        b.password = true;
        SServer& c = servers.emplace_back(Answered(3, "charlie"));
        c.map = "Q3CTF4";
        c.mod = "baseq3";
        c.mode = "CTF";
        c.players = 12;
        c.ping = 80;
        c.password = true;
        c.country = Country("FR");
        // A favourite that never answered: first by every value but its state.
        SServer& f = servers.emplace_back(Answered(0, "aaa"));
        f.state = EServerState::Waiting;
        f.favourite = true;
        f.map = f.mod = f.mode = "a";
    }

    // Sorts without a filter, so every record that can be shown is, and returns the names in row
    // order.
    std::vector<std::string> Sorted(ESortColumn column, bool ascending) const
    {
        std::vector<std::uint32_t> rows;
        BuildRows(servers, {}, SSortOrder{column, ascending}, rows);
        return Names(servers, rows);
    }

    std::vector<SServer> servers;
};

TEST_F(RowOrder, EveryColumnBothWaysWithUnansweredFavouriteLast)
{
    struct SCase
    {
        ESortColumn column;
        std::vector<std::string> ascending;
        std::vector<std::string> descending;
    };
    // Text columns compare without case, character by character: Q3CTF4 comes before q3dm17, and
    // q3dm17 before q3dm6. Players ascending gives Bravo 0, alpha 5, charlie 12. Outside the
    // Favourite column the unanswered record is last both ways. In the Password column, charlie
    // (12 players) stays ahead of Bravo (0) in both directions, because the players order inside a
    // group does not flip. A missing country sorts after every named one when ascending and first
    // when descending.
    const SCase cases[] = {
        {ESortColumn::Name, {"alpha", "Bravo", "charlie", "aaa"}, {"charlie", "Bravo", "alpha", "aaa"}},
        {ESortColumn::Map, {"charlie", "alpha", "Bravo", "aaa"}, {"Bravo", "alpha", "charlie", "aaa"}},
        {ESortColumn::Mod, {"charlie", "Bravo", "alpha", "aaa"}, {"alpha", "Bravo", "charlie", "aaa"}},
        {ESortColumn::Mode, {"charlie", "alpha", "Bravo", "aaa"}, {"Bravo", "alpha", "charlie", "aaa"}},
        {ESortColumn::Players, {"Bravo", "alpha", "charlie", "aaa"}, {"charlie", "alpha", "Bravo", "aaa"}},
        {ESortColumn::Ping, {"alpha", "charlie", "Bravo", "aaa"}, {"Bravo", "charlie", "alpha", "aaa"}},
        // Two groups in the chosen direction; answered first, then more players, within each.
        {ESortColumn::Favourite, {"charlie", "Bravo", "alpha", "aaa"}, {"alpha", "aaa", "charlie", "Bravo"}},
        {ESortColumn::Password, {"alpha", "charlie", "Bravo", "aaa"}, {"charlie", "Bravo", "alpha", "aaa"}},
        // By name: France, Germany, then the server without a country.
        {ESortColumn::Country, {"charlie", "alpha", "Bravo", "aaa"}, {"Bravo", "alpha", "charlie", "aaa"}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(Qvl::Config::SortColumnNames[static_cast<std::size_t>(test.column)]);
        EXPECT_EQ(Sorted(test.column, true), test.ascending);
        EXPECT_EQ(Sorted(test.column, false), test.descending);
    }
}

TEST_F(RowOrder, UnknownColumnKeepsAnsweredFirstThenKeyOrder)
{
    EXPECT_EQ(Sorted(static_cast<ESortColumn>(9), true),
              (std::vector<std::string>{"alpha", "Bravo", "charlie", "aaa"}));
}

TEST(Rows, EqualServersAreOrderedByKeyInBothDirections)
{
    // Ids 7, 3 and 5 sit at positions 0, 1 and 2; being equal on every column, they come out as
    // rows 1, 2, 0, in ascending key order, in both directions.
    std::vector<SServer> servers{Answered(7, "same"), Answered(3, "same"), Answered(5, "same")};
    for (const bool ascending : {true, false})
    {
        for (const ESortColumn column : {ESortColumn::Name, ESortColumn::Favourite, ESortColumn::Password})
        {
            std::vector<std::uint32_t> rows;
            BuildRows(servers, {}, SSortOrder{column, ascending}, rows);
            EXPECT_EQ(rows, (std::vector<std::uint32_t>{1, 2, 0}));
        }
    }
}

// Positions differ after a shuffle, but the servers come out in the same order for every sort.
TEST(Rows, ShuffledInputGivesTheSameServersInTheSameOrder)
{
    // i * 7919 % 1000 gives 300 distinct ids because 7919 and 1000 share no factor; names, maps
    // and numbers repeat often, so many records tie and the key decides.
    std::vector<SServer> servers;
    for (std::uint32_t i = 0; i < 300; ++i)
    {
        SServer& server = servers.emplace_back(Answered(i * 7919 % 1000, i % 3 == 0 ? "Alpha" : "alpha"));
        server.map = i % 2 == 0 ? "dm1" : "DM1";
        server.players = i % 4;
        server.ping = i % 5;
        server.password = i % 6 == 0;
        server.favourite = i % 9 == 0;
        server.country = i % 5 == 0 ? Qvl::Geo::NoCountry : static_cast<std::uint8_t>(i % 3);
        if (i % 11 == 0)
            server.state = EServerState::NoAnswer;
    }
    std::vector<SServer> shuffled = servers;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));

    const auto keys = [](const std::vector<SServer>& list, const SSortOrder& order)
    {
        std::vector<std::uint32_t> rows;
        BuildRows(list, {}, order, rows);
        std::vector<std::uint64_t> result;
        for (const std::uint32_t row : rows)
            result.push_back(Qvl::Query::ServerKey(list[row].address));
        return result;
    };
    // These are the nine columns of the order test, each sorted both ways.
    for (std::uint8_t column = 0; column <= 8; ++column)
    {
        for (const bool ascending : {true, false})
        {
            const SSortOrder order{static_cast<ESortColumn>(column), ascending};
            const auto expected = keys(servers, order);
            // The silent records are i = 0, 11, ..., 297, which makes 28; the multiples of 99
            // among them are favourites, which makes 4, so 300 - 28 + 4 = 276 rows remain.
            EXPECT_EQ(expected.size(), 300u - 28u + 4u); // the silent ones leave unless they are favourites
            EXPECT_EQ(keys(shuffled, order), expected) << int{column} << " " << ascending;
        }
    }
}

// Only answered records give mods: the silent record and the waiting favourite add none, and the
// empty mod is skipped. The spellings of a and b reduce to one entry each, ordered without case.
TEST(Rows, ModListKeepsOneOfEachIgnoringCase)
{
    std::vector<SServer> servers;
    for (const char* mod : {"b", "A", "a", "", "B", "A"})
        servers.emplace_back(Answered(1, "x")).mod = mod;
    SServer& silent = servers.emplace_back(Answered(2, "x"));
    silent.mod = "silent";
    silent.state = EServerState::NoAnswer;
    SServer& favourite = servers.emplace_back(Answered(3, "x"));
    favourite.mod = "favourite";
    favourite.state = EServerState::Waiting;
    favourite.favourite = true;

    std::vector<std::string> mods;
    BuildModList(servers, mods);
    EXPECT_EQ(mods, (std::vector<std::string>{"A", "B"}));
}

TEST(Rows, CountryListIsOrderedByNameWithNonAsciiNames)
{
    std::vector<SServer> servers;
    for (const char* code : {"RE", "DE", "CI", "RU", "CW", "CU", "DE"})
        servers.emplace_back(Answered(1, "x")).country = Country(code);
    servers.emplace_back(Answered(2, "x")).country = Qvl::Geo::NoCountry;
    SServer& silent = servers.emplace_back(Answered(3, "x"));
    silent.country = Country("FR");
    silent.state = EServerState::BadReply;

    std::vector<std::uint8_t> countries;
    // Codes become names sorted by their bytes: Cuba comes before Curaçao at 'b' against 'r',
    // Curaçao before Côte d'Ivoire at 'u' against the first byte of ô, and Russia before Réunion
    // the same way. The repeated DE gives one entry, and neither the record without a country nor
    // the bad reply adds one.
    BuildCountryList(servers, countries);
    std::vector<std::string_view> names;
    for (const std::uint8_t country : countries)
        names.push_back(Qvl::Geo::GetCountry(country).name);
    // A non-ASCII byte sorts after every ASCII letter.
    EXPECT_EQ(names,
              (std::vector<std::string_view>{"Cuba",
                                             "Cura\xC3\xA7"
                                             "ao",
                                             "C\xC3\xB4te d'Ivoire", "Germany", "Russia", "R\xC3\xA9union"}));
}

} // namespace
