// Time to rebuild the visible rows of one game: filter and sort 4,000 and 20,000 answered Quake III
// servers, with no search, typical searches and worst cases, and the mod and country lists beside them.

#include "browser/Rows.h"
#include "browser/ServerList.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Qvl::Config::ESortColumn;
using Qvl::Config::SServerFilter;
using Qvl::Config::SSortOrder;
using Qvl::Query::SServerAddress;

SServerAddress AddressOf(std::size_t i)
{
    const auto ip = static_cast<std::uint32_t>(0x51000000u + i * 0x00010F03u);
    return {ip, static_cast<std::uint16_t>(27960 + i % 8)};
}

// Names, maps and player names as public servers have them; most servers are empty.
Qvl::Net::SServerAnswered TypicalAnswer(std::size_t i)
{
    static constexpr const char* Maps[] = {"q3dm17", "q3dm6", "q3tourney2", "q3ctf4", "cpm22", "ztn3dm1"};
    static constexpr const char* Mods[] = {"baseq3", "osp", "cpma", "excessiveplus", "rat", "defrag"};
    static constexpr const char* Names[] = {"^1[EU] ^7Clan Arena", "^3Quake ^7Club",  "|FFA| Frag Fest",
                                            "DE ^2Instagib",       "#1 Defrag",       "NA East CTF",
                                            "^5Rocket^7Arena",     "Old School Duel", "[RU] Team DM",
                                            "Public Server",       "^4Blue ^7Noon",   "uk.quake.net"};
    Qvl::Net::SServerAnswered answer;
    answer.game = Qvl::Query::EGame::Quake3;
    answer.address = AddressOf(i);
    answer.pingMs = static_cast<std::uint32_t>(15 + i * 37 % 250);
    answer.status.info = {
        {"sv_hostname", fmt::format("{} ^7#{} ^2| ^7Instagib {}", Names[i % 12], i, i % 17)},
        {"mapname", Maps[i % 6]},
        {"gamename", Mods[i * 7 % 6]},
        {"g_gametype", std::to_string(i % 5)},
        {"sv_maxclients", "16"},
        {"g_needpass", i % 7 == 0 ? "1" : "0"},
    };
    const std::size_t players = i % 5 < 3 ? 0 : i % 15;
    for (std::size_t p = 0; p < players; ++p)
    {
        answer.status.players.push_back({fmt::format("^{}Player^7{}{}", p % 8, i % 100, p),
                                         static_cast<std::int32_t>(p * 3),
                                         static_cast<std::uint32_t>(30 + p)});
    }
    return answer;
}

// Long runs of one letter in every text: the most work a search can meet per byte.
Qvl::Net::SServerAnswered HostileAnswer(std::size_t i)
{
    Qvl::Net::SServerAnswered answer;
    answer.game = Qvl::Query::EGame::Quake3;
    answer.address = AddressOf(i);
    answer.pingMs = 50;
    answer.status.info = {{"sv_hostname", std::string(60, 'a')}, {"mapname", std::string(60, 'a')}};
    for (std::size_t p = 0; p < 16; ++p)
    {
        answer.status.players.push_back({std::string(32, 'a'), 0, 0});
    }
    return answer;
}

template <class FMake>
Qvl::Browser::CServerList MakeList(std::size_t count, FMake make)
{
    const auto& game = Qvl::Query::GetGame(Qvl::Query::EGame::Quake3);
    Qvl::Browser::CServerList list;
    for (std::size_t i = 0; i < count; ++i)
    {
        list.ApplyStatus(game, make(i));
    }
    return list;
}

// The best of several rounds, each the mean of many rebuilds, in microseconds.
template <class FRebuild>
double Measure(FRebuild rebuild)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round)
    {
        constexpr int Rebuilds = 20;
        const auto start = Clock::now();
        for (int i = 0; i < Rebuilds; ++i)
        {
            rebuild();
        }
        const double micros =
            std::chrono::duration<double, std::micro>(Clock::now() - start).count() / Rebuilds;
        best = std::min(best, micros);
    }
    return best;
}

void Report(const char* what, const Qvl::Browser::CServerList& list, const SServerFilter& filter,
            const SSortOrder& order)
{
    std::vector<std::uint32_t> rows;
    const double micros = Measure([&] { Qvl::Browser::BuildRows(list.Servers(), filter, order, rows); });

    std::printf("  %-44s %6zu rows  %9.1f us per rebuild\n", what, rows.size(), micros);
}

void Run(std::size_t count)
{
    const Qvl::Browser::CServerList list = MakeList(count, TypicalAnswer);
    std::printf("%zu answered servers:\n", count);

    const SSortOrder players{ESortColumn::Players, false};
    const SSortOrder name{ESortColumn::Name, true};
    const auto search = [](std::string text)
    {
        SServerFilter filter;
        filter.search = std::move(text);
        return filter;
    };
    Report("no filter, by players", list, {}, players);
    Report("no filter, by name", list, {}, name);
    Report("no filter, by country", list, {}, SSortOrder{ESortColumn::Country, true});
    Report("search \"instagib 3\", by players", list, search("instagib 3"), players);
    Report("search \"ctf\", by players", list, search("ctf"), players);
    Report("search \"player742\", by players", list, search("player742"), players);
    Report("search \"xyzzy\" (no match)", list, search("xyzzy"), players);
    Report("search \"a\" (every server), by name", list, search("a"), name);
    Report("search \"1.\" (every address), by name", list, search("1."), name);

    const Qvl::Browser::CServerList hostile = MakeList(count, HostileAnswer);
    Report("hostile texts, search \"a\" x30 + \"ba\"", hostile, search(std::string(30, 'a') + "ba"), players);
    Report("hostile texts, search \"A\", by name", hostile, search("A"), name);

    std::vector<std::string> mods;
    std::vector<std::uint8_t> countries;
    const double lists = Measure(
        [&]
        {
            Qvl::Browser::BuildModList(list.Servers(), mods);
            Qvl::Browser::BuildCountryList(list.Servers(), countries);
        });
    std::printf("  %-44s %zu mods, %zu countries  %9.1f us per rebuild\n", "mod and country lists",
                mods.size(), countries.size(), lists);
}

} // namespace

int main()
{
    Run(4000);
    Run(20000);
    return 0;
}
