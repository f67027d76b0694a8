#pragma once

// The real program on a virtual X display, for end-to-end tests and benchmarks of the window: Xvfb on a
// display number of its own, the program in the background with its output in a file, and the desktop
// tools that drive and read it (xdotool, xclip, ImageMagick's import).
#include "support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QvlTest
{

// How long a test waits for something the program or a desktop tool does before it counts as not done: many
// seconds, for a slow and loaded machine. Every wait returns as soon as the thing is seen.
inline constexpr std::chrono::seconds PatientWait{30};

// Polls the check every few milliseconds until it holds or the limit passes; whether it held.
bool WaitUntil(const std::function<bool()>& check, std::chrono::milliseconds limit = PatientWait);

// A program started without waiting for it; killed when the object goes.
class CBackgroundProcess
{
public:
    CBackgroundProcess() = default;
    ~CBackgroundProcess();
    CBackgroundProcess(const CBackgroundProcess&) = delete;
    CBackgroundProcess& operator=(const CBackgroundProcess&) = delete;

    // Standard output and error go to the file (created or truncated); the error says why it did not start.
    bool Start(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
               const std::filesystem::path& output, std::string& error);
    // Takes over a process started elsewhere.
    void Adopt(pid_t pid) { m_pid = pid; }
    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0; }
    // How it ended, or nothing when it still runs after the limit.
    std::optional<SProcessResult> Wait(std::chrono::milliseconds limit);
    void Kill();

private:
    pid_t m_pid = -1;
};

// CPU time (user and system) a process has used so far, from /proc; nothing when it cannot be read.
std::optional<std::chrono::milliseconds> ProcessCpuTime(pid_t pid);
// The times the process gave up the processor of its own accord: each is a wake-up that had nothing to do.
std::optional<std::uint64_t> VoluntaryContextSwitches(pid_t pid);
// Waits until the process's main thread has slept for `quiet` on end: it has taken every event that reached
// it and finished what they started (a window draws on for a while after an event). False when that did not
// happen within PatientWait.
bool WaitUntilIdle(pid_t pid, std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

struct SRgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A decoded screenshot.
struct SScreenshot
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    SRgb Pixel(int x, int y) const;
};

struct SWindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class CVirtualDisplay
{
public:
    CVirtualDisplay() = default;
    ~CVirtualDisplay();
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;

    // Starts Xvfb on a free display number of its own, the first free one from `first` up; the error says
    // what failed.
    bool Start(int width, int height, std::string& error, int first = 200);
    // ":N"
    const std::string& Name() const { return m_name; }
    // Xvfb's process id, or -1 when it does not run.
    pid_t ServerPid() const { return m_server.Pid(); }
    // For a program that should use this display through X11 only.
    EnvironmentChanges Environment() const;
    // A desktop tool run to its end on this display.
    SProcessResult Run(const std::vector<std::string>& argv) const;

    // The id of the first window whose title is exactly `title`, once it is mapped.
    std::optional<std::string> WaitForWindow(const std::string& title, std::chrono::milliseconds limit) const;
    std::optional<SWindowGeometry> Geometry(const std::string& window) const;
    // The whole screen, saved as PNG at `path` and decoded.
    std::optional<SScreenshot> Screenshot(const std::filesystem::path& path) const;
    std::string Clipboard() const;
    // Presses the keys in order, holds them and lets go in reverse, at the pace of a hand: xdotool's own
    // chords press and release within a millisecond, so fast that the release of a modifier can reach a
    // program in the same batch as the key it modifies.
    void PressChord(const std::vector<std::string>& keys) const;

private:
    bool StartServer(int number, int width, int height, std::string& error);

    CBackgroundProcess m_server;
    std::string m_name;
    int m_reservation = -1; // the locked file that keeps the display number ours
};

} // namespace QvlTest
