/*
 * Starts child processes with posix_spawn and checks whether they have ended with a non-blocking
 * waitpid, behind the IProcessTable interface that MakeSystemProcessTable hands out. Spawn turns
 * the request's strings into a null-terminated pointer array. It fills file actions and attributes
 * through PrepareSpawn, then picks posix_spawn or posix_spawnp by whether argv[0] holds a slash.
 * Both spawn objects are destroyed on every path once they were initialised. Poll never blocks: a
 * child still running, or a wait interrupted by a signal, reads as Running.
 */
#include "launch/Processes.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// The children get this program's environment through this pointer.
extern char** environ;

namespace Qvl::Launch
{

namespace
{

class CSystemProcessTable final : public IProcessTable
{
public:
    Prx::CResult<std::int32_t, int> Spawn(const SSpawnRequest& request) override;
    SProcessState Poll(std::int32_t pid) override;
};

// Fills the file actions and attributes; every step runs, and the first error number is the result.
int PrepareSpawn(const SSpawnRequest& request, const std::string& workingDirectory,
                 posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes)
{
    int firstError = 0;
    // Later steps still run after a failure, so the result is the first error, not the last:
    // adddup2 failing with EBADF and then addchdir_np failing with ENOMEM gives EBADF.
    const auto keep = [&firstError](int error)
    {
        if (firstError == 0)
            firstError = error;
    };
    if (request.outputDescriptor >= 0)
        keep(posix_spawn_file_actions_adddup2(&actions, request.outputDescriptor, STDOUT_FILENO));
    else
        keep(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
    // File actions run in the order added, so this comes after standard output is set up and
    // standard error follows it, whether to the log or to /dev/null.
    keep(posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO));
    keep(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    if (!workingDirectory.empty())
        keep(posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str()));
    // Closes every descriptor from 3 up in the child, including the request's output descriptor,
    // which by then is already duplicated onto 1.
    keep(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1));

    sigset_t emptyMask;
    sigset_t allSignals;
    sigemptyset(&emptyMask);
    sigfillset(&allSignals);
    // SETSIGDEF with the full set resets every handled signal to its default action in the child,
    // and SETSID detaches it from this program's session and terminal.
    keep(posix_spawnattr_setflags(&attributes,
                                  POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    keep(posix_spawnattr_setsigmask(&attributes, &emptyMask));
    keep(posix_spawnattr_setsigdefault(&attributes, &allSignals));
    return firstError;
}

Prx::CResult<std::int32_t, int> CSystemProcessTable::Spawn(const SSpawnRequest& request)
{
    // Pointers into the request's strings, which outlive the call; const_cast only meets the char*
    // signature, as the child gets its own copy.
    std::vector<char*> arguments;
    arguments.reserve(request.argv.size() + 1);
    for (const std::string& argument : request.argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    // The exec family needs a null pointer after the last argument.
    arguments.push_back(nullptr);
    // A string_view need not end in a null byte, and addchdir_np takes a C string, so it is copied
    // first.
    const std::string workingDirectory(request.workingDirectory);

    // posix_spawn and its helpers return their error number; errno is not theirs to set.
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0)
        return Prx::MakeError(error);
    posix_spawnattr_t attributes;
    error = posix_spawnattr_init(&attributes);
    if (error != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return Prx::MakeError(error);
    }

    error = PrepareSpawn(request, workingDirectory, actions, attributes);
    pid_t pid = 0;
    if (error == 0)
    {
        const char* program = arguments.front();
        // front() needs a non-empty argv; Start in Running.cpp refuses an empty vector before it
        // gets here.
        const bool isPath = request.argv.front().find('/') != std::string::npos;
        error = isPath ? posix_spawn(&pid, program, &actions, &attributes, arguments.data(), environ)
                       : posix_spawnp(&pid, program, &actions, &attributes, arguments.data(), environ);
    }
    // Destroyed whether or not the spawn ran or succeeded.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return Prx::MakeError(error);
    return static_cast<std::int32_t>(pid);
}

SProcessState CSystemProcessTable::Poll(std::int32_t pid)
{
    int status = 0;
    // With WNOHANG the result is 0 while the child runs, the pid once it has ended, and -1 on
    // error.
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == pid)
    {
        if (WIFEXITED(status))
            return {EProcessState::Exited, WEXITSTATUS(status)};
        if (WIFSIGNALED(status))
            return {EProcessState::Signalled, WTERMSIG(status)};
        return {}; // stopped or continued children are not reported without WUNTRACED
    }
    // EINTR counts as Running, so the next poll tries again; other errors, such as ECHILD for a
    // pid that is not a child, end as Lost.
    if (result < 0 && errno != EINTR)
        return {EProcessState::Lost, errno};
    return {};
}

} // namespace

std::unique_ptr<IProcessTable> MakeSystemProcessTable()
{
    return std::make_unique<CSystemProcessTable>();
}

} // namespace Qvl::Launch
