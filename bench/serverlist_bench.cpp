// Time to merge one status answer into a server list: 4,000 Quake III answers, each with a dozen rules
// and about ten players, first into records that were only listed, then again over answered records.

#include "browser/ServerList.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"

#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Qvl::Query::SServerAddress;

constexpr std::size_t ServerCount = 4000;
constexpr int Rounds = 25;

// The step changes the middle octets from one server to the next; for example, i = 1 gives
// 0x51010F03 on port 27961, and ports cycle through 27960 to 27967.
SServerAddress AddressOf(std::size_t i)
{
    // Spread over many networks so that the country lookups differ.
    const auto ip = static_cast<std::uint32_t>(0x51000000u + i * 0x00010F03u);
    return {ip, static_cast<std::uint16_t>(27960 + i % 8)};
}

// The answers vary with i: ping runs from 20 to 199 ms, every third server has the other map and
// gametype, every fifth the other gamename, and every seventh needs a password.
Qvl::Net::SServerAnswered MakeAnswer(std::size_t i, std::uint32_t generation)
{
    Qvl::Net::SServerAnswered answer;
    answer.game = Qvl::Query::EGame::Quake3;
    answer.address = AddressOf(i);
    answer.pingMs = static_cast<std::uint32_t>(20 + i % 180);
    answer.generation = generation;
    answer.status.info = {
        {"sv_hostname", fmt::format("^1[EU] ^7Clan ^3Arena ^7#{} ^2| ^7CTF/TDM", i)},
        {"mapname", i % 3 == 0 ? "q3ctf4" : "q3dm17"},
        {"gamename", i % 5 == 0 ? "osp" : "baseq3"},
        {"g_gametype", i % 3 == 0 ? "4" : "0"},
        {"sv_maxclients", "16"},
        {"g_needpass", i % 7 == 0 ? "1" : "0"},
        {"protocol", "68"},
        {"version", "ioq3 1.36_GIT_f2c61c14-2020-02-11 linux-x86_64 Apr 11 2020"},
        {"sv_floodProtect", "1"},
        {"sv_maxPing", "0"},
        {"fraglimit", "30"},
        {"timelimit", "20"},
    };
    // This gives 6 to 14 players, cycling with i.
    const std::size_t players = 6 + i % 9;
    for (std::size_t p = 0; p < players; ++p)
    {
        answer.status.players.push_back({fmt::format("^{}Player^7{}{}", p % 8, i % 100, p),
                                         static_cast<std::int32_t>(p * 3),
                                         static_cast<std::uint32_t>(30 + p)});
    }
    return answer;
}

std::vector<Qvl::Net::QueryResult> MakeAnswers(std::uint32_t generation)
{
    std::vector<Qvl::Net::QueryResult> answers;
    answers.reserve(ServerCount);
    for (std::size_t i = 0; i < ServerCount; ++i)
    {
        // Each SServerAnswered is converted into the QueryResult variant as it is stored.
        answers.emplace_back(MakeAnswer(i, generation));
    }
    return answers;
}

using Clock = std::chrono::steady_clock;

// Applying moves out of the results, so each pass gets a fresh batch made before the clock starts.
Clock::duration Merge(Qvl::Browser::CServerList& list, std::vector<Qvl::Net::QueryResult>& answers)
{
    const auto& game = Qvl::Query::GetGame(Qvl::Query::EGame::Quake3);
    const auto start = Clock::now();
    for (Qvl::Net::QueryResult& answer : answers)
    {
        // Apply takes each result by move, which leaves answers unusable for another pass; main
        // rebuilds the batch before the second merge.
        list.Apply(game, std::move(answer));
    }
    return Clock::now() - start;
}

} // namespace

int main()
{
    const auto& game = Qvl::Query::GetGame(Qvl::Query::EGame::Quake3);
    Clock::duration first{};
    Clock::duration again{};
    std::size_t answered = 0;
    for (int round = 0; round < Rounds; ++round)
    {
        // A fresh list each round makes the first merge always meet records that were only listed.
        Qvl::Browser::CServerList list;
        // Generation 1 is used for the refresh, the listing and every answer alike.
        list.BeginRefresh(1);
        Qvl::Net::SServersListed listed{Qvl::Query::EGame::Quake3, {}, 1};
        for (std::size_t i = 0; i < ServerCount; ++i)
        {
            listed.servers.push_back(AddressOf(i));
        }
        list.Apply(game, std::move(listed));

        std::vector<Qvl::Net::QueryResult> answers = MakeAnswers(1);
        first += Merge(list, answers);
        answers = MakeAnswers(1);
        // The same addresses again, now over records that the first merge answered.
        again += Merge(list, answers);
        // If every answer lands, this totals 4,000 × 25 = 100,000, which shows that the merges
        // took effect.
        answered += list.CountAnswered();
    }

    // Divides by 25 × 4,000 = 100,000 results; for example, a total of 50 ms gives 500 ns per
    // result.
    const auto perResult = [](Clock::duration total)
    { return std::chrono::duration<double, std::nano>(total).count() / (Rounds * double{ServerCount}); };
    std::printf("server list merge of %zu status answers (12 rules, 6 to 14 players), %d rounds:\n",
                ServerCount, Rounds);
    std::printf("  into listed records:   %.0f ns per result\n", perResult(first));
    std::printf("  over answered records: %.0f ns per result\n", perResult(again));
    std::printf("  (%zu answered records in all)\n", answered);
    return 0;
}
