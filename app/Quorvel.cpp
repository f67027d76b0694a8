/*
 * Drives one run of the program: finds the config and log directories under the XDG homes, starts
 * the prx runtime with only the core module, runs the window or --list mode, then stops the
 * runtime. Directory problems are gathered as texts in m_startupWarnings and logged as errors
 * right after Initialize. Once the runtime has started, the log directory is pruned to the ten
 * newest prx_*.log files. MakeRunContext and JoinGameIds also serve code outside the class, the
 * latter the help text and the command-line parser.
 */
#include "app/Quorvel.h"

#include "app/AppLog.h"
#include "core/CoreModule.h"
#include "settings/Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Qvl
{

using Prx::Logging::ELogLevel;
using Prx::Logging::ELogOutput;

Prx::Logging::CLogCategory LogQuorvel("Quorvel");

namespace
{

// MakeRunContext hands these arrays to the runtime. The core module is the only one, and it is
// updated in the FrameStart phase.
Prx::IModule* const RunModules[] = {&Prx::Core::Module};
const Prx::SUpdateRegistration RunUpdates[] = {{Prx::EPhase::FrameStart, &Prx::Core::Module}};

// How many log files a run leaves behind, its own included.
constexpr std::size_t KeptLogFiles = 10;

void LogError(std::string text)
{
    Prx::Logging::Log(LogQuorvel, ELogLevel::Error, ELogOutput::All, std::move(text));
}

void LogWarning(std::string text)
{
    Prx::Logging::Log(LogQuorvel, ELogLevel::Warning, ELogOutput::All, std::move(text));
}

// Creates base / parts..., or words why not into warnings. Empty when the directory is not usable.
std::string MakeDirectory(const Prx::CResult<std::filesystem::path, Config::EXdgError>& base,
                          const std::filesystem::path& relative, std::string_view cannotCreate,
                          std::string_view cannotLocate, std::vector<std::string>& warnings)
{
    // A failed lookup of the base turns its XDG error text into the warning, e.g. 'Cannot locate
    // the config directory: <reason>'. The empty result tells callers to do without the directory.
    if (!base)
    {
        warnings.push_back(fmt::format(fmt::runtime(cannotLocate), Config::XdgErrorText(base.Error())));
        return {};
    }
    const std::filesystem::path directory = *base / relative;
    std::error_code error;
    // create_directories reports no error when the directory already exists, so every run after
    // the first passes here quietly.
    std::filesystem::create_directories(directory, error);
    if (error)
    {
        warnings.push_back(fmt::format(fmt::runtime(cannotCreate), directory.string(), error.message()));
        return {};
    }
    return directory.string();
}

bool IsLogFileName(std::string_view name)
{
    return name.starts_with("prx_") && name.ends_with(".log");
}

} // namespace

bool CQuorvel::Run(const Query::SGameDefinition* game)
{
    // Directories come first because their paths go into the run context. In --list mode the
    // logger is redirected before Initialize, so the runtime's start messages already follow the
    // list-mode outputs.
    SetUpDirectories();
    if (game != nullptr)
        StartListLogging();

    auto& runtime = Prx::CRuntime::Instance();
    const bool started = runtime.Initialize(MakeRunContext(m_logDirectory, m_configDirectory));
    // The gathered warnings are logged whether or not the runtime started.
    FlushStartupWarnings();

    bool result = false;
    if (started)
    {
        Prx::Logging::Log(LogQuorvel, ELogLevel::Info, ELogOutput::All,
                          fmt::format("Quorvel {} started", AppVersion));
        // An empty log directory means there is nothing to prune.
        if (!m_logDirectory.empty())
            RemoveOldLogs();
        result = game != nullptr ? RunList(*game) : RunGui();
        Prx::Logging::Log(LogQuorvel, ELogLevel::Info, ELogOutput::All, "Quorvel terminated");
    }
    else
        LogError("The prx runtime failed to initialize");

    // The list sink is removed before Terminate, matching its addition before Initialize.
    if (game != nullptr)
        StopListLogging();
    runtime.Terminate();
    return result;
}

void CQuorvel::SetUpDirectories()
{
    m_configDirectory =
        MakeDirectory(Config::XdgConfigHome(), "quorvel", "Cannot create the config directory '{}': {}",
                      "Cannot locate the config directory: {}", m_startupWarnings);
    m_logDirectory =
        MakeDirectory(Config::XdgStateHome(), std::filesystem::path("quorvel") / "logs",
                      "Cannot create the log directory '{}', logging to the terminal only: {}",
                      "Cannot locate the log directory, logging to the terminal only: {}", m_startupWarnings);
}

void CQuorvel::FlushStartupWarnings() const
{
    for (const std::string& text : m_startupWarnings)
        LogError(text);
}

void CQuorvel::RemoveOldLogs() const
{
    std::vector<std::filesystem::path> logs;
    std::error_code error;
    // The error-code overloads keep a missing or unreadable directory from throwing. The loop
    // stops at the first error, and the warning below reports it.
    std::filesystem::directory_iterator entry(m_logDirectory, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    {
        // Only regular files are ever removed: a directory or link that happens to carry a log file's name
        // is not ours to delete.
        std::error_code typeError;
        // A failed symlink_status gives a status of type none, so such an entry is skipped rather
        // than removed.
        if (IsLogFileName(entry->path().filename().native()) &&
            entry->symlink_status(typeError).type() == std::filesystem::file_type::regular)
            logs.push_back(entry->path());
    }
    if (error)
    {
        LogWarning(fmt::format("Cannot list the log directory '{}' to remove old logs: {}", m_logDirectory,
                               error.message()));
        return;
    }
    // Example: with 13 matching files, the descending sort puts the 10 newest first and the last 3
    // are removed. With 10 or fewer, nothing is touched.
    if (logs.size() <= KeptLogFiles)
        return;
    // The names carry the start time, so the greatest names are the newest.
    std::sort(logs.begin(), logs.end(), std::greater<>());
    for (auto old = logs.begin() + KeptLogFiles; old != logs.end(); ++old)
    {
        std::error_code removeError;
        std::filesystem::remove(*old, removeError);
        if (removeError)
            LogWarning(
                fmt::format("Cannot remove the old log file '{}': {}", old->string(), removeError.message()));
    }
}

Prx::SRunContext MakeRunContext(std::string_view logDirectory, std::string_view configDirectory)
{
    Prx::SRunContext context;
    context.modules = RunModules;
    context.updates = RunUpdates;
    context.logDirectory = logDirectory;
    context.configDirectory = configDirectory;
    context.workerCount = 0; // the program runs no pool workers
    return context;
}

// The separator goes only between ids, so an empty catalogue gives an empty text.
std::string JoinGameIds()
{
    std::string ids;
    for (const Query::SGameDefinition& game : Query::GetGames())
    {
        if (!ids.empty())
            ids += ", ";
        ids += game.id;
    }
    return ids;
}

} // namespace Qvl
