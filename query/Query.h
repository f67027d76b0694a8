#pragma once

// Stand-in for the query area's chief header: only what the launch code names. Dropped when the query area
// lands.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Qvl::Query
{

enum class EGame : std::uint8_t
{
    Kingpin = 0,
    Quake2 = 1,
    Rtcw = 2,
    Et = 3,
    Quake3 = 4,
};

struct SGameDefinition
{
    EGame game;
    std::string_view id;
    std::string_view displayName;
};

inline constexpr std::array<SGameDefinition, 5> StandInGames{{
    {EGame::Kingpin, "kingpin", "Kingpin: Life of Crime"},
    {EGame::Quake2, "quake2", "Quake II"},
    {EGame::Rtcw, "rtcw", "Return to Castle Wolfenstein"},
    {EGame::Et, "et", "Enemy Territory"},
    {EGame::Quake3, "quake3", "Quake III Arena"},
}};

inline std::span<const SGameDefinition> GetGames()
{
    return StandInGames;
}

inline const SGameDefinition& GetGame(EGame game)
{
    return StandInGames[static_cast<std::size_t>(game)];
}

struct SServerAddress
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;

    std::string ToString() const
    {
        return fmt::format("{}.{}.{}.{}:{}", ip >> 24, (ip >> 16) & 0xFFu, (ip >> 8) & 0xFFu, ip & 0xFFu,
                           port);
    }
};

} // namespace Qvl::Query
