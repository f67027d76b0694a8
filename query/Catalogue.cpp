/*
 * Holds one constant definition record per game and serves lookups into them by position, by EGame
 * value and by id text. Each record's spans point into the file's arrays of masters, mod keys,
 * game types and mod markers. Those arrays have static storage, so the views GetGames, GetGame and
 * FindGame return stay valid for the whole run. A compile-time check keeps each record at the
 * index of its EGame value, which is what lets GetGame index directly instead of searching.
 */
#include "query/Catalogue.h"

#include <array>
#include <cassert>

namespace Qvl::Query
{
namespace
{

// Shared by every master entry of the matching protocol family below, so changing one moves all of
// that family's entries at once.
constexpr std::uint16_t Quake2MasterPort = 27900;
constexpr std::uint16_t Quake3MasterPort = 27950;

// The array size must match the number of braced entries: with fewer entries, std::array
// value-initialises the rest, giving an empty host and port 0 that the catalogue would then list.
constexpr std::array<SMasterServer, 1> KingpinMasters{{
    {"master.kingpin.info", Quake2MasterPort},
}};
constexpr std::array<SMasterServer, 2> Quake2Masters{{
    {"master.quakeservers.net", Quake2MasterPort},
    {"master.q2servers.com", Quake2MasterPort},
}};
constexpr std::array<SMasterServer, 1> RtcwMasters{{
    {"wolfmaster.idsoftware.com", Quake3MasterPort},
}};
constexpr std::array<SMasterServer, 2> EtMasters{{
    {"etmaster.idsoftware.com", Quake3MasterPort},
    {"master.etlegacy.com", Quake3MasterPort},
}};
constexpr std::array<SMasterServer, 3> Quake3Masters{{
    {"master.quake3arena.com", Quake3MasterPort},
    {"master.ioquake3.org", Quake3MasterPort},
    {"master.maverickservers.com", Quake3MasterPort},
}};

// The key order is part of the data: the first two arrays hold the same two keys in opposite
// order.
constexpr std::array<std::string_view, 2> KingpinModKeys{"gamename", "game"};
constexpr std::array<std::string_view, 2> Quake2ModKeys{"game", "gamename"};
constexpr std::array<std::string_view, 1> Quake3FamilyModKeys{"gamename"};

// Each entry is one exact key and value match. Several entries may share a key with different
// values, as the g_gametype tables do, or use different keys with the same value, as here.
constexpr std::array<SGameType, 3> KingpinGameTypes{{
    {"coop", "1", "Co-op"},
    {"teamplay", "1", "Bagman"},
    {"deathmatch", "1", "Deathmatch"},
}};
constexpr std::array<SGameType, 3> Quake2GameTypes{{
    {"ctf", "1", "Capture the Flag"},
    {"coop", "1", "Co-op"},
    {"deathmatch", "1", "Deathmatch"},
}};
constexpr std::array<SGameType, 4> RtcwGameTypes{{
    {"g_gametype", "5", "Objective"},
    {"g_gametype", "6", "Stopwatch"},
    {"g_gametype", "7", "Checkpoint"},
    {"g_gametype", "8", "Capture & Hold"},
}};
constexpr std::array<SGameType, 5> EtGameTypes{{
    {"g_gametype", "2", "Objective"},
    {"g_gametype", "3", "Stopwatch"},
    {"g_gametype", "4", "Campaign"},
    {"g_gametype", "5", "Last Man Standing"},
    {"g_gametype", "6", "Map Voting"},
}};
constexpr std::array<SGameType, 8> Quake3GameTypes{{
    {"g_gametype", "0", "Free for All"},
    {"g_gametype", "1", "Tournament"},
    {"g_gametype", "2", "Single Player"},
    {"g_gametype", "3", "Team Deathmatch"},
    {"g_gametype", "4", "Capture the Flag"},
    {"g_gametype", "5", "One Flag CTF"},
    {"g_gametype", "6", "Overload"},
    {"g_gametype", "7", "Harvester"},
}};

// Quake III servers of other games that answer on the same masters.
constexpr std::array<SModMarker, 3> Quake3ModMarkers{{
    {"gamename", "q3urt42"},
    {"gamename", "q3urt43"},
    {"gamename", "baseoa"},
}};

// Exactly GameCount records in EGame order. A record with an empty masterQueryArguments or `= {}`
// for modMarkers gets an empty view, which is how the first two records and all but the last
// record are written.
constexpr std::array<SGameDefinition, GameCount> Catalogue{{
    {
        .game = EGame::Kingpin,
        .id = "kingpin",
        .displayName = "Kingpin: Life of Crime",
        .family = EProtocolFamily::Quake2,
        .colourStyle = EColourStyle::Plain,
        .masters = KingpinMasters,
        .masterQueryArguments = "",
        .hostNameKey = "hostname",
        .mapKey = "mapname",
        .maxClientsKey = "maxclients",
        .passwordKey = "password",
        .modKeys = KingpinModKeys,
        .gameTypes = KingpinGameTypes,
        .modMarkers = {},
    },
    {
        .game = EGame::Quake2,
        .id = "quake2",
        .displayName = "Quake II",
        .family = EProtocolFamily::Quake2,
        .colourStyle = EColourStyle::Plain,
        .masters = Quake2Masters,
        .masterQueryArguments = "",
        .hostNameKey = "hostname",
        .mapKey = "mapname",
        .maxClientsKey = "maxclients",
        .passwordKey = "needpass",
        .modKeys = Quake2ModKeys,
        .gameTypes = Quake2GameTypes,
        .modMarkers = {},
    },
    {
        .game = EGame::Rtcw,
        .id = "rtcw",
        .displayName = "Return to Castle Wolfenstein",
        .family = EProtocolFamily::Quake3,
        .colourStyle = EColourStyle::Quake3,
        .masters = RtcwMasters,
        .masterQueryArguments = "60 empty full",
        .hostNameKey = "sv_hostname",
        .mapKey = "mapname",
        .maxClientsKey = "sv_maxclients",
        .passwordKey = "g_needpass",
        .modKeys = Quake3FamilyModKeys,
        .gameTypes = RtcwGameTypes,
        .modMarkers = {},
    },
    {
        .game = EGame::Et,
        .id = "et",
        .displayName = "Enemy Territory",
        .family = EProtocolFamily::Quake3,
        .colourStyle = EColourStyle::Extended,
        .masters = EtMasters,
        .masterQueryArguments = "84 empty full",
        .hostNameKey = "sv_hostname",
        .mapKey = "mapname",
        .maxClientsKey = "sv_maxclients",
        .passwordKey = "g_needpass",
        .modKeys = Quake3FamilyModKeys,
        .gameTypes = EtGameTypes,
        .modMarkers = {},
    },
    {
        .game = EGame::Quake3,
        .id = "quake3",
        .displayName = "Quake III Arena",
        .family = EProtocolFamily::Quake3,
        .colourStyle = EColourStyle::Quake3,
        .masters = Quake3Masters,
        .masterQueryArguments = "68 empty full",
        .hostNameKey = "sv_hostname",
        .mapKey = "mapname",
        .maxClientsKey = "sv_maxclients",
        .passwordKey = "g_needpass",
        .modKeys = Quake3FamilyModKeys,
        .gameTypes = Quake3GameTypes,
        .modMarkers = Quake3ModMarkers,
    },
}};

// Evaluated at compile time over the constant table. It walks every position and fails on the
// first record whose game value differs, such as a record moved ahead of another.
constexpr bool RecordsStandAtTheirPositions()
{
    for (std::size_t i = 0; i < Catalogue.size(); ++i)
    {
        if (static_cast<std::size_t>(Catalogue[i].game) != i)
        {
            return false;
        }
    }
    return true;
}
// Reordering or inserting records without renumbering EGame stops the build here rather than
// misdirecting GetGame at run time.
static_assert(RecordsStandAtTheirPositions(), "a game's value must be its position in the catalogue");

} // namespace

// The fixed extent is checked against the array size at compile time, so a GameCount out of step
// with the table does not compile.
std::span<const SGameDefinition, GameCount> GetGames()
{
    return Catalogue;
}

const SGameDefinition& GetGame(EGame game)
{
    // Values outside the five must not be passed: the assert stops them only in builds without
    // NDEBUG.
    const auto index = static_cast<std::size_t>(game);
    assert(index < Catalogue.size());
    return Catalogue[index];
}

const SGameDefinition* FindGame(std::string_view id)
{
    // A linear scan over the five records that returns the first exact match. FindGame("et") gives
    // the fourth record, while FindGame("ET") gives null.
    for (const SGameDefinition& definition : Catalogue)
    {
        if (definition.id == id)
        {
            return &definition;
        }
    }
    return nullptr;
}

} // namespace Qvl::Query
