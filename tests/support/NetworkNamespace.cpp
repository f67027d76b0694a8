#include "support/NetworkNamespace.h"

#include "support/FakeFarm.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QvlTest
{
namespace
{

using Qvl::Query::SServerAddress;

constexpr std::uint32_t BenchmarkRange = 0xC6120000u; // 198.18.0.0

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// The executable on PATH with this name, or empty.
std::string FindOnPath(const std::string& name)
{
    const char* const path = std::getenv("PATH");
    // With PATH unset, a fixed list of system directories is searched instead.
    std::string_view rest = path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
    while (!rest.empty())
    {
        const std::size_t colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // An empty PATH entry (as in "a::b") is skipped, not treated as the current directory.
        if (directory.empty())
            continue;
        const std::string candidate = std::string(directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    // Tools such as ip often live in sbin directories that a test PATH may lack, so these are
    // tried as well.
    for (const char* directory : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
    {
        const std::string candidate = std::string(directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The pointers point into `strings`, which must stay alive and unmodified while they are used; the
// trailing nullptr ends the argv or envp array.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The environment for the copy inside: the marker set, and nothing that would make it write the outer
// run's result files or run only a shard of its one test.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string_view text = *entry;
        const std::string_view name = text.substr(0, text.find('='));
        if (name == NamespaceMarker || name.starts_with("GTEST_") || name == "XML_OUTPUT_FILE" ||
            name == "TEST_SHARD_STATUS_FILE" || name == "TEST_PREMATURE_EXIT_FILE")
            continue;
        environment.emplace_back(text);
    }
    // Added last, after any inherited marker was dropped, so the child sees exactly one value of
    // 1.
    environment.push_back(std::string(NamespaceMarker) + "=1");
    return environment;
}

std::vector<std::string> UnshareCommand(const std::string& unshare, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{unshare, "--net", "--mount", "--propagation", "private", "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Runs a program to its end; its output is captured when `output` is given, else discarded.
int RunProgram(std::vector<std::string> command, std::string* output, std::chrono::seconds limit,
               bool* timedOut = nullptr)
{
    // Close-on-exec keeps the pipe out of the child except through the dup2 actions, which give
    // the child plain stdout and stderr.
    int pipeDescriptors[2] = {-1, -1};
    if (pipe2(pipeDescriptors, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeDescriptors[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeDescriptors[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> argv = Pointers(command);
    std::vector<char*> envp = Pointers(environment);
    // A process group of its own, so that a time-out also ends what the child started (Xvfb, the program).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end at once, so read returns 0 once the child and everything it
    // started have closed theirs.
    close(pipeDescriptors[1]);
    if (spawned != 0)
    {
        close(pipeDescriptors[0]);
        if (output != nullptr)
            *output = fmt::format("cannot start '{}': {}", command[0], ErrnoText(spawned));
        return -1;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<char, 4096> buffer{};
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // On time-out the whole group is killed (negative pid), then the loop ends and waitpid
        // collects the child.
        if (left.count() <= 0)
        {
            kill(-child, SIGKILL);
            if (timedOut != nullptr)
                *timedOut = true;
            break;
        }
        pollfd waiting{pipeDescriptors[0], POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll time-out or error loops back to the deadline check, so the time limit still
        // holds.
        if (ready <= 0)
            continue;
        // The pipe is read even when output is null, so a chatty child never blocks on a full
        // pipe.
        const ssize_t count = read(pipeDescriptors[0], buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (output != nullptr)
            output->append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(pipeDescriptors[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child killed by a signal, including the time-out's SIGKILL, counts as -1, as does a failed
    // spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Any nonzero result becomes an error naming the whole command and quoting its captured output.
bool RunChecked(const std::vector<std::string>& command, std::string& error)
{
    std::string output;
    if (RunProgram(command, &output, std::chrono::seconds(30)) == 0)
        return true;
    std::string text;
    for (const std::string& argument : command)
        text += (text.empty() ? "" : " ") + argument;
    error = fmt::format("'{}' failed: {}", text, output);
    return false;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
    // Without O_CREAT the file must already exist; O_TRUNC replaces its whole content.
    const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = fmt::format("cannot open '{}': {}", path, ErrnoText(errno));
        return false;
    }
    const ssize_t written = write(descriptor, text.data(), text.size());
    // errno is saved before close can change it; a short write counts as failure too.
    const int writeError = errno;
    close(descriptor);
    if (written != static_cast<ssize_t>(text.size()))
    {
        error = fmt::format("cannot write '{}': {}", path, ErrnoText(writeError));
        return false;
    }
    return true;
}

// Puts a file of our own over a system file; the mount namespace is private, so only this process tree
// sees it. The temporary source is unlinked at once: the mount keeps it alive.
bool BindOver(const std::string& target, const std::string& text, std::string& error)
{
    std::string path = (std::filesystem::temp_directory_path() / "quorvel-netns-XXXXXX").string();
    // mkostemp replaces the XXXXXX and creates the file readable only by its owner; 0644 lets
    // other users in the namespace read it.
    const int descriptor = mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0)
    {
        error = fmt::format("cannot create a temporary file: {}", ErrnoText(errno));
        return false;
    }
    fchmod(descriptor, 0644);
    close(descriptor);
    const bool written = WriteWhole(path, text, error);
    const bool mounted = written && mount(path.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // Saved before unlink can overwrite errno; if the write failed, WriteWhole has already set the
    // error.
    const int mountError = errno;
    unlink(path.c_str());
    if (written && !mounted)
        error = fmt::format("cannot bind a file over '{}': {}", target, ErrnoText(mountError));
    return mounted;
}

// Lists localhost and then every master host of every game at its MasterAddress. An entry in
// changedHosts replaces that address, and a nullopt value leaves the host out, so it cannot be
// resolved at all.
std::string HostsText(const std::map<std::string, std::optional<std::uint32_t>>& changedHosts)
{
    std::string text = "127.0.0.1 localhost\n";
    for (const Qvl::Query::SGameDefinition& game : Qvl::Query::GetGames())
        for (std::size_t i = 0; i < game.masters.size(); ++i)
        {
            const std::string host(game.masters[i].host);
            std::optional<std::uint32_t> ip = MasterAddress(game.game, i).ip;
            if (const auto changed = changedHosts.find(host); changed != changedHosts.end())
                ip = changed->second;
            if (ip)
                text += fmt::format("{} {}\n", IpText(*ip), host);
        }
    return text;
}

// Network namespaces are identified by the inode of their /proc link; 0 means stat failed.
ino_t NamespaceInode(const char* path)
{
    struct stat status
    {
    };
    return stat(path, &status) == 0 ? status.st_ino : 0;
}

} // namespace

bool InsidePrivateNamespace()
{
    const char* const marker = std::getenv(NamespaceMarker);
    if (marker == nullptr || std::string_view(marker) != "1")
        return false;
    // A marker inherited by accident must never let a test rewire the machine's own network.
    const ino_t own = NamespaceInode("/proc/self/ns/net");
    // Both inodes must be readable and differ from init's namespace; a failed stat counts as not
    // inside.
    return own != 0 && own != NamespaceInode("/proc/1/ns/net");
}

std::string NamespaceUnavailableReason()
{
    // Checked once per process and cached; an empty string means namespaces are usable.
    static const std::string reason = []() -> std::string
    {
        if (geteuid() != 0)
            return "private network namespaces need root here; this test talks to fake servers only inside "
                   "one";
        const std::string unshare = FindOnPath("unshare");
        if (unshare.empty())
            return "unshare (util-linux) is missing; it makes the private network namespace for this test";
        if (FindOnPath("ip").empty())
            return "ip (iproute2) is missing; it sets up the private network for this test";
        std::string output;
        // A real trial run with the same unshare options, since root alone does not prove the
        // kernel or a container allows new namespaces.
        if (RunProgram({unshare, "--net", "--mount", "--propagation", "private", "--", FindOnPath("true")},
                       &output, std::chrono::seconds(30)) != 0)
            return "network namespaces are not permitted here: " + output;
        return {};
    }();
    return reason;
}

SChildResult RunInPrivateNamespace(const std::vector<std::string>& arguments, std::chrono::seconds limit)
{
    SChildResult result;
    const std::string unshare = FindOnPath("unshare");
    result.exitStatus =
        RunProgram(UnshareCommand(unshare, arguments), &result.output, limit, &result.timedOut);
    return result;
}

// execve replaces this process with unshare, which runs the arguments in the new namespaces; it
// returns only if execve fails.
void ExecInPrivateNamespace(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = UnshareCommand(FindOnPath("unshare"), arguments);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> argv = Pointers(command);
    std::vector<char*> envp = Pointers(environment);
    execve(argv[0], argv.data(), envp.data());
}

std::string SelfExecutable()
{
    std::error_code error;
    // The error_code form returns an empty path on failure instead of throwing.
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

bool SetUpPrivateNetwork(std::string& error)
{
    if (!InsidePrivateNamespace())
    {
        error = "not inside a private network namespace; refusing to change this machine's network";
        return false;
    }
    const std::string ip = FindOnPath("ip");
    // Each step runs only if the one before succeeded, and the first failure's error is kept. The
    // local route makes every address in the /15 range bindable on lo.
    if (!RunChecked({ip, "link", "set", "lo", "up"}, error) ||
        !RunChecked({ip, "route", "replace", "local", "198.18.0.0/15", "dev", "lo"}, error) ||
        !RunChecked({ip, "route", "replace", "broadcast", IpText(RefusedIp), "dev", "lo", "table", "local"},
                    error))
        return false;
    // With the hosts service reduced to files, the hosts file written next is the only source of
    // names.
    return BindOver("/etc/nsswitch.conf", "hosts: files\n", error) &&
           BindOver("/etc/hosts", HostsText({}), error);
}

bool MapMasterHosts(const std::map<std::string, std::optional<std::uint32_t>>& changedHosts,
                    std::string& error)
{
    if (!InsidePrivateNamespace())
    {
        error = "not inside a private network namespace";
        return false;
    }
    // /etc/hosts is the bind-mounted file here, so this rewrites that file without a new mount and
    // the change stays inside the namespace.
    return WriteWhole("/etc/hosts", HostsText(changedHosts), error);
}

bool AddLocalRange(const std::string& cidr, std::string& error)
{
    if (!InsidePrivateNamespace())
    {
        error = "not inside a private network namespace; refusing to change this machine's network";
        return false;
    }
    return RunChecked({FindOnPath("ip"), "route", "replace", "local", cidr, "dev", "lo"}, error);
}

// Masters get consecutive addresses from .1 in catalogue order; with a first game of two masters,
// the second game's master 0 is base + 1 + 2 + 0, 198.18.0.3. An unknown game gives a default
// address.
SServerAddress MasterAddress(Qvl::Query::EGame game, std::size_t index)
{
    std::uint32_t ordinal = 0;
    for (const Qvl::Query::SGameDefinition& definition : Qvl::Query::GetGames())
    {
        if (definition.game == game)
            return SServerAddress{BenchmarkRange + 1 + ordinal + static_cast<std::uint32_t>(index),
                                  definition.masters[index].port};
        ordinal += static_cast<std::uint32_t>(definition.masters.size());
    }
    return {};
}

SServerAddress FarmAddress(std::uint32_t n, std::uint16_t port)
{
    const std::uint32_t third = 1 + n / 250;
    const std::uint32_t fourth = 1 + n % 250;
    return SServerAddress{BenchmarkRange + (third << 8) + fourth, port};
}

} // namespace QvlTest
