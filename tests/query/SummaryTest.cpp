/*
 * Checks how SummarizeStatus turns a status reply's info pairs and player list into a server
 * summary for one game: the password flag, game-type label, mod name and marker, host name, map,
 * player count and client limit. The ParseLeadingUnsigned helper is tested on its own. Each test
 * builds its reply through the Reply and Summarize helpers, so only the game and the info pairs
 * change from case to case. The expectations fix which keys each game reads, that keys and values
 * are matched exactly and case by case, and which of several repeated pairs wins.
 */
#include "query/Summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qvl::Query;

namespace
{

// Builds a reply with the given info pairs and `players` default player entries whose content is
// never set, so a summary's player count can be checked against this number alone.
SStatusReply Reply(std::vector<SInfoPair> info, std::size_t players = 0)
{
    SStatusReply reply;
    reply.info = std::move(info);
    reply.players.resize(players);
    return reply;
}

// Shorthand for a reply with no players, for tests that only look at fields taken from info pairs.
SServerSummary Summarize(EGame game, std::vector<SInfoPair> info)
{
    return SummarizeStatus(GetGame(game), Reply(std::move(info)));
}

} // namespace

TEST(Summary, PasswordIsBitZeroOfTheLeadingNumber)
{
    struct SCase
    {
        EGame game;
        std::string key;
        std::string value;
        bool password;
    };
    // Bit zero decides: "2" is binary 10, so no password, while "3" and "1abc" read as 3 and 1,
    // both odd. "yes" and "" read as 0. The Rtcw value 4294967297 is odd but past 32 bits, so its
    // leading number falls back to 0 (see the last test) and the flag is false. Key names are per
    // game and case-sensitive: Quake3 ignores "needpass" and "G_NEEDPASS", and Kingpin reads
    // "password" rather than "needpass".
    const SCase cases[] = {
        {EGame::Quake3, "g_needpass", "1", true},    {EGame::Quake3, "g_needpass", "2", false},
        {EGame::Quake3, "g_needpass", "3", true},    {EGame::Quake3, "g_needpass", "1abc", true},
        {EGame::Quake3, "g_needpass", "0", false},   {EGame::Quake3, "g_needpass", "", false},
        {EGame::Quake3, "g_needpass", "yes", false}, {EGame::Quake3, "needpass", "1", false},
        {EGame::Quake3, "G_NEEDPASS", "1", false},   {EGame::Quake2, "needpass", "1", true},
        {EGame::Kingpin, "password", "1", true},     {EGame::Kingpin, "needpass", "1", false},
        {EGame::Et, "g_needpass", "5", true},        {EGame::Rtcw, "g_needpass", "4294967297", false},
    };
    for (const SCase& test : cases)
    {
        EXPECT_EQ(Summarize(test.game, {{test.key, test.value}}).password, test.password)
            << GetGame(test.game).id << " " << test.key << "=" << test.value;
    }
    // No info pairs at all means no password.
    EXPECT_FALSE(Summarize(EGame::Quake3, {}).password);
}

TEST(Summary, GameTypeIsTheFirstRuleMatchingExactly)
{
    struct SCase
    {
        EGame game;
        std::vector<SInfoPair> info;
        std::string gameType;
    };
    // Rules are tried in order and the first whose pairs all match wins, so Kingpin's deathmatch=1
    // with coop=1 gives Co-op rather than Deathmatch. Values are compared as text, so "01", "4 "
    // and "^14" match nothing and give an empty label. With a repeated g_gametype, only the first
    // pair, 4, is used.
    const SCase cases[] = {
        {EGame::Kingpin, {{"coop", "0"}, {"teamplay", "1"}}, "Bagman"},
        {EGame::Kingpin, {{"deathmatch", "1"}}, "Deathmatch"},
        {EGame::Kingpin, {{"deathmatch", "1"}, {"coop", "1"}}, "Co-op"},
        {EGame::Kingpin, {}, ""},
        {EGame::Quake2, {{"deathmatch", "1"}, {"ctf", "1"}}, "Capture the Flag"},
        {EGame::Quake2, {{"deathmatch", "01"}}, ""},
        {EGame::Rtcw, {{"g_gametype", "8"}}, "Capture & Hold"},
        {EGame::Rtcw, {{"g_gametype", "4"}}, ""},
        {EGame::Et, {{"g_gametype", "6"}}, "Map Voting"},
        {EGame::Quake3, {{"g_gametype", "0"}}, "Free for All"},
        {EGame::Quake3, {{"g_gametype", "4"}, {"g_gametype", "0"}}, "Capture the Flag"},
        {EGame::Quake3, {{"g_gametype", "4 "}}, ""},
        {EGame::Quake3, {{"g_gametype", "^14"}}, ""},
    };
    for (const SCase& test : cases)
    {
        EXPECT_EQ(Summarize(test.game, test.info).gameType, test.gameType) << GetGame(test.game).id;
    }
}

TEST(Summary, ModComesFromTheFirstNonEmptyModKey)
{
    // Empty values are skipped, and the game's own key order decides, not the reply's: Quake2
    // takes game's "rocketarena" although gamename came first, while Kingpin takes gamename's
    // "main" over game's "bagman". Quake3 reads only gamename, with colour codes removed, and
    // ignores "game".
    EXPECT_EQ(Summarize(EGame::Quake2, {{"game", ""}, {"gamename", "ctf"}}).mod, "ctf");
    EXPECT_EQ(Summarize(EGame::Quake2, {{"gamename", "baseq2"}, {"game", "rocketarena"}}).mod, "rocketarena");
    EXPECT_EQ(Summarize(EGame::Kingpin, {{"game", "bagman"}, {"gamename", "main"}}).mod, "main");
    EXPECT_EQ(Summarize(EGame::Kingpin, {{"gamename", ""}}).mod, "");
    EXPECT_EQ(Summarize(EGame::Quake3, {{"gamename", "^1cpma"}}).mod, "cpma");
    EXPECT_EQ(Summarize(EGame::Quake3, {{"game", "osp"}}).mod, "");
}

TEST(Summary, ModMarkerIsCaseSensitiveAndQuake3Only)
{
    // Set only when Quake3's gamename matches one of a few values exactly; a different case or a
    // trailing space clears it, only the first gamename pair counts, and Et never sets it even for
    // the same value.
    EXPECT_TRUE(Summarize(EGame::Quake3, {{"gamename", "q3urt43"}}).modMarker);
    EXPECT_TRUE(Summarize(EGame::Quake3, {{"gamename", "q3urt42"}}).modMarker);
    EXPECT_TRUE(Summarize(EGame::Quake3, {{"gamename", "baseoa"}}).modMarker);
    EXPECT_FALSE(Summarize(EGame::Quake3, {{"gamename", "Q3URT43"}}).modMarker);
    EXPECT_FALSE(Summarize(EGame::Quake3, {{"gamename", "q3urt43 "}}).modMarker);
    EXPECT_FALSE(Summarize(EGame::Quake3, {{"gamename", "baseq3"}, {"gamename", "baseoa"}}).modMarker);
    EXPECT_FALSE(Summarize(EGame::Et, {{"gamename", "baseoa"}}).modMarker);
}

TEST(Summary, NameMapPlayersAndMaxClientsFollowTheGame)
{
    // Et removes colour codes from host name and map text and keeps the colours as runs;
    // sv_maxclients is read by its leading number, so "24 (+2)" gives 24. The player count is the
    // number of player entries, here three.
    const SServerSummary summary = SummarizeStatus(
        GetGame(EGame::Et),
        Reply({{"sv_hostname", "^!Sil^1ent"}, {"mapname", "^1oasis"}, {"sv_maxclients", "24 (+2)"}}, 3));
    EXPECT_EQ(summary.name.text, "Silent");
    ASSERT_EQ(summary.name.runs.size(), 2u);
    EXPECT_EQ(summary.name.runs[0].colour, 0xFF1A99FFu);
    EXPECT_EQ(summary.map, "oasis");
    EXPECT_EQ(summary.players, 3u);
    EXPECT_EQ(summary.maxClients, 24u);

    // Quake2 keeps "^" codes as literal text and reads its limit from maxclients, where "-8" has
    // no leading digit and gives 0; no map pair was given, so the map stays empty.
    const SServerSummary quake2 =
        SummarizeStatus(GetGame(EGame::Quake2), Reply({{"hostname", "^1Pit"}, {"maxclients", "-8"}}));
    EXPECT_EQ(quake2.name.text, "^1Pit");
    EXPECT_EQ(quake2.maxClients, 0u);
    EXPECT_TRUE(quake2.map.empty());
}

TEST(Summary, LeadingUnsignedReadsDigitsUpToTheFirstOtherByte)
{
    struct SCase
    {
        std::string text;
        std::uint32_t value;
    };
    // Only ASCII digits from the first byte count, so a leading space or sign gives 0. A value
    // above 4294967295 gives 0 rather than wrapping. Leading zeros cost nothing: twenty digits
    // equal to 16 still give 16, while twenty nines overflow and give 0.
    const SCase cases[] = {
        {"16abc", 16},
        {"abc", 0},
        {"", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"99999999999999999999", 0},
        {" 16", 0},
        {"+16", 0},
        {"00000000000000000016", 16},
        {"0", 0},
        {"7 8", 7},
    };
    for (const SCase& test : cases)
    {
        EXPECT_EQ(ParseLeadingUnsigned(test.text), test.value) << test.text;
    }
}
