#pragma once

#include "query/Catalogue.h"
#include "query/ServerAddress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QvlTest
{

// Fake masters and game servers on one thread of their own, each on its own UDP socket and replying from
// the socket that was asked. Configure them, Start, let the engine talk to them, then read what they were
// asked. Inside a private namespace (support/NetworkNamespace.h) they sit on 198.18.x.y; on plain
// loopback they use 127.0.0.1 with a port the system picks (port 0).

enum class EFakeReply : std::uint8_t
{
    Answer,  // the right reply
    Silent,  // nothing
    Garbage, // a datagram no parser can read
};

using FakeTime = std::chrono::steady_clock::time_point;

struct SFakeServer
{
    Qvl::Query::SServerAddress address;
    Qvl::Query::EProtocolFamily family = Qvl::Query::EProtocolFamily::Quake3;
    // The info line without its line end; player lines follow it, one per line.
    std::string info = "\\sv_hostname\\Fake server\\mapname\\q3dm17\\sv_maxclients\\16";
    std::vector<std::string> playerLines;
    EFakeReply reply = EFakeReply::Answer;
    std::chrono::milliseconds delay{0};
    std::uint32_t ignoreFirst = 0; // requests left unanswered before answering
};

struct SFakeMaster
{
    Qvl::Query::SServerAddress address;
    Qvl::Query::EProtocolFamily family = Qvl::Query::EProtocolFamily::Quake3;
    std::vector<Qvl::Query::SServerAddress> listed;
    std::size_t perDatagram = 100; // address records per datagram
    bool endMark = true;           // the Quake III family's "\EOT" after the last record
    EFakeReply reply = EFakeReply::Answer;
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds repeat{0}; // when set, the whole reply goes out again this often, without end
    // Until ReleaseMasters, a request is answered with a reply that lists nobody, sent again every half
    // second, so that the engine keeps listening (for up to 10 s); the list goes out on release.
    bool held = false;
};

class CFakeFarm
{
public:
    CFakeFarm();
    ~CFakeFarm();
    CFakeFarm(const CFakeFarm&) = delete;
    CFakeFarm& operator=(const CFakeFarm&) = delete;

    // Before Start. The returned index names the endpoint in the queries below.
    std::size_t AddServer(SFakeServer server);
    std::size_t AddMaster(SFakeMaster master);

    // Binds every socket and starts the thread; the error says which bind failed.
    bool Start(std::string& error);
    void Stop();
    // Lets the held masters answer what they were asked so far, and from now on answer at once.
    void ReleaseMasters();

    // The bound address (with the port the system picked for port 0).
    Qvl::Query::SServerAddress ServerAddress(std::size_t server) const;
    std::vector<FakeTime> ServerRequests(std::size_t server) const;
    std::vector<FakeTime> MasterRequests(std::size_t master) const;
    std::string LastMasterRequest(std::size_t master) const;
    // Datagrams that were not the request the endpoint's family expects.
    std::uint64_t WrongRequests() const;
    // Where the latest request came from: the engine's socket.
    std::optional<Qvl::Query::SServerAddress> LastClient() const;

    // The datagrams an endpoint sends, built from its settings.
    static std::string StatusReply(const SFakeServer& server);
    static std::vector<std::string> MasterReplies(const SFakeMaster& master);
    static std::string MasterHeader(Qvl::Query::EProtocolFamily family);

private:
    struct SEndpoint;
    struct SPending;
    void Run();
    void HandleReadable(SEndpoint& endpoint);
    bool Released() const;

    std::vector<std::unique_ptr<SEndpoint>> m_endpoints;
    std::vector<std::size_t> m_servers; // endpoint index per server
    std::vector<std::size_t> m_masters; // endpoint index per master
    int m_epoll = -1;
    int m_stopSignal = -1;
    int m_releaseSignal = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex; // guards what the queries above read
    std::optional<Qvl::Query::SServerAddress> m_lastClient;
    std::uint64_t m_wrongRequests = 0;
    bool m_released = false;
};

// The game's index-th master as the private network's hosts file places it, listing these addresses.
SFakeMaster FakeMasterOf(Qvl::Query::EGame game, std::size_t index,
                         std::vector<Qvl::Query::SServerAddress> listed,
                         EFakeReply reply = EFakeReply::Answer);

// Sends one datagram from a socket bound to `from` (port 0: any) to `to`.
bool SendDatagram(const Qvl::Query::SServerAddress& from, const Qvl::Query::SServerAddress& to,
                  const std::string& bytes);

// "a.b.c.d" of an address, for hosts files and messages.
std::string IpText(std::uint32_t ip);

} // namespace QvlTest
