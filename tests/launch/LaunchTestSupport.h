#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace QvlTest
{

// Collects what the logger writes to the console while it lives.
class CLogCapture
{
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Everything logged so far; the capture ends at the first call.
    const std::string& Text();

private:
    bool m_taken = false;
    std::string m_text;
};

// What the action logged; the capture ends before the caller's checks, whose failure reports go to the
// console.
template <class FAction>
std::string CaptureLog(FAction&& action)
{
    CLogCapture capture;
    action();
    return capture.Text();
}

std::size_t CountOf(std::string_view text, std::string_view part);

// A shell script that does nothing, with the given mode.
void WriteProgram(const std::filesystem::path& path,
                  std::filesystem::perms mode = std::filesystem::perms(0755));

// Watches, through the allocator's hooks, the blocks allocated while it lives, and counts those that still
// hold a secret when they are freed. It looks for the secret past its first byte, which is what a moved-from
// or cleared short string keeps. Blocks allocated before it started are not looked at. One watch at a time,
// and nothing else sets the hooks meanwhile.
class CFreedSecretWatch
{
public:
    explicit CFreedSecretWatch(std::string_view secret);
    ~CFreedSecretWatch();
    CFreedSecretWatch(const CFreedSecretWatch&) = delete;
    CFreedSecretWatch& operator=(const CFreedSecretWatch&) = delete;

    // Blocks freed so far that held the secret, and all the watched blocks freed so far.
    int FreedHolding() const;
    int FreedWatched() const;
    // More blocks were alive at once than it can follow: some may have been missed.
    bool Overflowed() const;
};

} // namespace QvlTest
