#include "app/StandardOutput.h"

#include "app/AppLog.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace Qvl
{

namespace
{

// The error of a failed stdio call; EIO should the library leave errno unset.
int LastError()
{
    return errno != 0 ? errno : EIO;
}

} // namespace

int WriteStandardOutput(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return LastError();
    return 0;
}

int CloseStandardOutput()
{
    // The close too: a file system may report a failed write only there.
    errno = 0;
    const bool failedBefore = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 || failedBefore)
        return LastError();
    return 0;
}

void LogUnwritten(std::string_view what, int error)
{
    Prx::Logging::Log(
        LogQuorvel, Prx::Logging::ELogLevel::Error, Prx::Logging::ELogOutput::All,
        fmt::format("Cannot write {} to standard output: {}", what, std::generic_category().message(error)));
}

} // namespace Qvl
