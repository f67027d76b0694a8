/*
 * Drives the two family parsers directly through locally built CQuake2Protocol and CQuake3Protocol
 * objects. Datagrams are assembled from a family header plus address records: six bytes each for
 * Quake2, and seven for Quake3, where a backslash comes first. CheckCases runs each datagram
 * through ParseMasterReply and compares the returned error and the number of addresses appended.
 * Separate tests cover the request each family builds, end-mark handling, append-on-error
 * behaviour and byte order.
 */
#include "query/Protocol.h"
#include "query/Quake2Protocol.h"
#include "query/Quake3Protocol.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Qvl::Query;
using namespace std::string_literals;
using namespace std::string_view_literals;
using QvlTest::Bytes;

namespace
{

const CQuake2Protocol Quake2;
const CQuake3Protocol Quake3;

// 12 bytes: four 0xFF bytes, "servers" and a newline separator.
constexpr std::string_view Quake2Header = "\xFF\xFF\xFF\xFFservers\n"sv;
// 22 bytes: four 0xFF bytes and "getserversResponse". The captured-reply truncation sweep
// subtracts this length.
constexpr std::string_view Quake3Header = "\xFF\xFF\xFF\xFFgetserversResponse"sv;
// 1.2.3.4:27960 as one record of each family.
constexpr std::string_view Record6 = "\x01\x02\x03\x04\x6D\x38"sv;
// The Quake3 record is the same six bytes after a backslash. In both forms the port is big-endian,
// so 0x6D38 is 27960.
const std::string Record7 = "\\" + std::string(Record6);
const SServerAddress RecordAddress{0x01020304u, 27960};

struct SMasterCase
{
    std::string name;
    std::string datagram;
    std::optional<EParseError> error;
    std::size_t addresses;
};

void CheckCases(const IProtocol& protocol, const std::vector<SMasterCase>& cases)
{
    for (const SMasterCase& test : cases)
    {
        std::vector<SServerAddress> addresses;
        // The owned buffer is held in a named variable so it stays alive while ParseMasterReply
        // reads the bytes that AsBytes exposes.
        const auto bytes = Bytes(test.datagram);
        EXPECT_EQ(protocol.ParseMasterReply(AsBytes(bytes), addresses), test.error) << test.name;
        EXPECT_EQ(addresses.size(), test.addresses) << test.name;
    }
}

} // namespace

TEST(MasterRequest, EachFamilyBuildsItsRequest)
{
    // The Quake2 request is plain "query" whatever game definition is passed. The Quake3 request
    // appends the game's masterQueryArguments after "getservers".
    EXPECT_EQ(QvlTest::Text(Quake2.BuildMasterRequest(GetGame(EGame::Quake2))), "query");
    EXPECT_EQ(QvlTest::Text(Quake2.BuildMasterRequest(GetGame(EGame::Quake3))), "query");
    EXPECT_EQ(QvlTest::Text(Quake3.BuildMasterRequest(GetGame(EGame::Quake3))),
              "\xFF\xFF\xFF\xFFgetservers 68 empty full"sv);
    EXPECT_EQ(QvlTest::Text(Quake3.BuildMasterRequest(GetGame(EGame::Et))),
              "\xFF\xFF\xFF\xFFgetservers 84 empty full"sv);
    EXPECT_EQ(QvlTest::Text(Quake3.BuildMasterRequest(GetGame(EGame::Rtcw))),
              "\xFF\xFF\xFF\xFFgetservers 60 empty full"sv);
}

TEST(MasterReply, Quake2ReadsWholeRecordsAndFlagsTheRest)
{
    const std::string header(Quake2Header);
    const std::string blankHeader = "\xFF\xFF\xFF\xFFservers ";
    const std::string record(Record6);
    // A space works as the separator in place of the newline, but a carriage return or a missing
    // separator is WrongHeader. A partial trailing record reports Truncated while keeping the
    // whole records before it.
    CheckCases(
        Quake2,
        {
            {"header only", header, std::nullopt, 0},
            {"blank separator", blankHeader + record, std::nullopt, 1},
            {"one byte of a record", header + "\x01", EParseError::Truncated, 0},
            {"five bytes of a record", header + record.substr(0, 5), EParseError::Truncated, 0},
            {"one record", header + record, std::nullopt, 1},
            {"record and two bytes", header + record + "\x01\x02", EParseError::Truncated, 1},
            {"three records", header + record + record + record, std::nullopt, 3},
            {"carriage return separator", "\xFF\xFF\xFF\xFFservers\r" + record, EParseError::WrongHeader, 0},
            {"no separator", std::string(Quake2Header.substr(0, 11)), EParseError::WrongHeader, 0},
            {"wrong word", "\xFF\xFF\xFF\xFFServers\n" + record, EParseError::WrongHeader, 0},
            {"no prefix", "servers\n" + record + record, EParseError::WrongHeader, 0},
            {"empty", "", EParseError::WrongHeader, 0},
        });
}

TEST(MasterReply, Quake3HonoursEndMarksAndRecordFraming)
{
    const std::string header(Quake3Header);
    const std::string eot = "\\EOT";
    // "\EOT" ends the reply when nothing, or at most three zero bytes, follow it. Any other tail
    // makes the seven bytes from the backslash a record. So 00 00 01 parses as an address, a
    // single non-zero byte is a truncated record, and four zeros are a record followed by a stray
    // zero, which is Malformed. Each record must start with a backslash: any other byte there is
    // Malformed, and a backslash with fewer than six bytes after it is Truncated.
    CheckCases(
        Quake3,
        {
            {"header only", header, std::nullopt, 0},
            {"end mark", header + eot, std::nullopt, 0},
            {"end mark and one zero", header + eot + std::string(1, '\0'), std::nullopt, 0},
            {"end mark and three zeros", header + eot + std::string(3, '\0'), std::nullopt, 0},
            {"records then end mark", header + Record7 + Record7 + eot + std::string(3, '\0'), std::nullopt,
             2},
            // "\EOT" 00 00 01 is itself a record: 69.79.84.0 port 1.
            {"end mark bytes as a record", header + eot + "\x00\x00\x01"s, std::nullopt, 1},
            {"end mark and a non-zero byte", header + eot + "\x01", EParseError::Truncated, 0},
            {"end mark and four zeros", header + eot + std::string(4, '\0'), EParseError::Malformed, 1},
            {"record then letter", header + Record7 + "X123456", EParseError::Malformed, 1},
            {"record then three bytes", header + Record7 + "\\\x01\x02\x03", EParseError::Truncated, 1},
            {"one stray byte", header + "X", EParseError::Malformed, 0},
            {"lone backslash", header + "\\", EParseError::Truncated, 0},
            {"record without backslash", header + std::string(Record6) + "\x00"s, EParseError::Malformed, 0},
            {"header one byte short", header.substr(0, 21), EParseError::WrongHeader, 0},
            {"wrong case", "\xFF\xFF\xFF\xFFgetserversresponse" + Record7, EParseError::WrongHeader, 0},
            {"extended reply", "\xFF\xFF\xFF\xFFgetserversExtResponse" + Record7, EParseError::WrongHeader,
             0},
        });
}

TEST(MasterReply, Quake3EndMarkBytesAsRecordGiveTheirAddress)
{
    std::vector<SServerAddress> addresses;
    const auto bytes = Bytes(std::string(Quake3Header) + "\\EOT\x00\x00\x01"s);
    EXPECT_EQ(Quake3.ParseMasterReply(AsBytes(bytes), addresses), std::nullopt);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], (SServerAddress{0x454F5400u, 1}));
}

TEST(MasterReply, AddressesAreAppendedAndKeptOnError)
{
    // The vector starts non-empty to show that ParseMasterReply appends rather than replaces. The
    // two complete records stay in it even though the trailing two bytes make the reply Truncated.
    std::vector<SServerAddress> addresses{SServerAddress{7, 7}};
    const auto bytes = Bytes(std::string(Quake3Header) + Record7 + Record7 + "\\\x09");
    EXPECT_EQ(Quake3.ParseMasterReply(AsBytes(bytes), addresses), EParseError::Truncated);
    EXPECT_EQ(addresses, (std::vector<SServerAddress>{{7, 7}, RecordAddress, RecordAddress}));
}

TEST(MasterReply, AddressBytesAreBigEndian)
{
    const std::uint8_t bytes[6] = {0xC0, 0x00, 0x02, 0xFE, 0xFF, 0x01};
    // The first byte is the most significant in both fields. C0 00 02 FE becomes 0xC00002FE, and
    // FF 01 becomes port 0xFF01, which is 65281.
    EXPECT_EQ(DecodeAddress6(bytes), (SServerAddress{0xC00002FEu, 0xFF01}));
}
