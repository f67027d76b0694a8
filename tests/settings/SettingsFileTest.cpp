/*
 * Exercises CSettingsFile's load and save against a real temporary directory. Covered cases: a
 * missing, oversized, unreadable, broken, partly invalid or newer-format file on load, and what
 * Save then writes or leaves alone. Every test points the object at a directory and loads before
 * it saves, because several cases show Save keeping its hands off a file that the load judged
 * unusable. The checks also cover the created file's mode under several umasks, symbolic links,
 * leftover temporary or backup files, and the exact warning and error lines printed.
 */
#include "settings/SettingsFile.h"

#include "settings/SettingsWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Qvl::Config;
namespace fs = std::filesystem;

// Sets the process umask for its own lifetime and restores the previous mask when destroyed, so
// one case's mask cannot leak into the next case or test.
class CScopedUmask
{
public:
    explicit CScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~CScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

// Uses lstat so a symbolic link reports its own mode, not its target's, and keeps the permission
// and special bits only, dropping the file type.
mode_t ModeOf(const fs::path& path)
{
    struct stat info = {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sorted names directly inside a directory, so tests can assert that no temporary or backup file
// was left behind whatever order the directory lists them in.
std::vector<std::string> Names(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Defaults with one field altered, so a test can tell whether a Save wrote anything over a default
// or an existing file.
SSettings Changed()
{
    SSettings settings;
    settings.autoRefreshSeconds = 30;
    return settings;
}

class SettingsFile : public ::testing::Test
{
protected:
    fs::path Config() const { return m_directory / "config.json"; }
    // The name a broken file is moved to, or a partly invalid file is copied to, on load.
    fs::path Bad() const { return m_directory / "config.json.bad"; }

    // Points the settings file at the temporary directory and loads it; the test that needs no
    // directory calls SetDirectory itself.
    SSettings Load()
    {
        m_file.SetDirectory(m_directory.Path().string());
        return m_file.Load();
    }

    QvlTest::CTempDirectory m_directory;
    CSettingsFile m_file;
};

TEST_F(SettingsFile, MissingFileIsCreatedWithTheUmaskApplied)
{
    // The new file gets 0666 less the umask: 022 gives 0644, 077 gives 0600, 002 gives 0664.
    const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& [mask, mode] : cases)
    {
        fs::remove(Config());
        // A missing file loads as defaults, yet Save still creates it, unlike the unreadable cases
        // below.
        EXPECT_EQ(Load(), SSettings());
        // The mask is set after loading and held through Save, so the mask at creation time is
        // what decides the mode.
        const CScopedUmask scoped(mask);
        m_file.Save(SSettings());
        EXPECT_EQ(QvlTest::ReadFile(Config()), SerializeSettings(SSettings()));
        EXPECT_EQ(ModeOf(Config()), mode);
        EXPECT_EQ(Names(m_directory.Path()), std::vector<std::string>{"config.json"});
    }
}

TEST_F(SettingsFile, FileOfOneMebibyteIsReadAndOneByteMoreIsLeftAlone)
{
    std::string text = R"({"autoRefreshSeconds": 30})";
    // Padded with spaces to exactly 1048576 bytes, the largest size that is read.
    text.resize(1048576, ' ');
    QvlTest::WriteFile(Config(), text);
    EXPECT_EQ(Load().autoRefreshSeconds, 30u);

    // One byte over the limit: the file loads as defaults, and Save neither overwrites it nor
    // leaves a temporary beside it.
    text += ' ';
    QvlTest::WriteFile(Config(), text);
    EXPECT_EQ(Load(), SSettings());
    m_file.Save(Changed());
    EXPECT_EQ(QvlTest::ReadFile(Config()), text);
    EXPECT_EQ(Names(m_directory.Path()), std::vector<std::string>{"config.json"});
}

TEST_F(SettingsFile, NamedPipeIsNeverWaitedOnAndLeftAlone)
{
    ASSERT_EQ(mkfifo(Config().c_str(), 0600), 0);
    EXPECT_EQ(Load(), SSettings()); // a blocking open would wait here for a writer forever
    // Save neither replaces the pipe nor leaves a temporary beside it.
    m_file.Save(Changed());
    EXPECT_TRUE(fs::is_fifo(Config()));
    EXPECT_EQ(Names(m_directory.Path()), std::vector<std::string>{"config.json"});
}

TEST_F(SettingsFile, DirectoryInPlaceOfTheFileIsLeftAlone)
{
    // A directory at the settings path survives Save, and nothing is created next to it.
    fs::create_directory(Config());
    EXPECT_EQ(Load(), SSettings());
    m_file.Save(Changed());
    EXPECT_TRUE(fs::is_directory(Config()));
    EXPECT_EQ(Names(m_directory.Path()), std::vector<std::string>{"config.json"});
}

TEST_F(SettingsFile, FileThatCannotBeReadIsReportedAsAWarning)
{
    struct SCase
    {
        std::function<void()> make;
        std::string reason;
    };
    const SCase cases[] = {
        {[this] { QvlTest::WriteFile(Config(), std::string(1048577, ' ')); }, "File too large"},
        {[this] { fs::create_directory(Config()); }, "Is a directory"},
        {[this] { ASSERT_EQ(mkfifo(Config().c_str(), 0600), 0); }, "Invalid argument"},
    };
    for (const SCase& item : cases)
    {
        // remove_all is needed because the previous case may have left a directory at the path.
        fs::remove_all(Config());
        item.make();
        // Warnings before logging starts go to standard output wrapped in colour escape codes, so
        // the whole line, reason included, is compared.
        testing::internal::CaptureStdout();
        Load();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "\x1b[33m[Pre-init] [WARNING] Cannot read the settings file '" + Config().string() +
                           "', so it is left alone and defaults are used: " + item.reason + "\x1b[0m\n");
    }
}

TEST_F(SettingsFile, BrokenFileIsMovedAsideAndReplacedAtTheFirstSave)
{
    // An empty file, non-JSON text and a JSON array all count as broken: the load moves the file
    // to the .bad name, which frees the settings path, so the next Save writes defaults there.
    const std::string cases[] = {"", "not json", "[1, 2]"};
    for (const std::string& broken : cases)
    {
        QvlTest::WriteFile(Config(), broken);
        EXPECT_EQ(Load(), SSettings()) << broken;
        EXPECT_EQ(QvlTest::ReadFile(Bad()), broken);
        EXPECT_FALSE(fs::exists(Config()));
        m_file.Save(SSettings());
        EXPECT_EQ(QvlTest::ReadFile(Config()), SerializeSettings(SSettings()));
    }
}

TEST_F(SettingsFile, BrokenFileThatCannotBeMovedIsLeftAlone)
{
    // A non-empty directory at the .bad name cannot be replaced, so the move fails, the broken
    // file stays in place, and Save does not overwrite it.
    fs::create_directories(Bad() / "occupied");
    QvlTest::WriteFile(Config(), "not json");
    EXPECT_EQ(Load(), SSettings());
    m_file.Save(Changed());
    EXPECT_EQ(QvlTest::ReadFile(Config()), "not json");
}

TEST_F(SettingsFile, PartlyInvalidFileIsCopiedWithItsModeAndRewrittenRepaired)
{
    // A width of 5 is out of range, so the file is only partly invalid: the rest still loads,
    // giving autoRefreshSeconds 30, which equals Changed().
    const std::string original = R"({"autoRefreshSeconds": 30, "window": {"width": 5}})";
    QvlTest::WriteFile(Config(), original);
    fs::permissions(Config(), fs::perms(0640));
    QvlTest::WriteFile(m_directory / "elsewhere", "keep");
    fs::create_symlink(m_directory / "elsewhere",
                       Bad()); // an older copy that is a link: replaced, not followed

    // Loading copies the original to the .bad name with its 0640 mode. It replaces the symbolic
    // link there rather than writing through it, so the link's target keeps its text.
    const SSettings loaded = Load();
    EXPECT_EQ(loaded, Changed());
    EXPECT_EQ(QvlTest::ReadFile(Bad()), original);
    EXPECT_EQ(ModeOf(Bad()), 0640u);
    EXPECT_EQ(QvlTest::ReadFile(m_directory / "elsewhere"), "keep");

    // The repaired settings are then written in place, and the new file keeps the original's 0640
    // mode.
    m_file.Save(loaded);
    EXPECT_EQ(QvlTest::ReadFile(Config()), SerializeSettings(loaded));
    EXPECT_EQ(ModeOf(Config()), 0640u);
    EXPECT_EQ(Names(m_directory.Path()),
              (std::vector<std::string>{"config.json", "config.json.bad", "elsewhere"}));
}

TEST_F(SettingsFile, PartlyInvalidFileThatCannotBeBackedUpIsLeftAlone)
{
    // With no way to back the file up, it is still read, but Save leaves it untouched so its
    // invalid entries are not lost.
    fs::create_directories(Bad() / "occupied");
    const std::string original = R"({"autoRefreshSeconds": 30, "window": {"width": 5}})";
    QvlTest::WriteFile(Config(), original);
    EXPECT_EQ(Load(), Changed());
    m_file.Save(SSettings());
    EXPECT_EQ(QvlTest::ReadFile(Config()), original);
    EXPECT_EQ(Names(m_directory.Path()), (std::vector<std::string>{"config.json", "config.json.bad"}));
}

TEST_F(SettingsFile, NewerFormatIsUsedButNeverWritten)
{
    // A version above 2 is read for the fields the reader knows, but Save never overwrites it,
    // even with different settings.
    const std::string original = R"({"version": 3, "autoRefreshSeconds": 30})";
    QvlTest::WriteFile(Config(), original);
    EXPECT_EQ(Load(), Changed());
    m_file.Save(SSettings());
    EXPECT_EQ(QvlTest::ReadFile(Config()), original);
}

TEST_F(SettingsFile, SettingsEqualToTheFileAreNotWritten)
{
    // Save skips a write when the settings equal what was last read or written, so even a deleted
    // file is not recreated. A different value is written, and after that write an equal value is
    // skipped again.
    QvlTest::WriteFile(Config(), SerializeSettings(Changed()));
    const SSettings loaded = Load();
    EXPECT_EQ(loaded, Changed());
    fs::remove(Config());
    m_file.Save(loaded);
    EXPECT_FALSE(fs::exists(Config()));

    m_file.Save(SSettings());
    EXPECT_EQ(QvlTest::ReadFile(Config()), SerializeSettings(SSettings()));
    fs::remove(Config());
    m_file.Save(SSettings());
    EXPECT_FALSE(fs::exists(Config()));
}

TEST_F(SettingsFile, SavedFileKeepsPermissionBitsButNoSpecialBits)
{
    // Only the 0777 permission bits carry over; setuid, setgid and sticky bits are dropped, so
    // 04755 becomes 0755 and 03640 becomes 0640.
    const std::pair<mode_t, mode_t> cases[] = {{0600, 0600}, {04755, 0755}, {03640, 0640}};
    for (const auto& [before, after] : cases)
    {
        QvlTest::WriteFile(Config(), "{}");
        ASSERT_EQ(chmod(Config().c_str(), before), 0);
        Load();
        m_file.Save(Changed());
        EXPECT_EQ(QvlTest::ReadFile(Config()), SerializeSettings(Changed()));
        EXPECT_EQ(ModeOf(Config()), after) << std::oct << before;
    }
}

TEST_F(SettingsFile, SymbolicLinkStaysAndItsTargetIsReplaced)
{
    // The settings path is a link into another directory: Save replaces the target's file, keeps
    // the link as a link, and leaves no temporary in the target's directory.
    fs::create_directory(m_directory / "real");
    QvlTest::WriteFile(m_directory / "real" / "settings.json", "{}");
    fs::create_symlink(m_directory / "real" / "settings.json", Config());
    Load();
    m_file.Save(Changed());
    EXPECT_TRUE(fs::is_symlink(Config()));
    EXPECT_EQ(QvlTest::ReadFile(m_directory / "real" / "settings.json"), SerializeSettings(Changed()));
    EXPECT_EQ(Names(m_directory / "real"), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsFile, FailedReplaceLeavesNoTemporaryAndIsRetried)
{
    Load();
    fs::create_directories(Config() / "occupied"); // appears after loading: the rename over it fails
    m_file.Save(Changed());
    // The failed replace removes its temporary. A later Save, once the obstacle is gone, writes
    // the file, so the failed attempt did not count as a save.
    EXPECT_EQ(Names(m_directory.Path()), std::vector<std::string>{"config.json"});

    fs::remove_all(Config());
    m_file.Save(Changed());
    EXPECT_EQ(QvlTest::ReadFile(Config()), SerializeSettings(Changed()));
}

TEST_F(SettingsFile, UnwritableDirectoryLeavesNoTemporary)
{
    Load();
    // The read-only directory stops the temporary file from being created; the error goes to
    // standard error in colour escape codes and names the step that failed.
    fs::permissions(m_directory.Path(), fs::perms(0555));
    const std::string log = QvlTest::RunAsNobody(m_directory.Path(),
                                                 [this]
                                                 {
                                                     testing::internal::CaptureStderr();
                                                     m_file.Save(Changed());
                                                     return testing::internal::GetCapturedStderr();
                                                 });
    // Write permission is restored so the temporary directory can be listed and cleaned up.
    fs::permissions(m_directory.Path(), fs::perms(0755));
    EXPECT_TRUE(Names(m_directory.Path()).empty());
    EXPECT_EQ(log, "\x1b[31m[Pre-init] [ERROR] Cannot save the settings to '" + Config().string() +
                       "': cannot create a temporary file beside it: Permission denied\x1b[0m\n");
}

TEST_F(SettingsFile, NoDirectoryMeansNothingIsWritten)
{
    // An empty directory gives defaults on load. Save writes nothing anywhere: the working
    // directory is switched to the temporary one so that a write to a relative path would show up
    // in the listing.
    m_file.SetDirectory("");
    EXPECT_EQ(m_file.Load(), SSettings());
    const fs::path before = fs::current_path();
    fs::current_path(m_directory.Path());
    m_file.Save(Changed());
    fs::current_path(before);
    EXPECT_TRUE(Names(m_directory.Path()).empty());
}

} // namespace
