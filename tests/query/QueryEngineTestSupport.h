#pragma once

#include "query/QueryClient.h"
#include "query/QueryResult.h"
#include "support/FakeFarm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace QvlTest
{

// The owner's side of a query client in a test: counts wakes and keeps every result taken, in order.
class CResultCollector
{
public:
    std::function<void()> WakeFunction()
    {
        return [this]
        {
            m_wakes.fetch_add(1);
            {
                const std::lock_guard lock(m_mutex);
                m_woken = true;
            }
            m_condition.notify_one();
        };
    }

    int Wakes() const { return m_wakes.load(); }

    // Takes results after every wake (and at least every 50 ms) until `done` holds for everything taken so
    // far, or the limit passes.
    bool WaitUntil(Qvl::Net::CQueryClient& client,
                   const std::function<bool(const std::vector<Qvl::Net::QueryResult>&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            client.TakeResults(results);
            if (done(results))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::unique_lock lock(m_mutex);
            m_condition.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_woken; });
            m_woken = false;
        }
    }

    // Until the refresh of this game with this generation reported its end.
    bool WaitForDone(Qvl::Net::CQueryClient& client, Qvl::Query::EGame game, std::uint32_t generation,
                     std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return WaitUntil(
            client,
            [&](const std::vector<Qvl::Net::QueryResult>& taken)
            {
                for (const Qvl::Net::QueryResult& result : taken)
                    if (const auto* end = std::get_if<Qvl::Net::SRefreshDone>(&result))
                        if (end->game == game && end->generation == generation)
                            return true;
                return false;
            },
            limit);
    }

    std::vector<Qvl::Net::QueryResult> results;

private:
    std::atomic<int> m_wakes{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_woken = false;
};

// Every result of one alternative, in order.
template <class T>
std::vector<T> ResultsOf(const std::vector<Qvl::Net::QueryResult>& results)
{
    std::vector<T> found;
    for (const Qvl::Net::QueryResult& result : results)
        if (const T* alternative = std::get_if<T>(&result))
            found.push_back(*alternative);
    return found;
}

// Every address listed, over all SServersListed results, in order.
inline std::vector<Qvl::Query::SServerAddress>
ListedAddresses(const std::vector<Qvl::Net::QueryResult>& results)
{
    std::vector<Qvl::Query::SServerAddress> addresses;
    for (const auto& listed : ResultsOf<Qvl::Net::SServersListed>(results))
        addresses.insert(addresses.end(), listed.servers.begin(), listed.servers.end());
    return addresses;
}

inline std::uint32_t GenerationOf(const Qvl::Net::QueryResult& result)
{
    return std::visit([](const auto& alternative) { return alternative.generation; }, result);
}

inline Qvl::Query::EGame GameOf(const Qvl::Net::QueryResult& result)
{
    return std::visit([](const auto& alternative) { return alternative.game; }, result);
}

// A started farm and a started client whose owner side collects the results.
struct SEngineFixture
{
    // The client goes first: its engine calls the collector's wake until it stops.
    CResultCollector collector;
    CFakeFarm farm;
    Qvl::Net::CQueryClient client;

    void Start()
    {
        std::string error;
        ASSERT_TRUE(farm.Start(error)) << error;
        ASSERT_TRUE(client.Start(collector.WakeFunction()));
    }
};

} // namespace QvlTest
