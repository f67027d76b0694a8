/*
 * Runs datagrams captured from live servers and masters through the family protocol objects from
 * GetProtocol. ReadDatagram loads each capture from a file. Status replies are parsed into info
 * keys and player lines. SummarizeStatus then combines a parsed reply with a game definition from
 * GetGame to produce the shown name, map, mod, game type and counts. Master replies are parsed
 * into addresses that are appended to the caller's vector, and a truncation sweep checks what is
 * kept when a datagram is cut short.
 */
#include "query/Query.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

using namespace Qvl::Query;
using QvlTest::ReadDatagram;

TEST(CapturedReplies, Quake3StatusWithPlayers)
{
    const ByteVector datagram = ReadDatagram("quake3_status_players.bin");
    const auto reply = GetProtocol(EProtocolFamily::Quake3)->ParseStatusReply(AsBytes(datagram));
    // ASSERT rather than EXPECT, because the following lines dereference reply, which would be
    // invalid on an error result.
    ASSERT_TRUE(reply.HasValue());
    EXPECT_EQ(reply->info.size(), 13u);
    EXPECT_EQ(reply->FindInfo("version"), "ioq3 1.36_GIT_8c2ad6d7-2023-02-17 linux-x86_64 Feb 18 2023");
    ASSERT_EQ(reply->players.size(), 4u);
    // Zero means every player line in this capture was parsed, so the four players are all of
    // them.
    EXPECT_EQ(reply->unreadablePlayerLines, 0u);
    EXPECT_EQ(reply->players[0].name, "^1Doom^7Guy");
    EXPECT_EQ(reply->players[0].score, 12);
    EXPECT_EQ(reply->players[0].ping, 48u);
    EXPECT_EQ(reply->players[2].score, -3);
    // Player names stay raw in the reply with their colour codes in place. Decoding with the
    // game's colour style strips the codes, and the high byte in this capture comes out as the
    // expected UTF-8 text.
    EXPECT_EQ(DecodeGameText(EColourStyle::Quake3, reply->players[2].name).text, "caf\xC3\xA9");

    // The summary reads the reply's info through the keys named by the Quake3 game definition.
    const SServerSummary summary = SummarizeStatus(GetGame(EGame::Quake3), *reply);
    EXPECT_EQ(summary.name.text, "FragFest CTF");
    // The server name decodes into three coloured runs, and joined they give the plain name
    // checked above.
    EXPECT_EQ(summary.name.runs.size(), 3u);
    EXPECT_EQ(summary.map, "q3ctf4");
    EXPECT_EQ(summary.mod, "baseq3");
    EXPECT_EQ(summary.gameType, "Capture the Flag");
    EXPECT_EQ(summary.players, 4u);
    EXPECT_EQ(summary.maxClients, 16u);
    EXPECT_FALSE(summary.password);
    EXPECT_FALSE(summary.modMarker);

    // The other family does not read it.
    EXPECT_EQ(GetProtocol(EProtocolFamily::Quake2)->ParseStatusReply(AsBytes(datagram)).Error(),
              EParseError::WrongHeader);
}

TEST(CapturedReplies, Quake2Status)
{
    const ByteVector datagram = ReadDatagram("quake2_status.bin");
    const auto reply = GetProtocol(EProtocolFamily::Quake2)->ParseStatusReply(AsBytes(datagram));
    ASSERT_TRUE(reply.HasValue());
    ASSERT_EQ(reply->players.size(), 2u);
    EXPECT_EQ(reply->players[1].name, "Major");
    EXPECT_EQ(reply->players[1].ping, 130u);

    const SServerSummary summary = SummarizeStatus(GetGame(EGame::Quake2), *reply);
    EXPECT_EQ(summary.name.text, "Frag Pit ) 2019"); // high-bit text keeps its low 7 bits
    EXPECT_EQ(summary.map, "q2dm1");
    EXPECT_EQ(summary.mod, "baseq2"); // the empty "game" falls back to "gamename"
    EXPECT_EQ(summary.gameType, "Deathmatch");
    EXPECT_EQ(summary.maxClients, 12u);
    EXPECT_FALSE(summary.password);
}

TEST(CapturedReplies, EnemyTerritoryStatusWithExtendedColours)
{
    const ByteVector datagram = ReadDatagram("et_status.bin");
    // The Et game uses the Quake3 protocol family. Only the definition passed to SummarizeStatus
    // differs, and it supplies the Extended colour style and its own game-type labels.
    const auto reply = GetProtocol(EProtocolFamily::Quake3)->ParseStatusReply(AsBytes(datagram));
    ASSERT_TRUE(reply.HasValue());
    const SServerSummary summary = SummarizeStatus(GetGame(EGame::Et), *reply);
    EXPECT_EQ(summary.name.text, "Silent Ops");
    EXPECT_EQ(summary.gameType, "Campaign");
    EXPECT_EQ(summary.mod, "legacy");
    EXPECT_TRUE(summary.password);
    ASSERT_EQ(reply->players.size(), 1u);
    EXPECT_EQ(DecodeGameText(EColourStyle::Extended, reply->players[0].name).text, "SpyGuy");
}

TEST(CapturedReplies, Quake3MasterReplyWithEndMark)
{
    const ByteVector datagram = ReadDatagram("quake3_master_eot.bin");
    std::vector<SServerAddress> addresses;
    EXPECT_EQ(GetProtocol(EProtocolFamily::Quake3)->ParseMasterReply(AsBytes(datagram), addresses),
              std::nullopt);
    std::vector<std::string> texts;
    for (const SServerAddress& address : addresses)
    {
        texts.push_back(address.ToString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"192.0.2.10:27960", "198.51.100.7:27961", "10.0.0.5:27960",
                                               "203.0.113.200:27970"}));
    // The third address lies in a private range, so IsPublic reports false.
    EXPECT_FALSE(addresses[2].IsPublic());

    // Every cut short of the end mark is a truncated record, and what came before it is kept.
    for (std::size_t size = 23; size < datagram.size() - 4; ++size)
    {
        std::vector<SServerAddress> partial;
        const auto error =
            GetProtocol(EProtocolFamily::Quake3)->ParseMasterReply(AsBytes(datagram).first(size), partial);
        // recordBytes counts the bytes after the 22-byte header, and each record takes 7 bytes.
        // Size 29 leaves 7 bytes, one whole record and no error. Size 30 leaves 8 bytes, so one
        // record is kept and Truncated is reported.
        const std::size_t recordBytes = size - 22;
        EXPECT_EQ(error, recordBytes % 7 == 0 ? std::nullopt : std::optional(EParseError::Truncated)) << size;
        EXPECT_EQ(partial.size(), recordBytes / 7) << size;
    }
}

TEST(CapturedReplies, Quake2MasterReply)
{
    const ByteVector datagram = ReadDatagram("quake2_master.bin");
    std::vector<SServerAddress> addresses;
    EXPECT_EQ(GetProtocol(EProtocolFamily::Quake2)->ParseMasterReply(AsBytes(datagram), addresses),
              std::nullopt);
    // Quake2 records have no leading separator byte, so the two addresses come from consecutive
    // six-byte records.
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].ToString(), "192.0.2.33:27910");
    EXPECT_EQ(addresses[1].ToString(), "203.0.113.4:27911");
}
