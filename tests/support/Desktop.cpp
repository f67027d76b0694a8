/*
 * Drives the program under test on a virtual X display. CVirtualDisplay::Start reserves a display
 * number with a lock file, then StartServer spawns Xvfb, waits for a line on its ready pipe and
 * for xdotool to get an answer; every later Run hands the display's environment to a desktop tool
 * run by RunProcess. CBackgroundProcess owns one child pid, reaps or kills it and then forgets it.
 * The /proc readers and WaitUntilIdle judge from CPU time and context switches whether a process
 * is busy, and WaitUntil is the polling loop the waits share.
 */
#include "support/Desktop.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stb_image.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace QvlTest
{

namespace
{

using namespace std::chrono_literals;

// Finds a program the way a shell would, for the tools the tests start by name.
std::string FindTool(const std::string& name)
{
    // PATH unset falls back to "/usr/bin:/bin" and empty entries are skipped. A name found nowhere
    // comes back unchanged, so posix_spawn fails on it and reports why. Example: PATH
    // "/opt/x::/usr/bin" with xdotool only in /usr/bin gives "/usr/bin/xdotool".
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return name;
}

std::vector<std::string> WithToolPath(std::vector<std::string> argv)
{
    // posix_spawn does not search PATH, so a bare name must become a path first; a name with a
    // slash is used as given.
    if (!argv.empty() && argv[0].find('/') == std::string::npos)
        argv[0] = FindTool(argv[0]);
    return argv;
}

pid_t Spawn(const std::vector<std::string>& argv, const EnvironmentChanges& environment, int outputFd,
            int extraFd, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end of file instead of the test's own input; output and error share
    // outputFd, and extraFd, when given, becomes descriptor 3. The caller keeps and closes its own
    // descriptors.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = EnvironmentWith(environment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> variablePointers = Pointers(variables);
    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, argumentPointers.data(),
                                       variablePointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
    {
        error = fmt::format("cannot start {}: {}", argv[0], std::strerror(spawnError));
        return -1;
    }
    return pid;
}

} // namespace

bool WaitUntil(const std::function<bool()>& check, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // The check runs before the deadline test, so it runs at least once even with a zero
        // limit; a wait can overrun the limit by one check and 50 ms.
        if (check())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

CBackgroundProcess::~CBackgroundProcess()
{
    Kill();
}

bool CBackgroundProcess::Start(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                               const std::filesystem::path& output, std::string& error)
{
    // Close-on-exec keeps this descriptor out of the child except as its copies 1 and 2, so the
    // parent's is closed right after spawning.
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = fmt::format("cannot open '{}': {}", output.string(), std::strerror(errno));
        return false;
    }
    m_pid = Spawn(WithToolPath(argv), environment, fd, -1, error);
    close(fd);
    return m_pid > 0;
}

std::optional<SProcessResult> CBackgroundProcess::Wait(std::chrono::milliseconds limit)
{
    if (m_pid <= 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        int status = 0;
        // WNOHANG gives 0 while the child runs, so the loop polls every 5 ms; after reaping, m_pid
        // goes to -1 so Kill and the destructor cannot signal a process id the system has reused.
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid)
        {
            m_pid = -1;
            SProcessResult result;
            if (WIFEXITED(status))
                result.exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result.signal = WTERMSIG(status);
            return result;
        }
        // Any failure other than EINTR, such as the pid not being a child, makes the pid
        // forgotten; a timeout keeps it, so the caller can wait again or kill.
        if (ended < 0 && errno != EINTR)
        {
            m_pid = -1;
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

void CBackgroundProcess::Kill()
{
    if (m_pid <= 0)
        return;
    // SIGKILL cannot be caught, and the blocking waitpid then reaps the child so none is left
    // behind as a zombie.
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    m_pid = -1;
}

namespace
{

std::optional<std::string> ReadProcFile(pid_t pid, const char* name)
{
    std::ifstream file(fmt::format("/proc/{}/{}", pid, name));
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::optional<std::chrono::milliseconds> ProcessCpuTime(pid_t pid)
{
    const auto stat = ReadProcFile(pid, "stat");
    if (!stat)
        return std::nullopt;
    // The command name may hold blanks; the fields after its closing parenthesis are plain numbers.
    std::istringstream fields(stat->substr(stat->rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // Counting starts at 3 because the first field after ") " is the state, the third field of the
    // stat line; utime and stime are the 14th and 15th, in clock ticks, and the loop stops after
    // stime.
    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15)
        {
            system = std::stoull(field);
            break;
        }
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    // Example: 100 ticks per second with user 250 and system 50 gives 300 * 1000 / 100 = 3000 ms.
    return std::chrono::milliseconds((user + system) * 1000 / static_cast<unsigned long long>(ticks));
}

std::optional<std::uint64_t> VoluntaryContextSwitches(pid_t pid)
{
    const auto status = ReadProcFile(pid, "status");
    if (!status)
        return std::nullopt;
    const std::string key = "voluntary_ctxt_switches:";
    // The leading newline keeps the key from matching inside "nonvoluntary_ctxt_switches:"; stoull
    // skips the blank after the colon and stops at the line's end.
    const std::size_t at = status->find("\n" + key);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoull(status->substr(at + 1 + key.size()));
}

namespace
{

// The main thread's state letter and how often it was switched out, either way.
struct SThreadActivity
{
    char state = '?';
    std::uint64_t switches = 0;
    bool operator==(const SThreadActivity&) const = default;
};

std::optional<SThreadActivity> MainThreadActivity(pid_t pid)
{
    // The main thread's id equals the process id, so task/<pid>/status describes that thread
    // alone.
    const auto status = ReadProcFile(pid, fmt::format("task/{}/status", pid).c_str());
    if (!status)
        return std::nullopt;
    SThreadActivity activity;
    std::istringstream lines(*status);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        std::istringstream value(line.substr(colon + 1));
        // The stream skips the tab and takes one character: "State:\tS (sleeping)" gives 'S'.
        if (key == "State")
            value >> activity.state;
        else if (key == "voluntary_ctxt_switches" || key == "nonvoluntary_ctxt_switches")
        {
            std::uint64_t count = 0;
            value >> count;
            activity.switches += count;
        }
    }
    return activity;
}

} // namespace

bool WaitUntilIdle(pid_t pid, std::chrono::milliseconds quiet)
{
    // Asleep at both ends with no switch between them is one sleep without a wake-up.
    auto since = std::chrono::steady_clock::now();
    // The baseline and its time restart whenever the thread is not asleep, cannot be read or
    // differs from the baseline in state or switch count; true once one sleeping snapshot has held
    // for quiet. Example: with quiet 300 ms, a switch seen at 150 ms restarts the count there, so
    // the earliest true comes about 300 ms later.
    auto first = MainThreadActivity(pid);
    return WaitUntil(
        [&]
        {
            const auto now = std::chrono::steady_clock::now();
            const auto activity = MainThreadActivity(pid);
            if (!activity || !first || activity->state != 'S' || *activity != *first)
            {
                first = activity;
                since = now;
                return false;
            }
            return now - since >= quiet;
        });
}

SRgb SScreenshot::Pixel(int x, int y) const
{
    // Rows are stored one after another, three bytes per pixel: in a 640-wide shot, (2, 1) starts
    // at (1 * 640 + 2) * 3 = 1926.
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

CVirtualDisplay::~CVirtualDisplay()
{
    // The server is killed and reaped before the reservation closes, so no other test takes the
    // number while this server still holds it.
    m_server.Kill();
    if (m_reservation >= 0)
        close(m_reservation);
}

namespace
{

// Display numbers are shared by every X server on the machine, also by those of tests in other network
// namespaces. Xvfb's own choice (-displayfd alone) sees only the sockets of its namespace, so parallel tests
// all took :0 and shared its lock and keymap files in /tmp, and an X server died or refused clients now and
// then. Each test display reserves its number with a lock of ours first, held while it lives.
constexpr int TestDisplays = 2000;

// Whether a running X server holds the number by its lock file. Xvfb started with -displayfd does not look
// at that file: it would take the number and replace the other server's socket.
bool HeldByAnotherServer(int number)
{
    // Reads the pid Xvfb wrote into its lock file; a missing file, unreadable text or a pid not
    // above 0 counts as free. Signal 0 only tests that the process exists, and EPERM means it
    // exists under another user.
    std::ifstream lock(fmt::format("/tmp/.X{}-lock", number));
    long pid = 0;
    if (!(lock >> pid) || pid <= 0)
        return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A locked descriptor that reserves a display number no other test and no other X server uses, or -1.
int ReserveDisplay(int after, int last, int& number)
{
    for (int candidate = after; candidate <= last; ++candidate)
    {
        const std::string path = fmt::format("/tmp/.quorvel-display-{}.lock", candidate);
        // The file is left behind after use; only the lock reserves. With LOCK_NB a lock held
        // elsewhere makes flock fail at once, and closing the descriptor drops any lock this call
        // took.
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0)
            continue;
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && !HeldByAnotherServer(candidate))
        {
            number = candidate;
            return descriptor;
        }
        close(descriptor);
    }
    return -1;
}

} // namespace

bool CVirtualDisplay::Start(int width, int height, std::string& error, int first)
{
    // number starts one below first so the first candidate is first itself; ReserveDisplay updates
    // number, so after a failed server the next attempt searches past it. With first 200 the range
    // is 200 to 2199, over at most five attempts.
    int number = first - 1;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        m_reservation = ReserveDisplay(number + 1, first + TestDisplays - 1, number);
        if (m_reservation < 0)
        {
            error = "no free display number";
            return false;
        }
        if (StartServer(number, width, height, error))
            return true;
        close(m_reservation);
        m_reservation = -1;
    }
    return false;
}

bool CVirtualDisplay::StartServer(int number, int width, int height, std::string& error)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
    {
        error = "pipe failed";
        return false;
    }
    // Without -noreset, Xvfb resets itself whenever its last client goes (a readiness probe, a quick
    // xdotool), and a program that connects during the reset is turned away.
    const std::vector<std::string> argv =
        WithToolPath({"Xvfb", fmt::format(":{}", number), "-displayfd", "3", "-noreset", "-screen", "0",
                      fmt::format("{}x{}x24", width, height), "-nolisten", "tcp"});
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The ready pipe becomes Xvfb's descriptor 3.
    const pid_t pid = Spawn(argv, {}, quiet, ready[1], error);
    // Closing the parent's write end lets read see end of file if Xvfb exits without writing,
    // instead of waiting out the limit.
    close(quiet);
    close(ready[1]);
    if (pid <= 0)
    {
        close(ready[0]);
        return false;
    }
    // Adopted before waiting so every later failure, and the destructor, kill and reap it.
    m_server.Adopt(pid);
    // Xvfb writes its display number once it accepts clients.
    std::string written;
    pollfd waiting{ready[0], POLLIN, 0};
    // PatientWait in milliseconds, 30000; each poll may wait that long, and the loop ends at the
    // first newline, at end of file or on a read error.
    const int limit = static_cast<int>(std::chrono::milliseconds(PatientWait).count());
    while (written.find('\n') == std::string::npos && poll(&waiting, 1, limit) > 0)
    {
        char buffer[16];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        written.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (written.find('\n') == std::string::npos)
    {
        error = fmt::format("Xvfb did not start on :{}", number);
        m_server.Kill();
        return false;
    }
    // The name is set before the probe because Run takes DISPLAY from it.
    m_name = fmt::format(":{}", number);
    // Ready means a client gets an answer.
    if (!WaitUntil([this] { return Run({"xdotool", "getdisplaygeometry"}).exitCode == 0; }))
    {
        error = fmt::format("Xvfb on {} does not answer", m_name);
        m_server.Kill();
        return false;
    }
    return true;
}

EnvironmentChanges CVirtualDisplay::Environment() const
{
    // Clearing WAYLAND_DISPLAY and setting SDL_VIDEO_DRIVER to x11 keeps a program from choosing a
    // Wayland session over this X server.
    return {{"DISPLAY", m_name}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEO_DRIVER", "x11"}};
}

SProcessResult CVirtualDisplay::Run(const std::vector<std::string>& argv) const
{
    return RunProcess(WithToolPath(argv), Environment());
}

std::optional<std::string> CVirtualDisplay::WaitForWindow(const std::string& title,
                                                          std::chrono::milliseconds limit) const
{
    std::optional<std::string> window;
    WaitUntil(
        [&]
        {
            // The title is anchored at both ends of xdotool's pattern, and the first line of
            // output is the first matching window's id.
            const SProcessResult found =
                Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
            if (found.exitCode == 0 && !found.out.empty())
                window = found.out.substr(0, found.out.find('\n'));
            return window.has_value();
        },
        limit);
    return window;
}

std::optional<SWindowGeometry> CVirtualDisplay::Geometry(const std::string& window) const
{
    const SProcessResult shown = Run({"xdotool", "getwindowgeometry", "--shell", window});
    if (shown.exitCode != 0)
        return std::nullopt;
    SWindowGeometry geometry;
    std::istringstream lines(shown.out);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        // xdotool's shell format also gives lines such as WINDOW and SCREEN, parsed and dropped; a
        // value that is not a number makes stoi throw.
        const int value = std::stoi(line.substr(equals + 1));
        if (key == "X")
            geometry.x = value;
        else if (key == "Y")
            geometry.y = value;
        else if (key == "WIDTH")
            geometry.width = value;
        else if (key == "HEIGHT")
            geometry.height = value;
    }
    return geometry;
}

std::optional<SScreenshot> CVirtualDisplay::Screenshot(const std::filesystem::path& path) const
{
    if (Run({"import", "-window", "root", "png:" + path.string()}).exitCode != 0)
        return std::nullopt;
    SScreenshot shot;
    int channels = 0;
    // Asking for three channels makes stb convert the PNG to RGB, so the buffer is width * height
    // * 3 bytes whatever channels reports.
    stbi_uc* pixels = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 3);
    if (pixels == nullptr)
        return std::nullopt;
    shot.rgb.assign(pixels, pixels + static_cast<std::size_t>(shot.width) *
                                         static_cast<std::size_t>(shot.height) * 3);
    stbi_image_free(pixels);
    return shot;
}

void CVirtualDisplay::PressChord(const std::vector<std::string>& keys) const
{
    for (const std::string& key : keys)
    {
        // Key-down 30 ms apart, a 60 ms hold, then key-up in reverse: for {"ctrl", "c"}, ctrl
        // down, c down, c up, ctrl up. Exit codes are not checked.
        Run({"xdotool", "keydown", key});
        std::this_thread::sleep_for(30ms);
    }
    std::this_thread::sleep_for(60ms);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    {
        Run({"xdotool", "keyup", *key});
        std::this_thread::sleep_for(30ms);
    }
}

std::string CVirtualDisplay::Clipboard() const
{
    // Whatever xclip printed, with no check of its exit code.
    return Run({"xclip", "-selection", "clipboard", "-o"}).out;
}

} // namespace QvlTest
