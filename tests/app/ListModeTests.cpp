// quorvel --list <game> end to end: the real binary against fake masters and servers, inside a private
// network namespace where the catalogue's master host names resolve to 198.18.0.x.
#include "support/ChildProcess.h"
#include "support/FakeFarm.h"
#include "support/NetworkTest.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using Qvl::Query::GetGame;
using Qvl::Query::SServerAddress;
using QvlTest::CFakeFarm;
using QvlTest::EFakeReply;
using QvlTest::FakeMasterOf;
using QvlTest::FarmAddress;
using QvlTest::SFakeMaster;
using QvlTest::SFakeServer;
using testing::HasSubstr;
using testing::Not;

// Builds a Quake3-family fake whose info is backslash-separated key and value pairs. sv_maxclients
// is always 16, so every row made from it ends its count in /16. extra is appended as it stands,
// so it must begin with a backslash to add pairs, as in \gamename\q3urt43.
SFakeServer Quake3Server(SServerAddress address, const std::string& name, const std::string& map,
                         const std::string& extra = "")
{
    SFakeServer server;
    server.address = address;
    server.family = EProtocolFamily::Quake3;
    server.info = "\\sv_hostname\\" + name + "\\mapname\\" + map + "\\sv_maxclients\\16" + extra;
    return server;
}

// One --list run with HOME in a temporary directory.
struct SListRun
{
    // Becomes the child's HOME, so its config and log directories land here and go away with the
    // test.
    QvlTest::CTempDirectory home;
    QvlTest::SProcessResult result;

    // Mapping the XDG variables to nullopt unsets them, so the child places its directories under
    // HOME, which puts the log where LogFile looks. The tests pass /dev/full as standardOutput to
    // make every write to standard output fail.
    void Run(const std::string& game, const std::string& standardOutput = {})
    {
        result = QvlTest::RunProcess({QUORVEL_BINARY, "--list", game},
                                     {{"HOME", home.Path().string()},
                                      {"XDG_CONFIG_HOME", std::nullopt},
                                      {"XDG_STATE_HOME", std::nullopt}},
                                     standardOutput);
    }

    // Returns the first entry the iterator yields. Directory order is unspecified, so this holds
    // only while the run wrote a single log file. An empty directory gives an empty string, and a
    // missing one makes directory_iterator throw.
    std::string LogFile() const
    {
        const auto directory = home / ".local/state/quorvel/logs";
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            return QvlTest::ReadFile(entry.path());
        return {};
    }
};

// Where the system caps socket buffers below 1 MiB (the usual default), every engine start warns once.
std::string WithoutReceiveBufferWarning(const std::string& err)
{
    std::string kept;
    std::size_t start = 0;
    while (start < err.size())
    {
        // Cuts one past the next newline, or at the end when no newline remains. For "a\nbc" (size
        // 4), the first pass finds '\n' at 1 and takes "a\n". The second finds none, min(npos, 3)
        // + 1 = 4, and takes "bc". An empty err skips the loop.
        const std::size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
        const std::string line = err.substr(start, end - start);
        if (line.find("Cannot enlarge the receive buffer") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

// Fails the test with the farm's own error text when the fakes cannot start.
void StartFarm(CFakeFarm& farm)
{
    std::string error;
    ASSERT_TRUE(farm.Start(error)) << error;
}

// Per the expected output, FarmAddress(n) is 198.18.1.(n+1) on port 27960 unless a port is given.
// Numeric order puts .9 before .10, which text order would reverse. Two servers on one IP sort by
// port, 27960 before 27961.
QVL_NETWORK_TEST(ListMode, Quake3ServersArePrintedInNumericAddressOrder)
{
    const SServerAddress nine = FarmAddress(8); // 198.18.1.9
    const SServerAddress ten = FarmAddress(9);  // 198.18.1.10
    const SServerAddress tenOtherPort = {ten.ip, 27961};
    const SServerAddress modded = FarmAddress(20);
    const SServerAddress silent = FarmAddress(21);

    CFakeFarm farm;
    // The ^1 and ^7 colour codes are stripped from the printed name, and the two player lines make
    // 2/16.
    SFakeServer coloured = Quake3Server(ten, "^1Red ^7Server", "q3dm17");
    coloured.playerLines = {"3 48 \"^2Grunt\"", "7 60 \"Sarge\""};
    farm.AddServer(coloured);
    // An empty name still leaves the blank before it, so this row ends in "q3tourney2 ".
    farm.AddServer(Quake3Server(nine, "", "q3tourney2"));
    // Terminal controls in a name: ESC (C0), DEL and CSI (C1, written in UTF-8).
    farm.AddServer(Quake3Server(tenOtherPort,
                                "Second\x1b[2J\x7f port\xc2\x9b"
                                "1m!",
                                "q3dm6"));
    // The gamename key marks a mod. The server answers but is left out of the list.
    farm.AddServer(Quake3Server(modded, "Urban", "ut4_turnpike", "\\gamename\\q3urt43"));
    SFakeServer quiet = Quake3Server(silent, "Quiet", "q3dm1");
    // Never answers, so it is missing from the output and is the one of five counted as silent.
    quiet.reply = EFakeReply::Silent;
    farm.AddServer(quiet);
    // Master 0 lists its servers out of order, so the printed order comes from the program's own
    // sort.
    farm.AddMaster(FakeMasterOf(EGame::Quake3, 0, {tenOtherPort, modded, ten}));
    farm.AddMaster(FakeMasterOf(EGame::Quake3, 1, {nine, silent}));
    farm.AddMaster(FakeMasterOf(EGame::Quake3, 2, {}, EFakeReply::Silent));
    StartFarm(farm);

    SListRun run;
    run.Run("quake3");

    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    // Each row holds the address, players/maxclients, the map and the name. The ESC, DEL and C1
    // bytes are dropped from the third name, while the printable rest, such as [2J and 1m!, stays.
    EXPECT_EQ(run.result.out, "198.18.1.9:27960 0/16 q3tourney2 \n"
                              "198.18.1.10:27960 2/16 q3dm17 Red Server\n"
                              "198.18.1.10:27961 0/16 q3dm6 Second[2J port1m!\n");
    // The master that never answered is named on standard error as its log-file line, without colour.
    EXPECT_THAT(run.result.err,
                HasSubstr("] [WARNING] [Net] Quake III Arena: master " +
                          std::string(GetGame(EGame::Quake3).masters[2].host) + " did not answer\n"));
    // No colour escape reaches the captured standard error, and INFO lines go only to the log
    // file.
    EXPECT_THAT(run.result.err, Not(HasSubstr("\x1b")));
    EXPECT_THAT(run.result.err, Not(HasSubstr("[INFO]")));

    const std::string log = run.LogFile();
    // The mod-marked server answered; it is only left out of the list.
    EXPECT_THAT(log, HasSubstr("[INFO] [Net] Quake III Arena: 4 of 5 servers answered in "));
    EXPECT_THAT(log, HasSubstr("[INFO] [Quorvel] Quorvel 1.1.0 started\n"));
}

// This family's info keys carry no sv_ prefix. b is copied from a with its player lines cleared,
// which gives 0/12. The master lists second before first, yet first prints first.
QVL_NETWORK_TEST(ListMode, Quake2FamilyServersArePrinted)
{
    const SServerAddress first = FarmAddress(1, 27910);
    const SServerAddress second = FarmAddress(2, 27910);

    CFakeFarm farm;
    SFakeServer a;
    a.address = second;
    a.family = EProtocolFamily::Quake2;
    a.info = "\\hostname\\Bagman Heaven\\mapname\\kpdm1\\maxclients\\8";
    a.playerLines = {"5 40 \"Nick\""};
    farm.AddServer(a);
    SFakeServer b = a;
    b.address = first;
    b.info = "\\hostname\\Poisonville\\mapname\\team_rival\\maxclients\\12";
    b.playerLines = {};
    farm.AddServer(b);
    farm.AddMaster(FakeMasterOf(EGame::Kingpin, 0, {second, first}));
    StartFarm(farm);

    SListRun run;
    run.Run("kingpin");

    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.result.out, "198.18.1.2:27910 0/12 team_rival Poisonville\n"
                              "198.18.1.3:27910 1/8 kpdm1 Bagman Heaven\n");
    // Apart from the receive-buffer warning, a run where everything answers writes nothing to
    // standard error.
    EXPECT_EQ(WithoutReceiveBufferWarning(run.result.err), "");
}

// All three masters answer, two of them with empty lists, so the only failure left is the write to
// /dev/full. It ends the run with 1, and its message goes both to standard error and to the log.
QVL_NETWORK_TEST(ListMode, AListThatCannotBeWrittenFails)
{
    const SServerAddress server = FarmAddress(1);
    CFakeFarm farm;
    farm.AddServer(Quake3Server(server, "Full", "q3dm7"));
    farm.AddMaster(FakeMasterOf(EGame::Quake3, 0, {server}));
    farm.AddMaster(FakeMasterOf(EGame::Quake3, 1, {}));
    farm.AddMaster(FakeMasterOf(EGame::Quake3, 2, {}));
    StartFarm(farm);

    SListRun run;
    run.Run("quake3", "/dev/full");

    const std::string error = "] [ERROR] [Quorvel] Cannot write the Quake III Arena server list to standard "
                              "output: No space left on "
                              "device\n";
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_THAT(run.result.err, HasSubstr(error));
    EXPECT_THAT(run.LogFile(), HasSubstr(error));
}

// One master lists a server that never answers, and the other replies with garbage. With no answer
// the run ends with 1 and prints nothing, and the log names the first silent server.
QVL_NETWORK_TEST(ListMode, NoServerAnsweringFailsWithTheGamesName)
{
    const SServerAddress silent = FarmAddress(1);
    CFakeFarm farm;
    SFakeServer quiet = Quake3Server(silent, "Quiet", "oasis");
    quiet.reply = EFakeReply::Silent;
    farm.AddServer(quiet);
    farm.AddMaster(FakeMasterOf(EGame::Et, 0, {silent}));
    farm.AddMaster(FakeMasterOf(EGame::Et, 1, {}, EFakeReply::Garbage));
    StartFarm(farm);

    SListRun run;
    run.Run("et");

    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_THAT(run.result.err, HasSubstr("] [ERROR] [Quorvel] No Enemy Territory server answered\n"));
    EXPECT_THAT(run.LogFile(), HasSubstr("[WARNING] [Net] Enemy Territory: 1 servers did not answer, first " +
                                         silent.ToString()));
}

// Only master 0 of this game is faked, and it stays silent. Its warning comes first, then the
// error that no server answered.
QVL_NETWORK_TEST(ListMode, EveryMasterFailingPrintsNothing)
{
    CFakeFarm farm;
    farm.AddMaster(FakeMasterOf(EGame::Rtcw, 0, {}, EFakeReply::Silent));
    StartFarm(farm);

    SListRun run;
    run.Run("rtcw");

    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_THAT(run.result.err,
                HasSubstr("] [WARNING] [Net] Return to Castle Wolfenstein: master " +
                          std::string(GetGame(EGame::Rtcw).masters[0].host) + " did not answer\n"));
    EXPECT_THAT(run.result.err,
                HasSubstr("] [ERROR] [Quorvel] No Return to Castle Wolfenstein server answered\n"));
}

} // namespace
