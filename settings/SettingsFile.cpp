/*
 * Loads and saves the settings file in the config directory and guards a file it cannot fully use.
 * Load reads and parses the file and sets m_canWrite. An unparseable file is renamed aside, one
 * with invalid entries is copied aside by BackUp, and one in a newer format is never overwritten.
 * Save skips settings equal to m_lastSaved, and Write replaces the file through ReplaceFile's
 * temporary file. SetDirectory must come before Load for either to touch a file.
 */
#include "settings/SettingsFile.h"

#include "core/Logging.h"
#include "core/Result.h"
#include "settings/SettingsReader.h"
#include "settings/SettingsWriter.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Qvl::Config
{

namespace
{

Prx::Logging::CLogCategory LogConfig("Config");

// Larger files are not read: the settings file is small, and a huge one is not ours.
constexpr off_t MaxFileSize = 1048576;

// Saved files and ".bad" copies take only permission bits: never set-user-id, set-group-id or sticky.
constexpr mode_t PermissionBits = 0777;

void Warn(std::string text)
{
    Prx::Logging::Log(LogConfig, Prx::Logging::ELogLevel::Warning, Prx::Logging::ELogOutput::All,
                      std::move(text));
}

std::error_code LastErrorCode()
{
    // errno holds meaning only right after the failing call, so this must run before anything else
    // can change it.
    return std::error_code(errno, std::generic_category());
}

// Closes the descriptor on every return path. A negative value from a failed open is not closed,
// and deleted copying prevents a second close.
class CDescriptor
{
public:
    explicit CDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~CDescriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

struct SFileContents
{
    std::string bytes;
    mode_t mode = 0;
};

// Reads a regular file of at most MaxFileSize bytes. Opening without blocking and checking the open
// descriptor means a named pipe or device is never waited on, and nothing can be swapped in between check and
// read.
Prx::CResult<SFileContents, std::error_code> ReadSettingsFile(const std::filesystem::path& path)
{
    const CDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return Prx::MakeError(LastErrorCode());
    struct stat info = {};
    if (fstat(file.Get(), &info) != 0)
        return Prx::MakeError(LastErrorCode());
    // Opening a directory read-only succeeds on Linux, so it is caught here. Pipes, devices and
    // other non-regular files get invalid_argument.
    if (S_ISDIR(info.st_mode))
        return Prx::MakeError(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(info.st_mode))
        return Prx::MakeError(std::make_error_code(std::errc::invalid_argument));
    if (info.st_size > MaxFileSize)
        return Prx::MakeError(std::make_error_code(std::errc::file_too_large));

    SFileContents contents;
    contents.mode = info.st_mode;
    // The size comes from fstat, so a file that grows meanwhile is read only up to its old length.
    contents.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < contents.bytes.size())
    {
        const ssize_t count = read(file.Get(), contents.bytes.data() + done, contents.bytes.size() - done);
        // A read interrupted by a signal is retried, and a short read simply continues the loop.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Prx::MakeError(LastErrorCode());
        if (count == 0)
            break; // the file shrank: take what is there
        done += static_cast<std::size_t>(count);
    }
    contents.bytes.resize(done);
    return contents;
}

// The process's file-creation mask, read without changing it where the kernel reports it.
mode_t CurrentUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask) & PermissionBits;
    }
    // umask sets the new mask and returns the old one, so the mask is 0 until the second call
    // restores it.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

struct SReplaceFailure
{
    std::error_code error;
    std::string reason;
};

// Replaces the target through a temporary file beside it, so the target is always either old or new.
std::optional<SReplaceFailure> ReplaceFile(const std::string& target, std::string_view bytes, mode_t mode)
{
    // mkostemp replaces the six Xs and creates the file with mode 0600. Because it sits beside the
    // target, the final rename stays in one directory.
    std::string temporary = target + ".XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
    {
        const std::error_code error = LastErrorCode();
        return SReplaceFailure{error,
                               fmt::format("cannot create a temporary file beside it: {}", error.message())};
    }

    std::optional<SReplaceFailure> failure;
    // Only the first failure is kept, so the reported reason is the earliest step that went wrong.
    const auto fail = [&failure](std::string reason, const std::error_code& error)
    {
        if (!failure)
            failure = SReplaceFailure{error, std::move(reason)};
    };
    // Without this the file would keep mkostemp's 0600, not the target's mode.
    if (fchmod(descriptor, mode) != 0)
    {
        const std::error_code error = LastErrorCode();
        fail(fmt::format("cannot set the permissions of '{}': {}", temporary, error.message()), error);
    }
    std::size_t written = 0;
    while (!failure && written < bytes.size())
    {
        const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes becomes an I/O error, since retrying it could loop forever.
        if (count <= 0)
        {
            const std::error_code error =
                count == 0 ? std::make_error_code(std::errc::io_error) : LastErrorCode();
            fail(fmt::format("cannot write '{}': {}", temporary, error.message()), error);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // Flushing before the rename means the target name is only given to a file whose bytes are on
    // disk.
    if (!failure && fsync(descriptor) != 0)
    {
        const std::error_code error = LastErrorCode();
        fail(fmt::format("cannot flush '{}': {}", temporary, error.message()), error);
    }
    // The descriptor is closed even after a failure; a close error is recorded only if nothing
    // failed earlier.
    if (close(descriptor) != 0)
    {
        const std::error_code error = LastErrorCode();
        fail(fmt::format("cannot close '{}': {}", temporary, error.message()), error);
    }
    if (!failure && std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        const std::error_code error = LastErrorCode();
        fail(fmt::format("cannot replace it with '{}': {}", temporary, error.message()), error);
    }
    // After a successful rename the temporary name no longer exists, so removal happens only on
    // failure.
    if (failure && unlink(temporary.c_str()) != 0)
        Warn(fmt::format("Cannot remove the temporary settings file '{}': {}", temporary,
                         LastErrorCode().message()));
    return failure;
}

} // namespace

void CSettingsFile::SetDirectory(std::string_view directory)
{
    if (directory.empty())
    {
        // With an empty path Load returns defaults, and Save does nothing, because m_canWrite
        // stays false.
        m_path.clear();
        Warn("Settings will not be saved: there is no config directory");
        return;
    }
    m_path = std::filesystem::path(directory) / "config.json";
}

SSettings CSettingsFile::Load()
{
    m_lastSaved.reset();
    m_canWrite = false;
    if (m_path.empty())
        return SSettings();

    const auto file = ReadSettingsFile(m_path);
    if (!file)
    {
        // A missing file may be created by the first save. Any other read error leaves m_canWrite
        // false, so the file is never overwritten.
        if (file.Error() == std::errc::no_such_file_or_directory)
            m_canWrite = true;
        else
            Warn(fmt::format(
                "Cannot read the settings file '{}', so it is left alone and defaults are used: {}",
                m_path.string(), file.Error().message()));
        return SSettings();
    }

    auto parsed = ParseSettings(file->bytes);
    if (!parsed)
    {
        MoveAside(SettingsParseErrorText(parsed.Error()));
        return SSettings();
    }
    SParsedSettings& read = *parsed;
    // Settings in a newer format are still used for this run, but they are never saved over.
    m_canWrite = read.version <= SettingsVersion;
    if (!m_canWrite)
        Warn(fmt::format("'{}' was written by a newer Quorvel (format {}), so this one will not save over it",
                         m_path.string(), read.version));
    // After invalid entries m_lastSaved stays empty, so the next Save writes the repaired settings
    // even if they are unchanged. A valid file becomes m_lastSaved, so saving identical settings
    // writes nothing.
    if (read.invalidCount > 0)
        BackUp(fmt::format("{} invalid (first: {})", read.invalidCount, read.firstInvalid), file->bytes,
               file->mode);
    else
        m_lastSaved = read.settings;
    return std::move(read.settings);
}

void CSettingsFile::MoveAside(std::string_view reason)
{
    const std::string copy = m_path.string() + ".bad";
    // rename replaces any existing .bad file. Saving is allowed only once the bad file is out of
    // the way.
    m_canWrite = std::rename(m_path.c_str(), copy.c_str()) == 0;
    const std::error_code error = LastErrorCode();
    if (m_canWrite)
        Warn(fmt::format("The settings file '{}' is {}; it was moved to '{}' and defaults are used",
                         m_path.string(), reason, copy));
    else
        Warn(
            fmt::format("The settings file '{}' is {}, and it cannot be moved aside, so it is left alone and "
                        "defaults are used: {}",
                        m_path.string(), reason, error.message()));
}

// The copy is made from the bytes already read, so the file is not opened a second time.
void CSettingsFile::BackUp(std::string_view reason, std::string_view bytes, mode_t mode)
{
    const std::string copy = m_path.string() + ".bad";
    if (const std::optional<SReplaceFailure> failure = ReplaceFile(copy, bytes, mode & PermissionBits))
    {
        // Without a backup, saving defaults would destroy the only copy of the original.
        m_canWrite = false;
        Warn(fmt::format(
            "Settings in '{}' were replaced by defaults, {}, and the file cannot be backed up, so it "
            "is left alone: {}",
            m_path.string(), reason, failure->error.message()));
        return;
    }
    Warn(fmt::format("Settings in '{}' were replaced by defaults, {}; the original is kept as '{}'",
                     m_path.string(), reason, copy));
}

void CSettingsFile::Save(const SSettings& settings)
{
    if (!m_canWrite)
        return;
    // m_lastSaved changes only after a successful write, so a failed save is tried again next
    // time.
    if (m_lastSaved && *m_lastSaved == settings)
        return;
    if (Write(SerializeSettings(settings)))
        m_lastSaved = settings;
}

bool CSettingsFile::Write(std::string_view text)
{
    // Through a symbolic link the file it points to is replaced and the link stays.
    std::error_code ignored;
    // canonical fails for a file that does not exist yet and leaves the path empty, so the plain
    // path is used.
    std::filesystem::path target = std::filesystem::canonical(m_path, ignored);
    if (target.empty())
        target = m_path;

    struct stat info = {};
    // An existing file keeps its permission bits. A new one gets 0666 minus the umask, e.g. 0644
    // under umask 0022, because the explicit fchmod in ReplaceFile ignores the umask.
    const mode_t mode =
        stat(target.c_str(), &info) == 0 ? (info.st_mode & PermissionBits) : (0666 & ~CurrentUmask());
    if (const std::optional<SReplaceFailure> failure = ReplaceFile(target.string(), text, mode))
    {
        Prx::Logging::Log(
            LogConfig, Prx::Logging::ELogLevel::Error, Prx::Logging::ELogOutput::All,
            fmt::format("Cannot save the settings to '{}': {}", target.string(), failure->reason));
        return false;
    }
    return true;
}

} // namespace Qvl::Config
