#pragma once

#include "core/Logging.h"
#include "query/ParseError.h"
#include "query/ServerAddress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Net
{

// The counters of one refresh. Each "first" field is written only while its count is still 0.
struct SRefreshStatistics
{
    std::uint64_t listed = 0;
    std::uint64_t answered = 0;
    std::uint64_t silent = 0;
    Query::SServerAddress firstSilent;
    std::uint64_t unreadableReplies = 0;
    Query::SServerAddress firstUnreadable;
    Query::EParseError firstUnreadableError = Query::EParseError::WrongHeader;
    std::uint64_t badPlayerLines = 0;
    std::uint64_t nonPublic = 0;
    Query::SServerAddress firstNonPublic;
    std::uint64_t badMasterDatagrams = 0;
    Query::EParseError firstMasterError = Query::EParseError::WrongHeader;
    std::uint64_t overCap = 0;
    std::uint64_t sendFailures = 0;
    Query::SServerAddress firstSendFailure;
    std::int32_t firstSendErrno = 0;
    std::uint64_t receiveFailures = 0;
    std::int32_t firstReceiveErrno = 0;

    void CountSilent(const Query::SServerAddress& address);
    void CountUnreadable(const Query::SServerAddress& address, Query::EParseError error);
    void CountNonPublic(const Query::SServerAddress& address);
    void CountBadMasterDatagram(Query::EParseError error);
    void CountSendFailure(const Query::SServerAddress& address, int error);
    void CountReceiveFailure(int error);
};

struct SStatisticsLine
{
    Prx::Logging::ELogLevel level = Prx::Logging::ELogLevel::Info;
    std::string text;
};

// The lines logged when a refresh ends: the summary, then one warning per kind of trouble met.
std::vector<SStatisticsLine> FormatStatistics(std::string_view displayName,
                                              const SRefreshStatistics& statistics, double seconds);

} // namespace Qvl::Net
