#pragma once

// A private network for tests and benchmarks that talk to fake masters and game servers.
//
// The masters are compiled-in host names and the engine drops master-listed private and loopback addresses,
// so an end-to-end run needs public-looking addresses that still never leave the machine. A process that is
// not yet inside a private namespace re-executes itself (or one test of itself) under
// `unshare --net --mount --propagation private` with QUORVEL_TEST_NETNS=1 set; the copy inside calls
// SetUpPrivateNetwork, which brings `lo` up, makes 198.18.0.0/15 (a benchmark range that counts as public)
// local, and bind-mounts a hosts file that maps every catalogue master host to MasterAddress and an
// nsswitch.conf that resolves host names from that file only. Nothing can reach the outside network: the
// namespace has no interface but `lo`.
//
// In GoogleTest use QVL_NETWORK_TEST from "support/NetworkTest.h"; it skips (never falls back to the real
// network) where namespaces cannot be made. A benchmark or a tool calls ExecInPrivateNamespace from main
// when InsidePrivateNamespace is false, and SetUpPrivateNetwork once inside. CFakeFarm ("support/FakeFarm.h")
// then serves fake masters and servers on these addresses.

#include "query/Catalogue.h"
#include "query/ServerAddress.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace QvlTest
{

inline constexpr const char* NamespaceMarker = "QUORVEL_TEST_NETNS";

// The marker is set and this process really is in a network namespace of its own.
bool InsidePrivateNamespace();

// Empty when this process can make private network and mount namespaces; otherwise why it cannot.
std::string NamespaceUnavailableReason();

struct SChildResult
{
    int exitStatus = -1; // the exit code, or -1 when the child was killed or could not start
    bool timedOut = false;
    std::string output; // standard output and standard error together
};

// Runs the program (arguments[0], an absolute path) under unshare with the marker set, capturing its output;
// killed after `limit`.
SChildResult RunInPrivateNamespace(const std::vector<std::string>& arguments, std::chrono::seconds limit);

// Replaces this process with the same program run under unshare with the marker set. Returns only on failure.
void ExecInPrivateNamespace(const std::vector<std::string>& arguments);

// This program's own path (/proc/self/exe resolved).
std::string SelfExecutable();

// A broadcast address of the private network: sendto refuses it with EACCES on a socket without
// SO_BROADCAST, as the engine's is, so sends to it fail without anything being sent.
inline constexpr std::uint32_t RefusedIp = 0xC613FFFFu; // 198.19.255.255

// Inside the namespace: lo up, 198.18.0.0/15 local, RefusedIp a broadcast address, every catalogue master
// mapped in the hosts file.
bool SetUpPrivateNetwork(std::string& error);

// Rewrites the hosts file with every catalogue master mapped as usual except the hosts named here: left out
// (nullopt) or mapped to the given IPv4 address.
bool MapMasterHosts(const std::map<std::string, std::optional<std::uint32_t>>& changedHosts,
                    std::string& error);

// Inside the namespace: makes one more range local, so that fake servers can sit on addresses that have a
// country (the benchmark range has none).
bool AddLocalRange(const std::string& cidr, std::string& error);

// Where the hosts file puts the game's index-th master (198.18.0.x and the catalogue port).
Qvl::Query::SServerAddress MasterAddress(Qvl::Query::EGame game, std::size_t index);

// The n-th fake server's address in 198.18.1.1 onward (never an .0 or .255 host), n below 63500.
Qvl::Query::SServerAddress FarmAddress(std::uint32_t n, std::uint16_t port = 27960);

} // namespace QvlTest
