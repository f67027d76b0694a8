/*
 * Tests how the Quake 2 and Quake 3 families build status requests and parse replies. A reply is
 * judged in two stages: a header that does not match the family gives WrongHeader, and a body that
 * does not parse gives Malformed. The body is an info string of backslash-separated pairs up to
 * the first newline, then one player per line. A broken info string fails the whole reply, while a
 * bad player line is only counted in unreadablePlayerLines.
 */
#include "query/StatusReply.h"

#include "query/Protocol.h"
#include "query/Quake2Protocol.h"
#include "query/Quake3Protocol.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qvl::Query;
using namespace std::string_literals;
using namespace std::string_view_literals;
using QvlTest::Bytes;

namespace
{

// One instance of each protocol, shared by every test; the header test reaches them through
// IProtocol.
const CQuake2Protocol Quake2;
const CQuake3Protocol Quake3;

// Parses a body with no header at all, so these tests exercise only the body rules.
Prx::CResult<SStatusReply, EParseError> ParseBody(std::string_view body)
{
    const auto bytes = Bytes(body);
    return ParseStatusBody(AsBytes(bytes));
}

std::vector<std::pair<std::string, std::string>> Pairs(const SStatusReply& reply)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const SInfoPair& pair : reply.info)
    {
        pairs.emplace_back(pair.key, pair.value);
    }
    return pairs;
}

} // namespace

TEST(StatusRequest, EachFamilyBuildsItsRequest)
{
    // The Quake 2 request ends in a newline and the Quake 3 one does not; the four leading bytes
    // plus 7 or 9 give lengths 11 and 13.
    EXPECT_EQ(QvlTest::Text(Quake2.BuildStatusRequest()), "\xFF\xFF\xFF\xFFstatus\n"sv);
    EXPECT_EQ(Quake2.BuildStatusRequest().size(), 11u);
    EXPECT_EQ(QvlTest::Text(Quake3.BuildStatusRequest()), "\xFF\xFF\xFF\xFFgetstatus"sv);
    EXPECT_EQ(Quake3.BuildStatusRequest().size(), 13u);
}

TEST(StatusReply, HeaderDecidesBetweenWrongHeaderAndMalformed)
{
    struct SCase
    {
        const IProtocol& protocol;
        std::string datagram;
        std::optional<EParseError> error;
    };
    // The newline after the reply word belongs to the header: without it the reply is WrongHeader,
    // and with it but no info string the empty body is Malformed. Case matters, and each family
    // rejects the other's reply word.
    const SCase cases[] = {
        {Quake3, "\xFF\xFF\xFF\xFFstatusResponse\n", EParseError::Malformed},
        {Quake3, "\xFF\xFF\xFF\xFFstatusResponse", EParseError::WrongHeader},
        {Quake3, "\xFF\xFF\xFF\xFFstatusResponse\\a\\1", EParseError::WrongHeader},
        {Quake3, "\xFF\xFF\xFF\xFFStatusResponse\n\\a\\1", EParseError::WrongHeader},
        {Quake3, "\xFF\xFF\xFF\xFFprint\n\\a\\1", EParseError::WrongHeader},
        {Quake3, "\xFF\xFF\xFF\xFFstatusResponse\n\\a\\1", std::nullopt},
        {Quake2, "\xFF\xFF\xFF\xFFprint\n", EParseError::Malformed},
        {Quake2, "\xFF\xFF\xFF\xFFprint", EParseError::WrongHeader},
        {Quake2, "\xFF\xFF\xFF\xFFprint\n\\a\\1", std::nullopt},
        {Quake2, "\xFF\xFF\xFF\xFFstatusResponse\n\\a\\1", EParseError::WrongHeader},
        {Quake2, "", EParseError::WrongHeader},
    };
    for (const SCase& test : cases)
    {
        const auto bytes = Bytes(test.datagram);
        const auto reply = test.protocol.ParseStatusReply(AsBytes(bytes));
        EXPECT_EQ(reply.HasValue() ? std::nullopt : std::optional(reply.Error()), test.error)
            << test.datagram;
    }
}

TEST(StatusBody, InfoStringGivesPairsInOrder)
{
    using Pair = std::pair<std::string, std::string>;
    struct SCase
    {
        std::string body;
        std::vector<Pair> pairs;
    };
    // Keys and values alternate after a leading backslash; a trailing backslash is allowed, empty
    // keys and values are kept, duplicate keys stay separate, and a newline ends the info string.
    const SCase cases[] = {
        {"\\a\\1\\b\\2", {{"a", "1"}, {"b", "2"}}},
        {"\\", {}},
        {"\\a\\1\\", {{"a", "1"}}},
        {"\\a\\", {{"a", ""}}},
        {"\\\\1", {{"", "1"}}},
        {"\\a\\\\b\\2", {{"a", ""}, {"b", "2"}}},
        {"\\a\\1\\a\\2", {{"a", "1"}, {"a", "2"}}},
        // Carriage returns, tabs and zero bytes are ordinary bytes.
        {"\\a\\1\r\\b\\\t\0"s, {{"a", "1\r"}, {"b", "\t\0"s}}},
        {"\\a\\1\n", {{"a", "1"}}},
    };
    for (const SCase& test : cases)
    {
        const auto reply = ParseBody(test.body);
        ASSERT_TRUE(reply.HasValue()) << test.body;
        EXPECT_EQ(Pairs(*reply), test.pairs) << test.body;
        EXPECT_TRUE(reply->players.empty());
        EXPECT_EQ(reply->unreadablePlayerLines, 0u);
    }
}

TEST(StatusBody, BrokenInfoStringIsMalformed)
{
    // The info string must start with a backslash and end on a value: an empty body, a leading
    // newline or space, or a key left without its value is rejected, even when player lines
    // follow.
    const std::string bodies[] = {
        "",
        "\n\\a\\1",
        "a\\1",
        " \\a\\1",
        "\\a",
        "\\a\\1\\b",
        "\\a\\1\\b\n\\c\\2",
        "\\a\\1\\b\\2\\c\n0 0 \"x\"",
    };
    for (const std::string& body : bodies)
    {
        const auto reply = ParseBody(body);
        ASSERT_FALSE(reply.HasValue()) << body;
        EXPECT_EQ(reply.Error(), EParseError::Malformed);
    }
}

TEST(StatusBody, PlayerLinesAreReadOrCountedAsUnreadable)
{
    // The blank line is not counted; the line with no ping is the one unreadable line, and a
    // quoted empty name is still a player.
    const auto reply = ParseBody("\\a\\1\n0 50 \"x\"\n-3 20 \"y z\"\n\n7 \"w\"\n5 999 \"\"\n");
    ASSERT_TRUE(reply.HasValue());
    ASSERT_EQ(reply->players.size(), 3u);
    EXPECT_EQ(reply->players[0].name, "x");
    EXPECT_EQ(reply->players[0].score, 0);
    EXPECT_EQ(reply->players[0].ping, 50u);
    EXPECT_EQ(reply->players[1].name, "y z");
    EXPECT_EQ(reply->players[1].score, -3);
    EXPECT_EQ(reply->players[1].ping, 20u);
    EXPECT_EQ(reply->players[2].name, "");
    EXPECT_EQ(reply->players[2].score, 5);
    EXPECT_EQ(reply->players[2].ping, 999u);
    EXPECT_EQ(reply->unreadablePlayerLines, 1u);
}

TEST(StatusBody, PlayerLineRules)
{
    struct SCase
    {
        std::string line;
        bool readable;
        std::string name;
        std::int32_t score;
        std::uint32_t ping;
    };
    // A line holds a signed 32-bit score and an unsigned 32-bit ping, then a quoted name running
    // to the last quote. Extra spaces are allowed, and text after the ping is skipped up to the
    // first quote. Tabs, a plus sign, numbers out of range, junk after the score or a missing
    // closing quote make the line unreadable.
    const SCase cases[] = {
        {"12 48 \"a\"b\"", true, "a\"b", 12, 48},
        {"  12   48 \"a\"", true, "a", 12, 48},
        {"12 48 7 \"a\"", true, "a", 12, 48},
        {"12 48xyz \"a\"", true, "a", 12, 48},
        {"12 48\"a\"", true, "a", 12, 48},
        {"-2147483648 0 \"min\"", true, "min", -2147483648, 0},
        {"2147483647 4294967295 \"max\"", true, "max", 2147483647, 4294967295u},
        {"0012 0048 \"zeros\"", true, "zeros", 12, 48},
        {"1 2 \"^1col\xE9\r\"", true, "^1col\xE9\r", 1, 2},
        {"12\t48 \"a\"", false, "", 0, 0},
        {"+12 48 \"a\"", false, "", 0, 0},
        {"2147483648 0 \"a\"", false, "", 0, 0},
        {"-2147483649 0 \"a\"", false, "", 0, 0},
        {"4294967296 0 \"a\"", false, "", 0, 0},
        {"1 4294967296 \"a\"", false, "", 0, 0},
        {"12 48 \"a", false, "", 0, 0},
        {"\"a\" 12 48", false, "", 0, 0},
        {"12 48 a", false, "", 0, 0},
        {"12 \"a\"", false, "", 0, 0},
        {"12\"a\"", false, "", 0, 0},
        {"   \"a\"", false, "", 0, 0},
        {"- 12 48 \"a\"", false, "", 0, 0},
        {"12x 48 \"a\"", false, "", 0, 0},
        {"12 x48 \"a\"", false, "", 0, 0},
    };
    for (const SCase& test : cases)
    {
        // A valid info pair comes first, so the player rule alone decides whether the case yields
        // one player or one unreadable count.
        const auto reply = ParseBody("\\k\\v\n" + test.line);
        ASSERT_TRUE(reply.HasValue()) << test.line;
        ASSERT_EQ(reply->players.size(), test.readable ? 1u : 0u) << test.line;
        EXPECT_EQ(reply->unreadablePlayerLines, test.readable ? 0u : 1u) << test.line;
        if (test.readable)
        {
            EXPECT_EQ(reply->players[0].name, test.name) << test.line;
            EXPECT_EQ(reply->players[0].score, test.score) << test.line;
            EXPECT_EQ(reply->players[0].ping, test.ping) << test.line;
        }
    }
}

TEST(StatusBody, FindInfoTakesTheFirstExactKey)
{
    // Keys are compared case-sensitively, the first of duplicate keys wins, and a missing key
    // gives an empty string.
    const auto reply = ParseBody("\\Name\\upper\\name\\first\\name\\second");
    ASSERT_TRUE(reply.HasValue());
    EXPECT_EQ(reply->FindInfo("name"), "first");
    EXPECT_EQ(reply->FindInfo("Name"), "upper");
    EXPECT_EQ(reply->FindInfo("NAME"), "");
    EXPECT_EQ(reply->FindInfo("missing"), "");
}

TEST(StatusBody, ParseErrorTextNamesEveryValue)
{
    EXPECT_EQ(ParseErrorText(EParseError::WrongHeader), "wrong header");
    EXPECT_EQ(ParseErrorText(EParseError::Truncated), "truncated");
    EXPECT_EQ(ParseErrorText(EParseError::Malformed), "malformed");
    // Values cast from integers outside the named ones, such as 3 and 255, get the fallback text.
    EXPECT_EQ(ParseErrorText(static_cast<EParseError>(3)), "unknown error");
    EXPECT_EQ(ParseErrorText(static_cast<EParseError>(255)), "unknown error");
}
