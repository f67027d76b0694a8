// Time to rebuild the visible rows of one game: filter and sort 4,000 and 20,000 answered Quake III
// servers, with no search, typical searches and worst cases, and the mod and country lists beside them.

#include "TypicalServers.h"
#include "browser/Rows.h"
#include "browser/ServerList.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"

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
using QvlBench::AddressOf;
using QvlBench::TypicalAnswer;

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
    // Each answer goes in through ApplyStatus, one call per server, with no refresh involved.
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
    // Seven rounds of 20 rebuilds each. The lowest mean is kept, so rounds slowed by other work on
    // the machine do not count.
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
    // rows is the same vector for every rebuild, and the count printed comes from the last one.
    const double micros = Measure([&] { Qvl::Browser::BuildRows(list.Servers(), filter, order, rows); });

    std::printf("  %-44s %6zu rows  %9.1f us per rebuild\n", what, rows.size(), micros);
}

void Run(std::size_t count)
{
    const Qvl::Browser::CServerList list = MakeList(count, TypicalAnswer);
    std::printf("%zu answered servers:\n", count);

    const SSortOrder players{ESortColumn::Players, false};
    const SSortOrder name{ESortColumn::Name, true};
    // A filter with only a search text; every other field keeps its default.
    const auto search = [](std::string text)
    {
        SServerFilter filter;
        filter.search = std::move(text);
        return filter;
    };
    // The empty filter {} is the no-search case.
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
    // No hostile text holds a 'b', so this search never matches, yet its first 30 bytes match at
    // almost every position of the 60-letter runs.
    Report("hostile texts, search \"a\" x30 + \"ba\"", hostile, search(std::string(30, 'a') + "ba"), players);
    Report("hostile texts, search \"A\", by name", hostile, search("A"), name);

    std::vector<std::string> mods;
    std::vector<std::uint8_t> countries;
    // The mod and country lists are timed together as one rebuild.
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
    // The two sizes run one after the other, each on lists of its own.
    Run(4000);
    Run(20000);
    return 0;
}
