#include "launch/Running.h"

#include "core/Wipe.h"
#include "launch/LaunchLog.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qvl::Launch
{

namespace
{

using Prx::Logging::ELogLevel;

constexpr std::size_t MaxPasswordLength = 63;

// The games read their command line through their own console parser: blanks split, quotes and "$" are
// interpreted, "+" and ";" start commands, and "//" or "/*" begin a comment.
bool IsPasswordAccepted(std::string_view password)
{
    if (password.size() > MaxPasswordLength)
        return false;
    for (const char byte : password)
    {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 33 || value > 126)
            return false;
        if (byte == '"' || byte == '$' || byte == '+' || byte == ';' || byte == '\\')
            return false;
    }
    return password.find("//") == std::string_view::npos && password.find("/*") == std::string_view::npos;
}

std::string SignalName(int signalNumber)
{
    if (const char* abbreviation = sigabbrev_np(signalNumber))
        return fmt::format("SIG{}", abbreviation);
    return fmt::format("signal {}", signalNumber);
}

// The game log, emptied, readable by the user only; a symbolic link in its place is refused, and so is
// anything but a regular file. The open does not block, so a named pipe without a reader cannot stall the
// program; the game then writes to the descriptor blocking as usual.
Prx::CResult<int, int> OpenGameLog(const std::filesystem::path& path)
{
    const int descriptor = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return Prx::MakeError(errno);
    const auto refuse = [descriptor](int error)
    {
        ::close(descriptor);
        return Prx::CResult<int, int>(Prx::MakeError(error));
    };
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0)
        return refuse(errno);
    // A directory never gets here: opening one for writing fails with EISDIR.
    if (!S_ISREG(status.st_mode))
        return refuse(EINVAL);
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(errno);
    // An existing log keeps its old mode through open; the game's output may hold what others must not read.
    if (::fchmod(descriptor, 0600) != 0)
        return refuse(errno);
    return descriptor;
}

} // namespace

Prx::CResult<std::vector<std::string>, ELaunchError> MakeConnectArguments(const SJoinTarget& target)
{
    std::string address = target.address.ToString();
    if (target.password.empty())
        return std::vector<std::string>{"+connect", std::move(address)};
    if (!IsPasswordAccepted(target.password))
        return Prx::MakeError(ELaunchError::PasswordRejected);
    // Built in place: a braced list would copy the password into a temporary that nobody wipes.
    std::vector<std::string> arguments;
    arguments.reserve(5);
    arguments.emplace_back("+set");
    arguments.emplace_back("password");
    arguments.emplace_back(target.password);
    arguments.emplace_back("+connect");
    arguments.push_back(std::move(address));
    return arguments;
}

bool SRunningGame::Poll(IProcessTable& processes) const
{
    const SProcessState state = processes.Poll(pid);
    const std::string suffix =
        logPath.empty() ? std::string() : fmt::format("; its output is in '{}'", logPath);
    switch (state.state)
    {
    case EProcessState::Running:
        return false;
    case EProcessState::Exited:
        if (state.value != 0)
            LogLaunch(ELogLevel::Warning,
                      fmt::format("{} exited with status {}{}", gameName, state.value, suffix));
        return true;
    case EProcessState::Signalled:
        LogLaunch(ELogLevel::Warning,
                  fmt::format("{} was ended by {}{}", gameName, SignalName(state.value), suffix));
        return true;
    case EProcessState::Lost:
        LogLaunch(ELogLevel::Warning,
                  fmt::format("Lost track of {} (pid {}): {}", gameName, pid, SystemErrorText(state.value)));
        return true;
    }
    return false;
}

CGameLauncher::CGameLauncher() : CGameLauncher(MakeSystemProcessTable())
{
}

CGameLauncher::CGameLauncher(std::unique_ptr<IProcessTable> processes) : m_processes(std::move(processes))
{
}

CLaunchResult CGameLauncher::Join(const Query::SGameDefinition& game, const SLauncher& launcher,
                                  SJoinTarget& target)
{
    auto connect = MakeConnectArguments(target);
    if (!connect)
    {
        LogLaunch(ELogLevel::Warning, fmt::format("Cannot join {} with {}: {}", target.address.ToString(),
                                                  game.displayName, LaunchErrorText(connect.Error())));
        Prx::Memory::WipeText(target.password);
        return Prx::MakeError(connect.Error());
    }
    // Reserved first, so that no growth moves the password out of a buffer that is then freed unwiped. A
    // moved-from short string keeps most of its text, so the connect arguments are wiped as well.
    std::vector<std::string> argv;
    argv.reserve(launcher.argv.size() + connect->size());
    argv.insert(argv.end(), launcher.argv.begin(), launcher.argv.end());
    argv.insert(argv.end(), std::make_move_iterator(connect->begin()),
                std::make_move_iterator(connect->end()));
    Prx::Memory::WipeTexts(*connect);
    const CLaunchResult started = Start(game, launcher, target, argv);
    Prx::Memory::WipeTexts(argv);
    Prx::Memory::WipeText(target.password);
    return started;
}

CLaunchResult CGameLauncher::Start(const Query::SGameDefinition& game, const SLauncher& launcher,
                                   const SJoinTarget& target, const std::vector<std::string>& argv)
{
    std::string logPath;
    int logDescriptor = -1;
    if (!m_logDirectory.empty())
    {
        const std::filesystem::path path = m_logDirectory / fmt::format("game-{}.log", game.id);
        const auto opened = OpenGameLog(path);
        if (opened)
        {
            logDescriptor = *opened;
            logPath = path.native();
        }
        else
            LogLaunch(ELogLevel::Warning,
                      fmt::format("Cannot open the game log '{}', so the game's output is discarded: {}",
                                  path.native(), SystemErrorText(opened.Error())));
    }

    // An empty argument vector cannot be started; the request goes nowhere and fails like any bad program.
    const auto spawned = argv.empty() ? Prx::CResult<std::int32_t, int>(Prx::MakeError(EINVAL))
                                      : m_processes->Spawn({argv, launcher.workingDirectory, logDescriptor});
    if (logDescriptor >= 0)
        ::close(logDescriptor);
    if (!spawned)
    {
        const std::string where = launcher.workingDirectory.empty()
                                      ? std::string()
                                      : fmt::format(" in '{}'", launcher.workingDirectory);
        const std::string_view program = argv.empty() ? std::string_view() : std::string_view(argv.front());
        LogLaunch(ELogLevel::Error, fmt::format("Cannot start {} with '{}'{}: {}", game.displayName, program,
                                                where, SystemErrorText(spawned.Error())));
        return Prx::MakeError(ELaunchError::SpawnFailed);
    }

    m_running.push_back({*spawned, std::string(game.displayName), std::move(logPath)});
    LogLaunch(ELogLevel::Info,
              fmt::format("Starting {} for {} through {} · {}: {}{}", game.displayName,
                          target.address.ToString(), launcher.name, launcher.location, argv.front(),
                          target.password.empty() ? "" : " (with a password)"));
    return std::monostate{};
}

void CGameLauncher::Reap()
{
    // Each game is polled exactly once, in start order, so its end is reported once.
    std::vector<SRunningGame> stillRunning;
    stillRunning.reserve(m_running.size());
    for (SRunningGame& game : m_running)
    {
        if (!game.Poll(*m_processes))
            stillRunning.push_back(std::move(game));
    }
    m_running = std::move(stillRunning);
}

} // namespace Qvl::Launch
