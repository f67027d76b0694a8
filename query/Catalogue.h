#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Qvl::Query
{

// A game's value is its position in the catalogue; per-game arrays are indexed by it.
enum class EGame : std::uint8_t
{
    Kingpin = 0,
    Quake2 = 1,
    Rtcw = 2,
    Et = 3,
    Quake3 = 4,
};

inline constexpr std::size_t GameCount = 5;

enum class EProtocolFamily : std::uint8_t
{
    Quake2 = 0,
    Quake3 = 1,
};

enum class EColourStyle : std::uint8_t
{
    Plain = 0,    // 7-bit text, no colour codes
    Quake3 = 1,   // "^" and a letter or digit, 8 colours
    Extended = 2, // "^" and any printable but "^", 32 colours
};

struct SMasterServer
{
    std::string_view host;
    std::uint16_t port = 0;
};

// A server whose info string has `key` with exactly `value` is shown with the mode `label`.
struct SGameType
{
    std::string_view key;
    std::string_view value;
    std::string_view label;
};

// A server whose info string has `key` with exactly `value` carries the mod marker.
struct SModMarker
{
    std::string_view key;
    std::string_view value;
};

// Everything that differs between the games; nothing outside the catalogue holds per-game knowledge.
struct SGameDefinition
{
    EGame game = EGame::Kingpin;
    std::string_view id;
    std::string_view displayName;
    EProtocolFamily family = EProtocolFamily::Quake2;
    EColourStyle colourStyle = EColourStyle::Plain;
    std::span<const SMasterServer> masters;
    std::string_view masterQueryArguments; // appended to the Quake III family's master request
    std::string_view hostNameKey;
    std::string_view mapKey;
    std::string_view maxClientsKey;
    std::string_view passwordKey; // decimal value, bit 0 set when a password is needed
    std::span<const std::string_view> modKeys;
    std::span<const SGameType> gameTypes;
    std::span<const SModMarker> modMarkers;
};

// The five games in EGame order.
std::span<const SGameDefinition, GameCount> GetGames();

// `game` must be one of the five values.
const SGameDefinition& GetGame(EGame game);

// Exact, case-sensitive match of the id; null when no game has it.
const SGameDefinition* FindGame(std::string_view id);

} // namespace Qvl::Query
