/*
 * Finds the ways to start a game that need no configuration. For each desktop file name in the
 * game's layout, it locates the file under the data home or data directories, reads it with type
 * and size checks, parses it, and turns its Exec line into an argv whose first word is a resolved
 * program path. A candidate that fails at any step is logged as skipped with its reason and left
 * out, while hidden entries are dropped silently. The layout's default folder under HOME is then
 * checked and appended last, unless a desktop launcher already starts the same file.
 */
#include "launch/Detection.h"

#include "launch/CommandLine.h"
#include "launch/DesktopEntry.h"
#include "launch/LaunchLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qvl::Launch
{

namespace
{

using Prx::Logging::ELogLevel;
using CCandidate = Prx::CResult<SLauncher, std::string>;

// Id of the folder launcher, so that ChooseLaunchPlan can find it again by id.
constexpr std::string_view DefaultFolderLauncherId = "install-dir";

// Closes a descriptor at the end of a scope.
class CDescriptor
{
public:
    // Takes ownership of the descriptor; a negative value from a failed open is kept but never
    // closed.
    explicit CDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~CDescriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // Copying is deleted so each descriptor is closed exactly once, by its one owner.
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The whole file, or the reason text of the skip warning. Opened without blocking (a FIFO would hang the
// start-up otherwise) and checked on the open descriptor, so a file swapped after the first look is caught.
Prx::CResult<std::string, std::string> ReadDesktopFile(const std::filesystem::path& path)
{
    struct stat status = {};
    // The first look rejects directories and other non-regular files before any open is attempted.
    if (::stat(path.c_str(), &status) != 0)
    {
        const int error = errno;
        return Prx::MakeError(fmt::format("it cannot be examined: {}", SystemErrorText(error)));
    }
    if (!S_ISREG(status.st_mode))
        return Prx::MakeError(std::string("it is not a regular file"));

    const CDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
    {
        const int error = errno;
        return Prx::MakeError(fmt::format("it cannot be opened: {}", SystemErrorText(error)));
    }
    if (::fstat(file.Get(), &status) != 0)
    {
        const int error = errno;
        return Prx::MakeError(fmt::format("it cannot be examined: {}", SystemErrorText(error)));
    }
    if (!S_ISREG(status.st_mode))
        return Prx::MakeError(std::string("it is not a regular file"));
    // The reported size is capped before the buffer is sized from it, so an oversized file is
    // refused without reading a byte.
    if (static_cast<std::uintmax_t>(status.st_size) > MaxDesktopEntrySize)
        return Prx::MakeError(fmt::format("it is larger than {} bytes", MaxDesktopEntrySize));

    std::string text;
    // Presizing to the reported size lets an unchanged file fill the buffer in one read. For
    // example, with a 10-byte file, the first read fills all 10 bytes, the buffer then grows to
    // 4106, the next read returns 0 and the text is cut back to 10.
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (true)
    {
        // The file may have grown since fstat: read on until its end or one byte past the limit.
        if (filled == text.size())
            text.resize(std::min(text.size() + 4096, MaxDesktopEntrySize + 1));
        const ssize_t count = ::read(file.Get(), text.data() + filled, text.size() - filled);
        if (count < 0)
        {
            // An interrupted read is simply retried; other read errors end with a fixed reason and
            // no errno text.
            if (errno == EINTR)
                continue;
            return Prx::MakeError(std::string("it cannot be read"));
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
        if (filled > MaxDesktopEntrySize)
            return Prx::MakeError(fmt::format("it is larger than {} bytes", MaxDesktopEntrySize));
    }
    // Drops the unfilled tail left by the last growth step.
    text.resize(filled);
    return text;
}

// Checks Type, then Path, Exec, TryExec and the program, in that order, and returns the first
// failure as a phrase that follows "is skipped: ".
CCandidate MakeDesktopLauncher(std::string_view fileName, const std::filesystem::path& file,
                               const SDesktopEntry& entry, const SLaunchEnvironment& environment)
{
    if (entry.type.empty())
        return Prx::MakeError(std::string("it has no Type"));
    if (entry.type != "Application")
        return Prx::MakeError(fmt::format("its Type is '{}', not Application", entry.type));
    // Empty when the entry has no Path, in which case FindProgram resolves relative program paths
    // against the current directory.
    const std::filesystem::path workingDirectory(entry.path);
    if (!entry.path.empty() && !workingDirectory.has_root_directory())
        return Prx::MakeError(fmt::format("its Path '{}' is not absolute", entry.path));

    auto words = SplitCommandLine(entry.exec, ESplitMode::DesktopExec);
    if (!words)
        return Prx::MakeError(fmt::format("its Exec cannot be split: {}", CommandErrorText(words.Error())));
    // Field codes are expanded using the entry's name and the desktop file's own path.
    auto expanded = ExpandFieldCodes(*words, entry.name, file.native());
    if (!expanded)
        return Prx::MakeError(
            fmt::format("its Exec cannot be expanded: {}", CommandErrorText(expanded.Error())));
    // Expansion may remove every word, and an argv needs at least its program.
    if (expanded->empty())
        return Prx::MakeError(std::string("its Exec is empty"));

    // TryExec only gates the entry: a failure skips it, and the path it finds is not used.
    if (!entry.tryExec.empty())
    {
        const auto tryProgram = FindProgram(entry.tryExec, workingDirectory, environment.searchPath);
        if (!tryProgram)
            return Prx::MakeError(fmt::format("its TryExec program '{}' {}", entry.tryExec,
                                              ProgramProblemText(tryProgram.Error())));
    }
    const auto program = FindProgram(expanded->front(), workingDirectory, environment.searchPath);
    if (!program)
        return Prx::MakeError(
            fmt::format("its program '{}' {}", expanded->front(), ProgramProblemText(program.Error())));

    SLauncher launcher;
    launcher.id = std::string(fileName);
    // A nameless entry is shown under its desktop file name.
    launcher.name = entry.name.empty() ? std::string(fileName) : entry.name;
    // Shows the Path when one is set, otherwise the folder of the resolved program, with the home
    // prefix written as "~".
    launcher.location =
        TildePath(entry.path.empty() ? program->parent_path().native() : entry.path, environment.home);
    launcher.argv = std::move(expanded).Value();
    // argv[0] becomes the resolved path, so the program started is the one just checked.
    launcher.argv.front() = program->native();
    launcher.workingDirectory = entry.path;
    return launcher;
}

// Logs one warning per rejected candidate.
void SkipLauncher(const std::filesystem::path& file, std::string_view reason)
{
    LogLaunch(ELogLevel::Warning, fmt::format("The launcher '{}' is skipped: {}", file.native(), reason));
}

// Compares by file identity, following links, so two different paths to the same program count as
// equal; any error from the comparison counts as not equal.
bool StartsSameProgram(const std::vector<SLauncher>& launchers, const std::filesystem::path& program)
{
    for (const SLauncher& launcher : launchers)
    {
        std::error_code error;
        if (std::filesystem::equivalent(launcher.argv.front(), program, error) && !error)
            return true;
    }
    return false;
}

std::optional<SLauncher> DetectDefaultFolder(const SKnownLayout& layout, std::string_view gameName,
                                             const SLaunchEnvironment& environment)
{
    // Without an absolute HOME, the folder cannot be placed, so it is reported and no launcher is
    // added.
    if (environment.home.empty())
    {
        LogLaunch(
            ELogLevel::Warning,
            fmt::format("{}'s default folder ~/{} is not checked: HOME is unset or not an absolute path",
                        gameName, layout.defaultFolder));
        return std::nullopt;
    }
    // For example, home "/home/u" with defaultFolder "Games/Kingpin" gives
    // "/home/u/Games/Kingpin".
    const std::filesystem::path folder = environment.home / layout.defaultFolder;
    struct stat status = {};
    if (::stat(folder.c_str(), &status) != 0)
    {
        const int error = errno;
        // A missing folder just means the game is not installed there, so it is not logged; any
        // other failure is.
        if (error != ENOENT)
            LogLaunch(ELogLevel::Warning, fmt::format("Cannot look into '{}' for {}: {}", folder.native(),
                                                      gameName, SystemErrorText(error)));
        return std::nullopt;
    }
    // Something other than a folder at that path is ignored without a warning.
    if (!S_ISDIR(status.st_mode))
        return std::nullopt;
    // Requires every marker of the layout and an executable program inside the folder.
    auto program = CheckGameFolder(layout, folder);
    if (!program)
    {
        LogLaunch(ELogLevel::Warning, fmt::format("'{}' is not used to start {}: {}", folder.native(),
                                                  gameName, program.Error()));
        return std::nullopt;
    }
    SLauncher launcher;
    launcher.id = std::string(DefaultFolderLauncherId);
    launcher.name = std::string(gameName);
    launcher.location = TildePath(folder.native(), environment.home);
    launcher.argv.push_back(program->native());
    // The game is started inside its folder.
    launcher.workingDirectory = folder.native();
    return launcher;
}

} // namespace

std::optional<std::filesystem::path> FindDesktopFile(std::string_view fileName,
                                                     const SLaunchEnvironment& environment)
{
    // The data home comes first, so a user's own entry takes precedence over a system entry with
    // the same name.
    std::vector<std::filesystem::path> directories;
    if (!environment.dataHome.empty())
        directories.push_back(environment.dataHome);
    directories.insert(directories.end(), environment.dataDirs.begin(), environment.dataDirs.end());
    for (const std::filesystem::path& directory : directories)
    {
        std::filesystem::path candidate = directory / "applications" / fileName;
        struct stat status = {};
        // Any existing path is returned, even one that is not a regular file; ReadDesktopFile
        // rejects those later with a reason.
        if (::stat(candidate.c_str(), &status) == 0)
            return candidate;
        const int error = errno;
        // ENOENT and ENOTDIR only mean the entry is absent; other errors are logged, and the
        // search still moves on to the next directory.
        if (error != ENOENT && error != ENOTDIR)
            LogLaunch(ELogLevel::Warning, fmt::format("Cannot look for the launcher '{}': {}",
                                                      candidate.native(), SystemErrorText(error)));
    }
    return std::nullopt;
}

std::vector<SLauncher> DetectLaunchers(Query::EGame game, const SLaunchEnvironment& environment)
{
    // Looks up the game's layout row and its display name, then runs the detection on them.
    return DetectLayoutLaunchers(GetKnownLayout(game), Query::GetGame(game).displayName, environment);
}

std::vector<SLauncher> DetectLayoutLaunchers(const SKnownLayout& layout, std::string_view gameName,
                                             const SLaunchEnvironment& environment)
{
    std::vector<SLauncher> launchers;
    for (const std::string_view fileName : layout.desktopFiles)
    {
        const std::optional<std::filesystem::path> file = FindDesktopFile(fileName, environment);
        if (!file)
            continue;
        const auto text = ReadDesktopFile(*file);
        if (!text)
        {
            SkipLauncher(*file, text.Error());
            continue;
        }
        const auto entry = ParseDesktopEntry(*text);
        if (!entry)
        {
            SkipLauncher(*file, DesktopEntryErrorText(entry.Error()));
            continue;
        }
        // A Hidden entry is dropped without a warning.
        if (entry->hidden)
            continue;
        CCandidate candidate = MakeDesktopLauncher(fileName, *file, *entry, environment);
        if (candidate)
            launchers.push_back(std::move(candidate).Value());
        else
            SkipLauncher(*file, candidate.Error());
    }
    // Games whose layout has no default folder return only their desktop launchers.
    if (layout.defaultFolder.empty())
        return launchers;
    std::optional<SLauncher> folderLauncher = DetectDefaultFolder(layout, gameName, environment);
    // Avoids listing the same program twice when a desktop entry already starts the folder's
    // program.
    if (folderLauncher && !StartsSameProgram(launchers, folderLauncher->argv.front()))
        launchers.push_back(std::move(*folderLauncher));
    return launchers;
}

} // namespace Qvl::Launch
