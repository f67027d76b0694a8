/*
 * Reads the logging configuration and opens the log file for the logger singleton. Initialize,
 * under the logging lock, sets the time mode and the elapsed-time start, applies logging.cfg from
 * the config directory to the registered categories, and opens a timestamped file in the log
 * directory. Only then does it mark the logger initialised. Terminate clears that mark, closes the
 * file and empties the category map. ParseLogConfig turns the file text into a default mask and
 * named masks, which ApplyLogConfig looks up by hashed name.
 */
#include "core/LogInternal.h"

#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace Prx::Logging
{
namespace
{

std::string_view Trim(std::string_view text)
{
    // Only spaces and tabs count as blanks.
    constexpr std::string_view blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The letters of a level value; nullopt when any other character (a carriage return too) stands in it.
std::optional<std::uint8_t> ParseLevelLetters(std::string_view value)
{
    std::uint8_t mask = 0;
    for (const char letter : value)
    {
        switch (letter)
        {
        case 'A':
        case 'a':
            mask = 7;
            break;
        case 'N':
        case 'n':
            mask = 0;
            break;
        case 'E':
        case 'e':
            mask |= 1;
            break;
        case 'W':
        case 'w':
            mask |= 2;
            break;
        case 'I':
        case 'i':
            mask |= 4;
            break;
        default:
            return std::nullopt;
        }
    }
    return mask;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, which the parser takes as no settings.
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Applies "logging.cfg" to the registered categories; a missing or unreadable file reads as empty.
void ApplyLogConfig(const std::string& path)
{
    const SLogConfig config = ParseLogConfig(ReadWholeFile(path));
    auto& categories = GetCategoryMap();
    if (config.defaultMask)
        for (auto& [id, category] : categories)
            category->SetLevel(*config.defaultMask);
    // Named lines come after the default, so a default never overrides a named line.
    for (const auto& [name, mask] : config.entries)
        if (const auto it = categories.find(MurmurHash64A(name, CategorySeed)); it != categories.end())
            it->second->SetLevel(mask);
}

void OpenLogFile(std::string_view fileBaseName, std::string_view logDirectory)
{
    std::error_code error;
    // The error is ignored; an unusable directory shows up as a file that does not open.
    std::filesystem::create_directories(std::filesystem::path(logDirectory), error);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    if (std::strftime(stamp, sizeof stamp, "_%Y-%m-%d_%H-%M-%S.log", &local) == 0)
        return;
    // Only the time part goes through strftime, so a '%' in the directory or base name stays as it is.
    std::string path;
    path.reserve(logDirectory.size() + fileBaseName.size() + 32);
    path.append(logDirectory).append("/").append(fileBaseName).append(stamp);

    std::ofstream& file = GetLogFile();
    if (file.is_open())
        file.close();
    file.clear();
    // Opened for appending, so an existing file of the same name is extended.
    file.open(path, std::ios::out | std::ios::app);
    // A file that cannot be opened leaves file output off for the run, silently.
}

} // namespace

SLogConfig ParseLogConfig(std::string_view content)
{
    SLogConfig config;
    while (!content.empty())
    {
        const std::size_t end = content.find('\n');
        const std::string_view rawLine = content.substr(0, end);
        // The last line may lack a newline; after it, content becomes empty. Example: "  IO = ew
        // " yields the entry ("IO", 3).
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);

        const std::string_view line = Trim(rawLine);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (value.empty())
            continue;
        const std::optional<std::uint8_t> mask = ParseLevelLetters(value);
        if (!mask)
            continue;
        // Only the last default line counts, while every named line is kept.
        if (name == "default")
            config.defaultMask = *mask;
        else
            config.entries.emplace_back(std::string(name), *mask);
    }
    return config;
}

// constinit sets the logger up during static initialisation, so it exists before any dynamic
// constructor runs, whatever the unit order.
constinit CLogger CLogger::s_instance;

CLogger& CLogger::Instance()
{
    return s_instance;
}

void CLogger::Initialize(std::string_view fileBaseName, std::string_view logDirectory, ELogTimeMode timeMode,
                         std::string_view configDirectory)
{
    const std::lock_guard lock(LoggingLock());
    m_timeMode.store(timeMode, std::memory_order_relaxed);
    ElapsedClockStart(SystemNowNs());
    if (!configDirectory.empty())
        ApplyLogConfig(std::string(configDirectory) + "/logging.cfg");
    if (!logDirectory.empty())
        OpenLogFile(fileBaseName, logDirectory);
    // Marked initialised only after the config and file steps are done.
    m_initialized.store(true, std::memory_order_relaxed);
}

void CLogger::Terminate()
{
    const std::lock_guard lock(LoggingLock());
    m_initialized.store(false, std::memory_order_relaxed);
    std::ofstream& file = GetLogFile();
    if (file.is_open())
    {
        file.flush();
        file.close();
    }
    // The categories themselves remain, but they are no longer found by name or id.
    GetCategoryMap().clear();
}

} // namespace Prx::Logging
