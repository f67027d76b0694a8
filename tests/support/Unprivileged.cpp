/*
 * Runs a callback in a forked child, as user and group 65534 when the tests run as root, and
 * returns the string it produced. The parent hands the tree to that user, forks, then reads the
 * child's report from a pipe to end of file and reaps the child. The child drops its rights,
 * checks it can reach the tree, runs the body and writes the report before _exit.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QvlTest
{

namespace
{

constexpr uid_t NobodyId = 65534;

void GiveToNobody(const std::filesystem::path& root)
{
    // lchown never follows a link out of the tree; the root is done separately because the
    // iterator does not yield it.
    if (::lchown(root.c_str(), NobodyId, NobodyId) != 0)
        throw std::runtime_error("cannot hand over " + root.string());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (::lchown(entry.path().c_str(), NobodyId, NobodyId) != 0)
            throw std::runtime_error("cannot hand over " + entry.path().string());
}

// In the child: drops to nobody when root, then runs the body. The exit status says whether it got there.
int RunChild(const std::filesystem::path& handedOver, const std::function<std::string()>& body, bool asRoot,
             std::string& report)
{
    // Groups and gid go first: once setresuid leaves root, the process could no longer change
    // them.
    if (asRoot && (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, NobodyId) != 0 ||
                   ::setresuid(NobodyId, NobodyId, NobodyId) != 0))
    {
        report = std::string("cannot become user 65534: ") + std::strerror(errno);
        return 1;
    }
    // X_OK on a directory asks for search rights, which every parent must also grant to the new
    // user.
    if (::access(handedOver.c_str(), X_OK) != 0)
    {
        report = "cannot reach '" + handedOver.string() +
                 "' (check the modes of its parents): " + std::strerror(errno);
        return 1;
    }
    try
    {
        report = body();
    }
    catch (const std::exception& error)
    {
        report = std::string("exception: ") + error.what();
        return 1;
    }
    return 0;
}

} // namespace

std::string RunAsNobody(const std::filesystem::path& handedOver, const std::function<std::string()>& body)
{
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        GiveToNobody(handedOver);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Nothing buffered may be written twice, by the parent and by the child.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
    {
        ::close(channel[0]);
        std::string report;
        const int status = RunChild(handedOver, body, asRoot, report);
        // _exit skips stdio's flush, so whatever the body printed is flushed here.
        std::fflush(nullptr);
        for (std::size_t sent = 0; sent < report.size();)
        {
            const ssize_t count = ::write(channel[1], report.data() + sent, report.size() - sent);
            if (count <= 0 && errno != EINTR)
                ::_exit(2);
            sent += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        // No destructors or exit handlers of the parent's copy run here.
        ::_exit(status);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    // read gives 0 only once every write end is closed: the parent's just above, and the child's
    // at its _exit.
    for (ssize_t count = 0; (count = ::read(channel[0], buffer, sizeof buffer)) != 0;)
    {
        if (count > 0)
            report.append(buffer, static_cast<std::size_t>(count));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child that returned 1 still sent its report, so the failure message shows why.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the unprivileged child failed (wait status " << status << "): " << report;
    return report;
}

} // namespace QvlTest
