#pragma once

#include "query/Query.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Config
{

using Query::EGame;

using Query::GameCount;

// The format version this program writes; it never writes over a newer one.
inline constexpr std::uint32_t SettingsVersion = 2;

// A maxPing with every bit set means no ping limit.
inline constexpr std::uint32_t NoPingLimit = 0xFFFFFFFFu;

// The ranges the file accepts for the window block.
inline constexpr std::uint32_t MinWindowWidth = 640;
inline constexpr std::uint32_t MinWindowHeight = 400;
inline constexpr std::uint32_t MaxWindowSide = 16384;
inline constexpr std::uint32_t MinDetailsWidth = 1;
inline constexpr std::uint32_t MaxDetailsWidth = 16384;

struct SWindowSettings
{
    std::uint32_t width = 1280;
    std::uint32_t height = 800;
    bool maximized = false;
    std::uint32_t detailsWidth = 288; // sixteenths of the font size
    std::string layout;               // the Dear ImGui settings text, kept byte for byte

    bool operator==(const SWindowSettings&) const = default;
};

struct SServerFilter
{
    std::string search;
    bool showEmpty = true;
    bool showFull = true;
    std::uint32_t maxPing = NoPingLimit;
    std::string mod;
    std::string country;

    bool operator==(const SServerFilter&) const = default;
};

enum class ESortColumn : std::uint8_t
{
    Name = 0,
    Map = 1,
    Mod = 2,
    Mode = 3,
    Players = 4,
    Ping = 5,
    Favourite = 6,
    Password = 7,
    Country = 8,
};

// The file texts of the columns, in value order.
inline constexpr std::array<std::string_view, 9> SortColumnNames{
    "name", "map", "mod", "mode", "players", "ping", "favourite", "password", "country"};

struct SSortOrder
{
    ESortColumn column = ESortColumn::Players;
    bool ascending = false;

    bool operator==(const SSortOrder&) const = default;
};

struct SInstall
{
    std::uint32_t id = 0;
    std::string name;
    bool isCommand = false;
    std::string location; // an absolute game folder, or a command line as typed

    bool operator==(const SInstall&) const = default;
};

struct SGameSettings
{
    bool listed = true;
    SServerFilter filter;
    SSortOrder sort;
    std::vector<SInstall> installs;
    std::vector<Query::SServerAddress> favourites;

    bool operator==(const SGameSettings&) const = default;
};

struct SSettings
{
    SWindowSettings window;
    EGame game = EGame::Kingpin;
    std::array<SGameSettings, GameCount> games;
    std::uint32_t autoRefreshSeconds = 120;

    bool operator==(const SSettings&) const = default;

    SGameSettings& Game(EGame which) { return games[static_cast<std::size_t>(which)]; }
    const SGameSettings& Game(EGame which) const { return games[static_cast<std::size_t>(which)]; }
};

// The id for a new install among one game's installs.
std::uint32_t NextInstallId(std::span<const SInstall> installs);

// The first install with the id, or null.
const SInstall* FindInstall(std::span<const SInstall> installs, std::uint32_t id);

// The launcher id text of an install: "install:" and the id.
std::string InstallKey(std::uint32_t id);

// The first game in catalogue order whose listed flag is set.
std::optional<EGame> FirstListedGame(const SSettings& settings);

} // namespace Qvl::Config
