/*
 * Builds fixed Quake III server answers for the benchmarks. AddressOf gives server i its address,
 * and TypicalAnswer fills the info keys and player list from small tables indexed by i, so every
 * run sees the same servers.
 */
#pragma once

// The Quake III servers the browser and window benchmarks work on: names, maps and player names as public
// servers have them; most servers are empty.

#include "query/Catalogue.h"
#include "query/QueryResult.h"
#include "query/ServerAddress.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace QvlBench
{

inline Qvl::Query::SServerAddress AddressOf(std::size_t i)
{
    // For i below 20000 the sum stays under 2^32, so each such i has its own IP. The port cycles
    // through eight values, e.g. i = 9 gives 27961.
    const auto ip = static_cast<std::uint32_t>(0x51000000u + i * 0x00010F03u);
    return {ip, static_cast<std::uint16_t>(27960 + i % 8)};
}

// Every name holds "Instagib".
inline Qvl::Net::SServerAnswered TypicalAnswer(std::size_t i)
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
    // Pings run from 15 to 264 ms.
    answer.pingMs = static_cast<std::uint32_t>(15 + i * 37 % 250);
    answer.status.info = {
        {"sv_hostname", fmt::format("{} ^7#{} ^2| ^7Instagib {}", Names[i % 12], i, i % 17)},
        {"mapname", Maps[i % 6]},
        {"gamename", Mods[i * 7 % 6]},
        {"g_gametype", std::to_string(i % 5)},
        {"sv_maxclients", "16"},
        {"g_needpass", i % 7 == 0 ? "1" : "0"},
    };
    // Servers with i % 5 of 0, 1 or 2 are empty, three in five. The rest have i % 15 players, e.g.
    // server 4 has four and server 18 has three.
    const std::size_t players = i % 5 < 3 ? 0 : i % 15;
    for (std::size_t p = 0; p < players; ++p)
    {
        answer.status.players.push_back({fmt::format("^{}Player^7{}{}", p % 8, i % 100, p),
                                         static_cast<std::int32_t>(p * 3),
                                         static_cast<std::uint32_t>(30 + p)});
    }
    return answer;
}

} // namespace QvlBench
