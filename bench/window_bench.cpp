// The window's start and idle cost, as a user sees them: the real program on a virtual X display (Xvfb, with
// SDL's software renderer) inside a private network namespace (it re-executes itself under unshare;
// needs root), with every master of the selected game unresolvable so that the start-up refresh ends at
// once and automatic refresh off.
//
//   bench_window [--runs N] [--idle-seconds S]
//
// Prints, per run, the time from the process start to the first presented frame (the window's pixels turn
// into the clear colour), and after the start has settled, the CPU time and wake-ups of the idle, shown
// window over S seconds. Goals: the first frame within 0.5 s; idle, no frames and under 0.5% of a core.

#include "bench/BenchFarm.h"
#include "settings/SettingsWriter.h"
#include "support/Desktop.h"
#include "support/NetworkNamespace.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <signal.h>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Xvfb and the program, ended on every way out: a return from main, exit() (Xlib's fatal I/O error handler
// exits), and the signals that end or abort the benchmark. Killing is all a signal handler may do here.
std::array<std::atomic<pid_t>, 2> Children{};

void EndChildren()
{
    for (std::atomic<pid_t>& child : Children)
    {
        const pid_t pid = child.exchange(0);
        if (pid > 0)
            kill(pid, SIGKILL);
    }
}

void EndChildrenAndDie(int signal)
{
    EndChildren();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void EndChildrenOnEveryExit()
{
    std::atexit(EndChildren);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE})
        std::signal(signal, EndChildrenAndDie);
}

// Holds a child's process id in its slot of Children while it lives.
class CEndedChild
{
public:
    CEndedChild(std::size_t slot, pid_t pid) : m_slot(slot) { Children[m_slot] = pid; }
    ~CEndedChild() { Children[m_slot] = 0; }
    CEndedChild(const CEndedChild&) = delete;
    CEndedChild& operator=(const CEndedChild&) = delete;

private:
    std::size_t m_slot;
};

constexpr std::size_t XvfbSlot = 0;
constexpr std::size_t ProgramSlot = 1;

// A window can go away between the search and a look at it: the request then fails with BadWindow, which
// must not end the benchmark, as Xlib's default handler does.
int XErrors = 0;

int CountXError(Display*, XErrorEvent*)
{
    ++XErrors;
    return 0;
}

struct SOptions
{
    int runs = 5;
    int idleSeconds = 10;
};

bool ReadOptions(int argc, char** argv, SOptions& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--runs" && value > 0)
            options.runs = value;
        else if (name == "--idle-seconds" && value > 0)
            options.idleSeconds = value;
        else
            return false;
    }
    return argc % 2 == 1;
}

// The top-level window titled "Quorvel", searched without spawning a process per look.
std::optional<Window> FindWindow(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr)
        {
            if (std::strcmp(name, "Quorvel") == 0 &&
                XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// A pixel of the window's last rows, which only the clear colour ever covers there.
bool ShowsClearColour(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return false;
    XImage* image = XGetImage(display, window, 2, attributes.height - 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return ((pixel >> 16) & 0xFF) == 22 && ((pixel >> 8) & 0xFF) == 23 && (pixel & 0xFF) == 26;
}

struct SRun
{
    double firstFrameSeconds = 0.0;
    double idleCpuPercent = 0.0;
    std::uint64_t idleWakeUps = 0;
};

std::optional<SRun> RunOnce(const QvlTest::CVirtualDisplay& virtualDisplay, Display* display, int idleSeconds)
{
    QvlTest::CTempDirectory home;
    Qvl::Config::SSettings settings;
    settings.autoRefreshSeconds = 0;
    std::filesystem::create_directories(home / ".config/quorvel");
    QvlTest::WriteFile(home / ".config/quorvel/config.json", Qvl::Config::SerializeSettings(settings));
    QvlTest::EnvironmentChanges environment = virtualDisplay.Environment();
    environment["HOME"] = home.Path().string();
    environment["XDG_CONFIG_HOME"] = std::nullopt;
    environment["XDG_STATE_HOME"] = std::nullopt;
    // SDL's own software renderer, the same on every machine.
    environment["SDL_RENDER_DRIVER"] = "software";

    QvlTest::CBackgroundProcess program;
    std::string error;
    const auto started = Clock::now();
    if (!program.Start({QUORVEL_BINARY}, environment, home / "output.txt", error))
    {
        fmt::print(stderr, "bench_window: {}\n", error);
        return std::nullopt;
    }
    const CEndedChild endedProgram(ProgramSlot, program.Pid());
    std::optional<Window> window;
    SRun run;
    while (Clock::now() - started < 20s)
    {
        if (!window)
            window = FindWindow(display);
        if (window && ShowsClearColour(display, *window))
        {
            run.firstFrameSeconds = std::chrono::duration<double>(Clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    if (run.firstFrameSeconds == 0.0)
    {
        fmt::print(stderr, "bench_window: no frame within 20 s; the program said:\n{}\n",
                   QvlTest::ReadFile(home / "output.txt"));
        return std::nullopt;
    }

    // The start-up refresh fails at once; its results and the redraw after them settle within a second.
    std::this_thread::sleep_for(2s);
    const auto cpuBefore = QvlTest::ProcessCpuTime(program.Pid());
    const auto wakeUpsBefore = QvlTest::VoluntaryContextSwitches(program.Pid());
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto cpuAfter = QvlTest::ProcessCpuTime(program.Pid());
    const auto wakeUpsAfter = QvlTest::VoluntaryContextSwitches(program.Pid());
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    if (!cpuBefore || !cpuAfter || !wakeUpsBefore || !wakeUpsAfter)
        return std::nullopt;
    run.idleCpuPercent = 100.0 * std::chrono::duration<double>(*cpuAfter - *cpuBefore).count() / idleWall;
    run.idleWakeUps = *wakeUpsAfter - *wakeUpsBefore;
    program.Kill();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ReadOptions(argc, argv, options))
    {
        fmt::print(stderr, "usage: bench_window [--runs N] [--idle-seconds S]\n");
        return 2;
    }
    if (!QvlBench::EnterPrivateNetwork(argc, argv, "bench_window"))
        return 1;
    EndChildrenOnEveryExit();
    std::string error;
    std::map<std::string, std::optional<std::uint32_t>> unmapped;
    for (const auto& master : Qvl::Query::GetGame(Qvl::Query::EGame::Kingpin).masters)
        unmapped[std::string(master.host)] = std::nullopt;
    QvlTest::CVirtualDisplay virtualDisplay;
    const bool started = QvlTest::MapMasterHosts(unmapped, error) && virtualDisplay.Start(1600, 1000, error);
    const CEndedChild endedXvfb(XvfbSlot, virtualDisplay.ServerPid());
    if (!started)
    {
        fmt::print(stderr, "bench_window: {}\n", error);
        return 1;
    }
    XSetErrorHandler(CountXError);
    Display* display = XOpenDisplay(virtualDisplay.Name().c_str());
    if (display == nullptr)
    {
        fmt::print(stderr, "bench_window: cannot open display {}\n", virtualDisplay.Name());
        return 1;
    }

    fmt::print("quorvel window on Xvfb ({} runs, {} s idle each)\n", options.runs, options.idleSeconds);
    std::vector<double> firstFrames;
    for (int index = 0; index < options.runs; ++index)
    {
        const auto run = RunOnce(virtualDisplay, display, options.idleSeconds);
        if (!run)
        {
            XCloseDisplay(display);
            return 1;
        }
        firstFrames.push_back(run->firstFrameSeconds);
        fmt::print("  run {}: first frame {:.3f} s, idle {:.3f}% of a core, {} wake-ups in {} s\n", index + 1,
                   run->firstFrameSeconds, run->idleCpuPercent, run->idleWakeUps, options.idleSeconds);
    }
    std::sort(firstFrames.begin(), firstFrames.end());
    fmt::print("  first frame: median {:.3f} s, best {:.3f} s, worst {:.3f} s\n",
               firstFrames[firstFrames.size() / 2], firstFrames.front(), firstFrames.back());
    if (XErrors > 0)
        fmt::print("  ({} X requests met a window that had gone; they were skipped)\n", XErrors);
    XCloseDisplay(display);
    return 0;
}
