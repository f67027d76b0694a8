/*
 * Keeps one refresh's counters, together with the first address or error seen for each kind of
 * trouble. It then renders them as log lines: an Info summary followed by one Warning per non-zero
 * counter, in a fixed order.
 */
#include "query/RefreshStatistics.h"

#include "query/NetLog.h"

#include <fmt/format.h>

namespace Qvl::Net
{

void SRefreshStatistics::CountSilent(const Query::SServerAddress& address)
{
    // The post-increment tests the old count, so only the first silent server is recorded; e.g.
    // three timeouts leave silent at 3 and firstSilent at the first address.
    if (silent++ == 0)
        firstSilent = address;
}

void SRefreshStatistics::CountUnreadable(const Query::SServerAddress& address, Query::EParseError error)
{
    if (unreadableReplies++ == 0)
    {
        firstUnreadable = address;
        firstUnreadableError = error;
    }
}

void SRefreshStatistics::CountNonPublic(const Query::SServerAddress& address)
{
    if (nonPublic++ == 0)
        firstNonPublic = address;
}

void SRefreshStatistics::CountBadMasterDatagram(Query::EParseError error)
{
    if (badMasterDatagrams++ == 0)
        firstMasterError = error;
}

void SRefreshStatistics::CountSendFailure(const Query::SServerAddress& address, int error)
{
    if (sendFailures++ == 0)
    {
        firstSendFailure = address;
        firstSendErrno = error;
    }
}

void SRefreshStatistics::CountReceiveFailure(int error)
{
    if (receiveFailures++ == 0)
        firstReceiveErrno = error;
}

std::vector<SStatisticsLine> FormatStatistics(std::string_view displayName, const SRefreshStatistics& s,
                                              double seconds)
{
    using Prx::Logging::ELogLevel;
    std::vector<SStatisticsLine> lines;
    // The summary line always appears, even when nothing was listed; e.g. "12 of 40 servers
    // answered in 3.2 s".
    lines.push_back({ELogLevel::Info, fmt::format("{}: {} of {} servers answered in {:.1f} s", displayName,
                                                  s.answered, s.listed, seconds)});
    // Captures the list by reference so each call appends one line at Warning level.
    const auto warn = [&lines](std::string text) { lines.push_back({ELogLevel::Warning, std::move(text)}); };
    // Each block is skipped when its counter is zero, so its first field, still at its default
    // then, is never printed.
    if (s.silent != 0)
        warn(fmt::format("{}: {} servers did not answer, first {}", displayName, s.silent,
                         s.firstSilent.ToString()));
    if (s.unreadableReplies != 0)
        warn(fmt::format("{}: {} status replies were unreadable, first from {} ({})", displayName,
                         s.unreadableReplies, s.firstUnreadable.ToString(),
                         Query::ParseErrorText(s.firstUnreadableError)));
    if (s.badPlayerLines != 0)
        warn(fmt::format("{}: {} player lines were unreadable", displayName, s.badPlayerLines));
    if (s.nonPublic != 0)
        warn(fmt::format("{}: masters listed {} addresses no public server can have, first {}; they were not "
                         "asked",
                         displayName, s.nonPublic, s.firstNonPublic.ToString()));
    if (s.badMasterDatagrams != 0)
        warn(fmt::format("{}: {} master datagrams were unreadable ({}); their complete entries were kept",
                         displayName, s.badMasterDatagrams, Query::ParseErrorText(s.firstMasterError)));
    if (s.overCap != 0)
        warn(fmt::format("{}: a master listed {} more servers than one master may; they were ignored",
                         displayName, s.overCap));
    if (s.sendFailures != 0)
        warn(fmt::format("{}: {} status requests could not be sent, first to {}: {}", displayName,
                         s.sendFailures, s.firstSendFailure.ToString(), ErrnoText(s.firstSendErrno)));
    if (s.receiveFailures != 0)
        warn(fmt::format("{}: receiving failed {} times: {}", displayName, s.receiveFailures,
                         ErrnoText(s.firstReceiveErrno)));
    return lines;
}

} // namespace Qvl::Net
