/*
 * Checks delivery of queued log messages to sink callbacks. A message logged with the Sinks output
 * waits until its category or the logger flushes. It then goes to that category's own sinks first
 * and then to global sinks: raw sinks get the bare text, formatted sinks the full line. Each
 * category keeps the last HistoryLimit delivered messages, which a new sink can have replayed.
 * Sinks are removed by owner pointer, and the fixture's categories are registered by the session
 * built after them.
 */
#include "core/LogTestSupport.h"
#include "core/Logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{

using namespace Prx::Logging;
using testing::ElementsAre;
using testing::IsEmpty;

// A global sink that records what it receives and is removed at the end of the test.
class CGlobalSink
{
public:
    // raw 1 gives the bare text and 0 the formatted line. replay 1 feeds the kept history of every
    // category to the new sink at once, as the replay test shows.
    CGlobalSink(std::int32_t raw, std::int32_t replay)
    {
        CLogger::Instance().AddSink(
            this, [this](const SLogMessage& message) { messages.push_back(message); }, raw, replay);
    }
    // Removes every global sink this object owns, so the callback cannot run after messages is
    // gone.
    ~CGlobalSink() { CLogger::Instance().RemoveSinks(this); }
    CGlobalSink(const CGlobalSink&) = delete;
    CGlobalSink& operator=(const CGlobalSink&) = delete;

    // Texts of the messages of the given categories only: other tests' categories may be registered too.
    std::vector<std::string> Texts(const std::set<std::string_view>& categories) const
    {
        std::vector<std::string> texts;
        for (const auto& message : messages)
            if (categories.contains(message.category))
                texts.push_back(message.text);
        return texts;
    }

    std::vector<SLogMessage> messages;
};

class LogSinks : public testing::Test
{
protected:
    // Declared before m_session so both categories exist when it initializes the logger. Members
    // are destroyed in reverse, so the session terminates before the categories end.
    CLogCategory m_net{"SinkNet"};
    CLogCategory m_prx{"SinkPrx"};
    // Only the Sinks output is enabled, so nothing goes to the console or a file.
    QvlTest::CLoggerSession m_session{{}, {}, ELogOutput::Sinks};
};

TEST_F(LogSinks, FormattedSinkGetsTheFileLineAndRawSinkTheText)
{
    CGlobalSink formatted(0, 0);
    CGlobalSink raw(1, 0);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "hello");
    // Nothing reaches a sink before a flush; FlushAll delivers the pending messages of every
    // registered category.
    CLogger::Instance().FlushAll();

    ASSERT_EQ(formatted.messages.size(), 1u);
    ASSERT_EQ(raw.messages.size(), 1u);
    const SLogMessage& line = formatted.messages[0];
    // The formatted line is the time text in brackets, the level tag, the category in brackets,
    // then the text.
    EXPECT_EQ(line.text, "[" + line.timeText + "] [INFO] [SinkNet] hello");
    EXPECT_EQ(line.level, ELogLevel::Info);
    EXPECT_EQ(line.category, "SinkNet");
    // Here the call's All, with only Sinks enabled, is reported as Sinks.
    EXPECT_EQ(line.outputs, ELogOutput::Sinks);
    EXPECT_EQ(raw.messages[0].text, "hello");
    // Both sinks receive the same message, so the raw copy carries the same timestamp.
    EXPECT_EQ(raw.messages[0].timestamp, line.timestamp);
}

TEST_F(LogSinks, CategorySinksHearOnlyTheirCategoryAndComeBeforeGlobalSinks)
{
    std::vector<std::string> order;
    m_net.AddSink(
        this, [&order](const SLogMessage& message) { order.push_back("category " + message.text); }, 1);
    // m_prx has no category sink, so "b" appears once, from the global sink, while "a" goes to the
    // category sink before the global one.
    CLogger::Instance().AddSink(
        this,
        [&order](const SLogMessage& message)
        {
            if (message.category == "SinkNet" || message.category == "SinkPrx")
                order.push_back("global " + message.text);
        },
        1, 0);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "a");
    Log(m_prx, ELogLevel::Info, ELogOutput::All, "b");
    m_net.Flush();
    m_prx.Flush();
    // Both callbacks hold order by reference, so they are removed before it goes out of scope.
    CLogger::Instance().RemoveSinks(this);
    m_net.RemoveSinks(this);
    EXPECT_THAT(order, ElementsAre("category a", "global a", "global b"));
}

TEST_F(LogSinks, HistoryKeepsTheLast1024DeliveredMessages)
{
    for (int i = 0; i < 1500; ++i)
        Log(m_net, ELogLevel::Info, ELogOutput::All, std::to_string(i));
    // History holds delivered messages, so the flush comes before the replay.
    m_net.Flush();

    std::vector<std::string> replayed;
    m_net.AddSink(
        this, [&replayed](const SLogMessage& message) { replayed.push_back(message.text); }, 1);
    m_net.ReplayHistory(this);
    m_net.RemoveSinks(this);
    ASSERT_EQ(replayed.size(), HistoryLimit);
    // 1500 messages against HistoryLimit (1024) drop the oldest 1500 − 1024 = 476, so the replay
    // runs from "476" to "1499".
    EXPECT_EQ(replayed.front(), "476");
    EXPECT_EQ(replayed.back(), "1499");
}

TEST_F(LogSinks, ReplayFeedsEveryCategoryHistoryInTimestampOrderThenOnlyNewMessages)
{
    std::vector<std::string> logged;
    for (int i = 0; i < 15; ++i)
    {
        // i % 3 == 2 sends i = 2, 5, 8, 11 and 14 to m_net and the other ten to m_prx.
        CLogCategory& category = i % 3 == 2 ? m_net : m_prx; // 10 on one, 5 on the other, interleaved
        logged.push_back(category.GetName() + std::to_string(i));
        Log(category, ELogLevel::Info, ELogOutput::All, logged.back());
    }
    // m_net's five messages are still pending when the sink is added. The replay still delivers
    // all fifteen, merged by timestamp, which matches the order they were logged.
    m_prx.Flush(); // one history filled before the other was flushed

    CGlobalSink sink(1, 1);
    const std::set<std::string_view> ours{"SinkNet", "SinkPrx"};
    EXPECT_EQ(sink.Texts(ours), logged);
    EXPECT_TRUE(std::is_sorted(sink.messages.begin(), sink.messages.end(),
                               [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; }));

    // After the replay the sink gets only messages delivered later; nothing from the history comes
    // again.
    sink.messages.clear();
    Log(m_net, ELogLevel::Info, ELogOutput::All, "new");
    CLogger::Instance().FlushAll();
    EXPECT_THAT(sink.Texts(ours), ElementsAre("new"));
}

TEST_F(LogSinks, SinkWithoutReplayGetsNothingLoggedBeforeIt)
{
    Log(m_net, ELogLevel::Info, ELogOutput::All, "flushed earlier");
    CLogger::Instance().FlushAll();
    Log(m_net, ELogLevel::Info, ELogOutput::All, "still pending");
    // "still pending" was queued before this sink existed, so even though it is delivered after
    // the sink is added, a sink without replay does not get it.
    CGlobalSink sink(1, 0);
    CLogger::Instance().FlushAll();
    EXPECT_THAT(sink.messages, IsEmpty());

    Log(m_net, ELogLevel::Info, ELogOutput::All, "after");
    CLogger::Instance().FlushAll();
    EXPECT_THAT(sink.Texts({"SinkNet"}), ElementsAre("after"));
}

TEST_F(LogSinks, MessageWithoutTheSinksBitNeverReachesSinksOrHistory)
{
    CGlobalSink sink(1, 0);
    // The call's outputs lack Sinks here; in the next call the enabled outputs lack it. A message
    // reaches sinks and history only when both have the bit.
    Log(m_net, ELogLevel::Info, ELogOutput::File, "call without sinks");
    CLogger::Instance().SetOutputs(ELogOutput::Console | ELogOutput::File);
    Log(m_net, ELogLevel::Info, ELogOutput::File | ELogOutput::Sinks, "outputs without sinks");
    CLogger::Instance().SetOutputs(ELogOutput::Sinks);
    CLogger::Instance().FlushAll();
    EXPECT_THAT(sink.messages, IsEmpty());

    std::vector<std::string> history;
    m_net.AddSink(
        this, [&history](const SLogMessage& message) { history.push_back(message.text); }, 1);
    m_net.ReplayHistory(this);
    m_net.RemoveSinks(this);
    EXPECT_THAT(history, IsEmpty());
}

TEST_F(LogSinks, MessageLoggedByASinkArrivesWithTheNextFlush)
{
    std::vector<std::string> received;
    m_net.AddSink(
        this,
        [this, &received](const SLogMessage& message)
        {
            received.push_back(message.text);
            // A message logged inside a sink during a flush is only queued. That flush does not
            // deliver it; the next one does.
            if (message.text == "first")
                Log(m_net, ELogLevel::Info, ELogOutput::All, "from the sink");
        },
        1);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "first");
    m_net.Flush();
    EXPECT_THAT(received, ElementsAre("first"));
    m_net.Flush();
    m_net.RemoveSinks(this);
    EXPECT_THAT(received, ElementsAre("first", "from the sink"));
}

TEST_F(LogSinks, RemoveSinksGoesByOwnerAndByList)
{
    int globalCalls = 0;
    int categoryCalls = 0;
    const int otherOwner = 0;
    CLogger::Instance().AddSink(
        this, [&globalCalls](const SLogMessage&) { ++globalCalls; }, 1, 0);
    m_net.AddSink(
        this, [&categoryCalls](const SLogMessage&) { ++categoryCalls; }, 1);

    // Removing an unknown owner removes nothing, so "both" reaches both sinks. The logger's
    // RemoveSinks drops only the global sink, so "category only" reaches the category sink. After
    // the category's RemoveSinks, "nobody" reaches neither sink. That gives 1 global call and 2
    // category calls.
    CLogger::Instance().RemoveSinks(&otherOwner);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "both");
    m_net.Flush();
    CLogger::Instance().RemoveSinks(this);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "category only");
    m_net.Flush();
    m_net.RemoveSinks(this);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "nobody");
    m_net.Flush();

    EXPECT_EQ(globalCalls, 1);
    EXPECT_EQ(categoryCalls, 2);
}

TEST_F(LogSinks, OperationsByNameReachOnlyRegisteredCategories)
{
    auto& logger = CLogger::Instance();
    // "all" is a wildcard name and never a registered category, so setting it fails. An unknown
    // name reads as level 7 and an unknown id as an empty name.
    EXPECT_FALSE(logger.SetCategoryLevel("all", 0));
    EXPECT_EQ(logger.GetCategoryLevel("NoSuchCategory"), 7);
    EXPECT_EQ(logger.GetCategoryName(logger.GetCategoryId("NoSuchCategory")), "");
    EXPECT_EQ(logger.GetCategoryName(m_net.GetId()), "SinkNet");
    // A superset check, because categories from other tests may also be registered.
    EXPECT_THAT(logger.GetCategoryNames(), testing::IsSupersetOf({"SinkNet", "SinkPrx"}));

    EXPECT_TRUE(logger.SetCategoryLevel("SinkNet", 1));
    EXPECT_EQ(m_net.GetLevel(), 1);
    EXPECT_EQ(logger.GetCategoryLevel("SinkNet"), 1);
    // Name lookups are case-sensitive, so "sinknet" changes nothing.
    EXPECT_FALSE(logger.SetCategoryLevel("sinknet", 2));
    EXPECT_EQ(m_net.GetLevel(), 1);
}

TEST_F(LogSinks, AfterTerminateFlushAllReachesNoCategoryAndPendingMessagesStay)
{
    CGlobalSink sink(1, 0);
    Log(m_net, ELogLevel::Info, ELogOutput::All, "pending at shut-down");
    // Terminate unregisters every category, so FlushAll reaches none of them. The message stays
    // queued in its category, and the category's own Flush still delivers it to the global sink.
    // The fixture's session calls Terminate again when the test ends.
    CLogger::Instance().Terminate();
    CLogger::Instance().FlushAll();
    EXPECT_THAT(sink.messages, IsEmpty());
    EXPECT_THAT(CLogger::Instance().GetCategoryNames(), IsEmpty());
    m_net.Flush();
    EXPECT_THAT(sink.Texts({"SinkNet"}), ElementsAre("pending at shut-down"));
}

} // namespace
