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

} // namespace QvlTest
