/*
 * Runs fake game servers and master servers for tests on one background thread, each endpoint on
 * its own non-blocking UDP socket watched by one epoll set. Add calls record settings, Start binds
 * every socket, prebuilds each endpoint's reply datagrams and then starts Run. Run takes each
 * request, checks it against the endpoint's family, records it under m_mutex and queues a timed
 * send in a min-heap. The query methods read the recorded data under the same mutex. Stop wakes
 * the thread through an eventfd, joins it and only then closes the descriptors.
 */
#include "support/FakeFarm.h"

#include "support/NetworkNamespace.h"

#include <fmt/format.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <queue>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QvlTest
{
namespace
{

using Qvl::Query::EProtocolFamily;
using Qvl::Query::SServerAddress;
using namespace std::string_view_literals;

// Epoll data values for the two eventfds; endpoint indices are small, so these two never collide
// with one and Run can tell signals from sockets.
constexpr std::uint64_t StopData = UINT64_MAX;
constexpr std::uint64_t ReleaseData = UINT64_MAX - 1;
// Every datagram the farm sends starts with these four bytes, and valid requests to servers (and
// to Quake III masters) start with them too.
constexpr std::string_view Prefix = "\xFF\xFF\xFF\xFF"sv;
// Well within the engine's quiet period for a master that has begun to answer (1.5 s).
constexpr auto KeepAlivePeriod = std::chrono::milliseconds(500);

// Addresses are kept in host byte order; the socket structure needs network order for both ip and
// port.
sockaddr_in ToSockaddr(const SServerAddress& address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address.ip);
    result.sin_port = htons(address.port);
    return result;
}

SServerAddress FromSockaddr(const sockaddr_in& address)
{
    return SServerAddress{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// Six bytes, big-endian ip then big-endian port; e.g. ip 0x0A000001, port 27960 (0x6D38) gives 0A
// 00 00 01 6D 38.
std::string Record6(const SServerAddress& address)
{
    const std::array<char, 6> bytes{static_cast<char>(address.ip >> 24),  static_cast<char>(address.ip >> 16),
                                    static_cast<char>(address.ip >> 8),   static_cast<char>(address.ip),
                                    static_cast<char>(address.port >> 8), static_cast<char>(address.port)};
    return std::string(bytes.data(), bytes.size());
}

// Non-blocking is required because Run reads each socket until recvfrom fails. On failure the
// error text is set, the socket is closed and -1 is returned.
int BoundSocket(const SServerAddress& address, std::string& error)
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
    {
        error = fmt::format("socket: {}", std::strerror(errno));
        return -1;
    }
    const sockaddr_in local = ToSockaddr(address);
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
    {
        error = fmt::format("cannot bind {}:{}: {}", IpText(address.ip), address.port, std::strerror(errno));
        close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

// One per added server or master; its position in m_endpoints is also its epoll data value and the
// endpoint field of SPending.
struct CFakeFarm::SEndpoint
{
    bool master = false;
    SFakeServer server;
    SFakeMaster masterSettings;
    SServerAddress bound;
    int descriptor = -1;
    // Time of each accepted request; its size is the request count that ignoreFirst is compared
    // against.
    std::vector<FakeTime> requests;
    std::string lastRequest;
    std::vector<std::string> replies; // built once at Start
    std::vector<SServerAddress> held; // who asked a held master before the release
    std::string keepAlive;            // a master's reply that lists nobody
};

// A send scheduled by Run; operator> with std::greater turns the priority queue into a min-heap,
// so top() is the earliest due.
struct CFakeFarm::SPending
{
    FakeTime due;
    std::size_t endpoint = 0;
    SServerAddress to;
    // True for a held master's empty-list reply, which repeats until release instead of sending
    // the real replies.
    bool keepAlive = false;
    bool operator>(const SPending& other) const { return due > other.due; }
};

std::string IpText(std::uint32_t ip)
{
    return fmt::format("{}.{}.{}.{}", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

CFakeFarm::CFakeFarm() = default;

CFakeFarm::~CFakeFarm()
{
    Stop();
}

// Server and master indices are counted separately from endpoint indices; after one master, the
// first server is endpoint 1 but server 0.
std::size_t CFakeFarm::AddServer(SFakeServer server)
{
    auto endpoint = std::make_unique<SEndpoint>();
    endpoint->server = std::move(server);
    m_endpoints.push_back(std::move(endpoint));
    m_servers.push_back(m_endpoints.size() - 1);
    return m_servers.size() - 1;
}

std::size_t CFakeFarm::AddMaster(SFakeMaster master)
{
    auto endpoint = std::make_unique<SEndpoint>();
    endpoint->master = true;
    endpoint->masterSettings = std::move(master);
    m_endpoints.push_back(std::move(endpoint));
    m_masters.push_back(m_endpoints.size() - 1);
    return m_masters.size() - 1;
}

// Quake II answers with "print", any other family with "statusResponse"; the info line and each
// player line each end with a newline.
std::string CFakeFarm::StatusReply(const SFakeServer& server)
{
    if (server.reply == EFakeReply::Garbage)
        return std::string(Prefix) + "this is no status reply";
    std::string reply(Prefix);
    reply += server.family == EProtocolFamily::Quake2 ? "print\n" : "statusResponse\n";
    reply += server.info;
    reply += '\n';
    for (const std::string& line : server.playerLines)
        reply += line + '\n';
    return reply;
}

// Only Quake III uses getserversResponse; the other header ends in a space, with records following
// directly.
std::string CFakeFarm::MasterHeader(EProtocolFamily family)
{
    return std::string(Prefix) + (family == EProtocolFamily::Quake3 ? "getserversResponse" : "servers ");
}

// Splits the listed addresses into datagrams of perDatagram records; 250 addresses at 100 each
// give datagrams of 100, 100 and 50, and the end mark goes only on the last.
std::vector<std::string> CFakeFarm::MasterReplies(const SFakeMaster& master)
{
    if (master.reply == EFakeReply::Garbage)
        return {std::string(Prefix) + "nothing a master would say"};
    const bool quake3 = master.family == EProtocolFamily::Quake3;
    const std::string header = MasterHeader(master.family);
    std::vector<std::string> replies;
    // A perDatagram of 0 is treated as 1, so the loop always advances.
    const std::size_t perDatagram = std::max<std::size_t>(master.perDatagram, 1);
    std::size_t next = 0;
    // do/while so an empty list still yields one datagram: the header alone, plus the end mark for
    // Quake III.
    do
    {
        std::string datagram = header;
        const std::size_t end = std::min(master.listed.size(), next + perDatagram);
        for (; next < end; ++next)
            datagram += (quake3 ? "\\" : "") + Record6(master.listed[next]);
        if (quake3 && master.endMark && next == master.listed.size())
            datagram += "\\EOT"sv;
        replies.push_back(std::move(datagram));
    } while (next < master.listed.size());
    return replies;
}

// Expects every AddServer/AddMaster call to come first; the thread reads m_endpoints without
// locking, so endpoints must not change once it runs. If it fails, whatever was opened stays open
// until Stop.
bool CFakeFarm::Start(std::string& error)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_stopSignal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_releaseSignal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_stopSignal < 0 || m_releaseSignal < 0)
    {
        error = fmt::format("epoll or eventfd: {}", std::strerror(errno));
        return false;
    }
    // Both eventfds join the same epoll set with their reserved data values.
    for (const auto& [signal, data] :
         {std::pair{m_stopSignal, StopData}, std::pair{m_releaseSignal, ReleaseData}})
    {
        epoll_event signalEvent{};
        signalEvent.events = EPOLLIN;
        signalEvent.data.u64 = data;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, signal, &signalEvent);
    }
    for (std::size_t i = 0; i < m_endpoints.size(); ++i)
    {
        SEndpoint& endpoint = *m_endpoints[i];
        const SServerAddress wanted =
            endpoint.master ? endpoint.masterSettings.address : endpoint.server.address;
        endpoint.descriptor = BoundSocket(wanted, error);
        if (endpoint.descriptor < 0)
            return false;
        // Asks the kernel which address was bound, so a requested port 0 becomes the real port
        // reported by ServerAddress.
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        getsockname(endpoint.descriptor, reinterpret_cast<sockaddr*>(&local), &length);
        endpoint.bound = FromSockaddr(local);
        // Replies are built once here, so Run only sends.
        endpoint.replies = endpoint.master ? MasterReplies(endpoint.masterSettings)
                                           : std::vector<std::string>{StatusReply(endpoint.server)};
        if (endpoint.master)
            endpoint.keepAlive = MasterHeader(endpoint.masterSettings.family);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, endpoint.descriptor, &event) != 0)
        {
            error = fmt::format("epoll_ctl: {}", std::strerror(errno));
            return false;
        }
    }
    // Started only after every socket is bound and registered, so Run never sees a half-built
    // endpoint.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Writing the stop eventfd wakes epoll_wait; joining before closing anything keeps the thread from
// using a closed descriptor. Calling it again, or without Start, only skips what is already -1.
void CFakeFarm::Stop()
{
    if (m_thread.joinable())
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_stopSignal, &one, sizeof(one));
        m_thread.join();
    }
    for (auto& endpoint : m_endpoints)
        if (endpoint->descriptor >= 0)
        {
            close(endpoint->descriptor);
            endpoint->descriptor = -1;
        }
    for (int* descriptor : {&m_stopSignal, &m_releaseSignal, &m_epoll})
    {
        if (*descriptor >= 0)
            close(*descriptor);
        *descriptor = -1;
    }
}

bool CFakeFarm::Released() const
{
    const std::lock_guard lock(m_mutex);
    return m_released;
}

// The flag is set under the lock before the wake-up, so a request handled after this point is no
// longer treated as held even if the eventfd has not been read yet.
void CFakeFarm::ReleaseMasters()
{
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_releaseSignal, &one, sizeof(one));
}

// Loops on epoll_wait with a timeout set by the earliest pending send, handles signals and
// requests, then sends everything due. Returns on the stop signal or on an epoll error other than
// EINTR.
void CFakeFarm::Run()
{
    std::priority_queue<SPending, std::vector<SPending>, std::greater<>> pending;
    std::array<epoll_event, 64> events{};
    std::array<char, 65536> buffer{};
    for (;;)
    {
        // -1 waits without limit when nothing is queued.
        int timeout = -1;
        if (!pending.empty())
        {
            const auto left = pending.top().due - std::chrono::steady_clock::now();
            // Rounded up so the wait never ends before the send is due; 1.2 ms left gives 2 ms,
            // and a past due time clamps to 0.
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeout = static_cast<int>(std::clamp<long long>(milliseconds, 0, INT_MAX));
        }
        const int count = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), timeout);
        // On EINTR count is -1, no event is handled and the loop sends what is due and waits
        // again.
        if (count < 0 && errno != EINTR)
            return;
        for (int e = 0; e < count; ++e)
        {
            const std::uint64_t data = events[static_cast<std::size_t>(e)].data.u64;
            // Returns at once; queued sends and the rest of this batch are dropped.
            if (data == StopData)
                return;
            if (data == ReleaseData)
            {
                // Reading resets the eventfd; without it, the level-triggered set would report it
                // again on every wait.
                std::uint64_t releases = 0;
                [[maybe_unused]] const ssize_t read = ::read(m_releaseSignal, &releases, sizeof(releases));
                const FakeTime now = std::chrono::steady_clock::now();
                // Every held client gets a normal reply after the master's delay; keep-alive
                // entries still queued are dropped when they come due.
                for (std::size_t index = 0; index < m_endpoints.size(); ++index)
                {
                    SEndpoint& endpoint = *m_endpoints[index];
                    for (const SServerAddress& to : endpoint.held)
                        pending.push(SPending{now + endpoint.masterSettings.delay, index, to});
                    endpoint.held.clear();
                }
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(data);
            SEndpoint& endpoint = *m_endpoints[index];
            // Reads until recvfrom fails (no more datagrams on the non-blocking socket), so one
            // wake-up handles every queued request.
            for (;;)
            {
                sockaddr_in source{};
                socklen_t length = sizeof(source);
                const ssize_t received = recvfrom(endpoint.descriptor, buffer.data(), buffer.size(), 0,
                                                  reinterpret_cast<sockaddr*>(&source), &length);
                if (received < 0)
                    break;
                const std::string_view request(buffer.data(), static_cast<std::size_t>(received));
                const SServerAddress from = FromSockaddr(source);
                const FakeTime now = std::chrono::steady_clock::now();
                bool expected = false;
                std::uint32_t asked = 0;
                bool held = false;
                {
                    const std::lock_guard lock(m_mutex);
                    // Set before the request is checked, so even a wrong request updates
                    // LastClient.
                    m_lastClient = from;
                    if (endpoint.master)
                        expected = endpoint.masterSettings.family == EProtocolFamily::Quake3
                                       ? request.starts_with("\xFF\xFF\xFF\xFFgetservers "sv)
                                       : request == "query"sv;
                    else
                        expected = endpoint.server.family == EProtocolFamily::Quake3
                                       ? request == "\xFF\xFF\xFF\xFFgetstatus"sv
                                       : request == "\xFF\xFF\xFF\xFFstatus\n"sv;
                    // The continue leaves the lock scope, so the guard unlocks before the next
                    // datagram.
                    if (!expected)
                    {
                        m_wrongRequests += 1;
                        continue;
                    }
                    // Recorded before any reply decision, so Silent endpoints and ignored requests
                    // still show up in the request lists.
                    endpoint.requests.push_back(now);
                    endpoint.lastRequest = std::string(request);
                    asked = static_cast<std::uint32_t>(endpoint.requests.size());
                    held = endpoint.master && endpoint.masterSettings.held && !m_released;
                }
                const EFakeReply reply =
                    endpoint.master ? endpoint.masterSettings.reply : endpoint.server.reply;
                // Counting from 1, ignoreFirst 2 leaves requests 1 and 2 unanswered and answers
                // request 3.
                if (reply == EFakeReply::Silent || (!endpoint.master && asked <= endpoint.server.ignoreFirst))
                    continue;
                if (held)
                {
                    // Answered at once with nobody, and again before the engine stops listening.
                    if (std::find(endpoint.held.begin(), endpoint.held.end(), from) == endpoint.held.end())
                    {
                        endpoint.held.push_back(from);
                        // Due now, so the first empty reply goes out in this same pass of the
                        // loop.
                        pending.push(SPending{now, index, from, true});
                    }
                    continue;
                }
                const auto delay = endpoint.master ? endpoint.masterSettings.delay : endpoint.server.delay;
                pending.push(SPending{now + delay, index, from});
            }
        }
        const FakeTime now = std::chrono::steady_clock::now();
        // Sends every entry whose time has come; several may be due at once.
        while (!pending.empty() && pending.top().due <= now)
        {
            const SPending due = pending.top();
            pending.pop();
            SEndpoint& endpoint = *m_endpoints[due.endpoint];
            const sockaddr_in target = ToSockaddr(due.to);
            if (due.keepAlive)
            {
                // Once released, the reply itself is on its way.
                if (Released())
                    continue;
                sendto(endpoint.descriptor, endpoint.keepAlive.data(), endpoint.keepAlive.size(), 0,
                       reinterpret_cast<const sockaddr*>(&target), sizeof(target));
                // The next keep-alive is timed from now and keeps coming until release.
                pending.push(SPending{now + KeepAlivePeriod, due.endpoint, due.to, true});
                continue;
            }
            // A master's datagrams all go out together, as a real master sends them.
            for (const std::string& datagram : endpoint.replies)
                sendto(endpoint.descriptor, datagram.data(), datagram.size(), 0,
                       reinterpret_cast<const sockaddr*>(&target), sizeof(target));
            // Timed from the previous due time rather than now, so repeats do not drift; they go
            // on until Stop.
            if (endpoint.master && endpoint.masterSettings.repeat.count() > 0)
                pending.push(SPending{due.due + endpoint.masterSettings.repeat, due.endpoint, due.to});
        }
    }
}

// Reads without the lock: bound is written in Start before the thread exists and never changes.
SServerAddress CFakeFarm::ServerAddress(std::size_t server) const
{
    return m_endpoints[m_servers[server]]->bound;
}

// Returns a copy taken under the lock, since Run appends to the vector.
std::vector<FakeTime> CFakeFarm::ServerRequests(std::size_t server) const
{
    const std::lock_guard lock(m_mutex);
    return m_endpoints[m_servers[server]]->requests;
}

std::vector<FakeTime> CFakeFarm::MasterRequests(std::size_t master) const
{
    const std::lock_guard lock(m_mutex);
    return m_endpoints[m_masters[master]]->requests;
}

std::string CFakeFarm::LastMasterRequest(std::size_t master) const
{
    const std::lock_guard lock(m_mutex);
    return m_endpoints[m_masters[master]]->lastRequest;
}

std::uint64_t CFakeFarm::WrongRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_wrongRequests;
}

std::optional<SServerAddress> CFakeFarm::LastClient() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastClient;
}

// Uses a throwaway socket, so the datagram's source is `from`; true only if the whole datagram was
// sent. A bind failure returns false and the error text is dropped.
bool SendDatagram(const SServerAddress& from, const SServerAddress& to, const std::string& bytes)
{
    std::string error;
    const int descriptor = BoundSocket(from, error);
    if (descriptor < 0)
        return false;
    const sockaddr_in target = ToSockaddr(to);
    const ssize_t sent = sendto(descriptor, bytes.data(), bytes.size(), 0,
                                reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    close(descriptor);
    return sent == static_cast<ssize_t>(bytes.size());
}

// Takes the address from MasterAddress and the family from the game's catalogue entry; the other
// settings keep their defaults.
SFakeMaster FakeMasterOf(Qvl::Query::EGame game, std::size_t index,
                         std::vector<Qvl::Query::SServerAddress> listed, EFakeReply reply)
{
    SFakeMaster master;
    master.address = MasterAddress(game, index);
    master.family = Qvl::Query::GetGame(game).family;
    master.listed = std::move(listed);
    master.reply = reply;
    return master;
}

} // namespace QvlTest
