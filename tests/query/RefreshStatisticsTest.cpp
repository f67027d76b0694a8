/*
 * Checks how FormatStatistics turns refresh counters into log lines: a refresh with no trouble
 * yields only an INFO summary, while each kind of trouble adds one WARNING after it in a fixed
 * order. Lines prefixes each line with its level so whole outputs compare as plain string vectors,
 * and Address builds addresses 1.2.3.x on port 27960 for the failure counters.
 */
#include "query/RefreshStatistics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace Qvl::Net;
using Qvl::Query::EParseError;
using Qvl::Query::SServerAddress;

namespace
{

// Formats under one fixed game name, so every expected line starts with it; any level other than
// Info is written as WARNING.
std::vector<std::string> Lines(const SRefreshStatistics& statistics, double seconds)
{
    std::vector<std::string> lines;
    for (const SStatisticsLine& line : FormatStatistics("Quake III Arena", statistics, seconds))
        lines.push_back(std::string(line.level == Prx::Logging::ELogLevel::Info ? "INFO " : "WARNING ") +
                        line.text);
    return lines;
}

SServerAddress Address(std::uint8_t last)
{
    return SServerAddress{0x01020300u + last, 27960};
}

} // namespace

TEST(RefreshStatistics, CleanRefreshLogsTheSummaryOnly)
{
    SRefreshStatistics statistics;
    // Seconds print with one decimal, so 0.04 shows as 0.0 here and 12.345 as 12.3 below.
    EXPECT_EQ(Lines(statistics, 0.04),
              std::vector<std::string>{"INFO Quake III Arena: 0 of 0 servers answered in 0.0 s"});
    statistics.listed = 120;
    statistics.answered = 120;
    EXPECT_EQ(Lines(statistics, 12.345),
              std::vector<std::string>{"INFO Quake III Arena: 120 of 120 servers answered in 12.3 s"});
}

TEST(RefreshStatistics, TroubledRefreshLogsOneWarningPerKindInFixedOrder)
{
    SRefreshStatistics statistics;
    statistics.listed = 10;
    statistics.answered = 3;
    // Only the first of each kind is remembered.
    statistics.CountSilent(Address(1));
    statistics.CountSilent(Address(2));
    statistics.CountUnreadable(Address(3), EParseError::WrongHeader);
    statistics.CountUnreadable(Address(4), EParseError::Malformed);
    statistics.badPlayerLines = 5;
    statistics.CountNonPublic(SServerAddress{0x0A000001u, 27960});
    statistics.CountBadMasterDatagram(EParseError::Truncated);
    statistics.overCap = 904;
    statistics.CountSendFailure(Address(5), ENETUNREACH);
    statistics.CountReceiveFailure(ECONNREFUSED);
    // Two receive failures give a count of 2, but the warning names only the first errno.
    statistics.CountReceiveFailure(ENOMEM);

    const std::vector<std::string> expected{
        "INFO Quake III Arena: 3 of 10 servers answered in 2.0 s",
        "WARNING Quake III Arena: 2 servers did not answer, first 1.2.3.1:27960",
        "WARNING Quake III Arena: 2 status replies were unreadable, first from 1.2.3.3:27960 (wrong header)",
        "WARNING Quake III Arena: 5 player lines were unreadable",
        "WARNING Quake III Arena: masters listed 1 addresses no public server can have, first "
        "10.0.0.1:27960; "
        "they were not asked",
        "WARNING Quake III Arena: 1 master datagrams were unreadable (truncated); their complete entries "
        "were "
        "kept",
        "WARNING Quake III Arena: a master listed 904 more servers than one master may; they were ignored",
        "WARNING Quake III Arena: 1 status requests could not be sent, first to 1.2.3.5:27960: Network is "
        "unreachable",
        "WARNING Quake III Arena: receiving failed 2 times: Connection refused",
    };
    // 1.96 seconds rounds to 2.0 in the summary line.
    EXPECT_EQ(Lines(statistics, 1.96), expected);
}
