/*
 * Formats log messages for named categories and sends them to the console, the log file and, for
 * sink output, a per-category pending list. Log checks the category's level mask, stamps the
 * message with wall-clock or elapsed time, fills one message and writes it to each enabled output
 * while holding the global logging lock. That lock also guards the category map, which categories
 * join by name hash at construction and leave at destruction, and the start of the elapsed clock.
 * Until the logger reports itself initialised, messages take a console-only path without the lock,
 * the time or the category name.
 */
#include "core/LogInternal.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace Prx::Logging
{
namespace
{

// constinit makes the mutex usable before any dynamic initialiser runs, so categories built during
// static initialisation in any unit can lock it.
constinit std::mutex g_loggingLock;
// The elapsed clock starts at the first message logged after initialisation; these two are guarded
// by the logging lock.
constinit bool g_elapsedStartSet = false;
constinit std::int64_t g_elapsedStart = 0;

constexpr std::string_view ColourReset = "\x1b[0m";
constexpr std::string_view Yellow = "\x1b[33m";
constexpr std::string_view Red = "\x1b[31m";

// Each line is flushed as soon as it is written, so it shows even if the process ends right after.
void WriteAndFlush(std::FILE* stream, const fmt::memory_buffer& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// Before start-up and after shut-down: console only, no lock, no time, no category name.
void LogPreInit(const CLogCategory& category, ELogLevel level, const std::string& text)
{
    // Levels are single bits, so a mask of 5 (Error and Info) drops Warning (2).
    if ((static_cast<std::uint8_t>(level) & category.GetLevel()) == 0)
        return;
    fmt::memory_buffer line;
    switch (level)
    {
    case ELogLevel::Warning:
        fmt::format_to(std::back_inserter(line), "{}[Pre-init] [WARNING] {}{}\n", Yellow, text, ColourReset);
        WriteAndFlush(stdout, line);
        break;
    case ELogLevel::Info:
        fmt::format_to(std::back_inserter(line), "[Pre-init] {}\n", text);
        WriteAndFlush(stdout, line);
        break;
    case ELogLevel::Error:
        fmt::format_to(std::back_inserter(line), "{}[Pre-init] [ERROR] {}{}\n", Red, text, ColourReset);
        WriteAndFlush(stderr, line);
        break;
    }
}

// White is the default category colour; such info lines get no colour escape.
bool IsDefaultColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red == 255 && green == 255 && blue == 255;
}

} // namespace

std::mutex& LoggingLock()
{
    return g_loggingLock;
}

// A function-local static is built on first use, so a category constructed in another unit's
// static initialiser still finds a live map.
std::unordered_map<std::uint64_t, CLogCategory*>& GetCategoryMap()
{
    static std::unordered_map<std::uint64_t, CLogCategory*> map;
    return map;
}

std::ofstream& GetLogFile()
{
    static std::ofstream file;
    return file;
}

// Only the first caller sets the origin; later calls return it unchanged. Log calls this under the
// logging lock, which is what guards the two globals.
std::int64_t ElapsedClockStart(std::int64_t now)
{
    if (!g_elapsedStartSet)
    {
        g_elapsedStart = now;
        g_elapsedStartSet = true;
    }
    return g_elapsedStart;
}

std::int64_t SystemNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// These names all give category id 0 instead of a name hash.
bool IsWildcardName(std::string_view name)
{
    return name == "*" || name == "all" || name == "All" || name == "none" || name == "None";
}

std::uint64_t MurmurHash64A(std::string_view bytes, std::uint64_t seed)
{
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    const std::size_t length = bytes.size();
    // The length is folded into the start value, so inputs that differ only in trailing zero bytes
    // still hash apart.
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(length) * m);

    const char* data = bytes.data();
    const char* const blocksEnd = data + (length / 8) * 8;
    for (; data != blocksEnd; data += 8)
    {
        std::uint64_t k = 0;
        // memcpy reads each 8-byte block without an alignment requirement, in host byte order, so
        // hashes depend on the platform's endianness.
        std::memcpy(&k, data, sizeof k);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    const auto byteAt = [data](std::size_t i)
    { return static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])); };
    // length & 7 is the count of leftover bytes: for 11 bytes, one block is mixed above and cases
    // 3, 2 and 1 fold bytes 2, 1 and 0 in at shifts 16, 8 and 0 before a single multiply.
    switch (length & 7)
    {
    case 7:
        h ^= byteAt(6) << 48;
        [[fallthrough]];
    case 6:
        h ^= byteAt(5) << 40;
        [[fallthrough]];
    case 5:
        h ^= byteAt(4) << 32;
        [[fallthrough]];
    case 4:
        h ^= byteAt(3) << 24;
        [[fallthrough]];
    case 3:
        h ^= byteAt(2) << 16;
        [[fallthrough]];
    case 2:
        h ^= byteAt(1) << 8;
        [[fallthrough]];
    case 1:
        h ^= byteAt(0);
        h *= m;
        break;
    default:
        break;
    }

    // The final shifts and multiply spread every input bit over the whole result.
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

std::string_view LevelName(ELogLevel level)
{
    switch (level)
    {
    case ELogLevel::Error:
        return "ERROR";
    case ELogLevel::Warning:
        return "WARNING";
    case ELogLevel::Info:
        return "INFO";
    }
    // Reached only for a value outside the three levels.
    return "UNKNOWN";
}

// Elapsed time drops leading zero fields: 45,250 ms gives "45.250", 3,723,004 ms gives
// "01:02:03.004", and 90,061,001 ms (one day and more) gives "1:01:01:01.001".
std::size_t FormatTimeText(ELogTimeMode mode, std::int64_t nowNs, std::uint64_t elapsedMs,
                           TimeTextBuffer& out)
{
    int written = 0;
    if (mode == ELogTimeMode::WallClock)
    {
        const std::time_t seconds = static_cast<std::time_t>(nowNs / 1'000'000'000);
        std::tm local{};
        localtime_r(&seconds, &local);
        char clock[16] = {};
        // strftime returns 0 when the text does not fit; the clock part is then left empty.
        if (std::strftime(clock, sizeof clock, "%H:%M:%S", &local) == 0)
            clock[0] = '\0';
        const long long milliseconds = static_cast<long long>((nowNs / 1'000'000) % 1000);
        written = std::snprintf(out, sizeof out, "%s.%03lld", clock, milliseconds);
    }
    else
    {
        const unsigned long long total = elapsedMs;
        const unsigned long long ms = total % 1000;
        const unsigned long long s = (total / 1000) % 60;
        const unsigned long long m = (total / 60'000) % 60;
        const unsigned long long h = (total / 3'600'000) % 24;
        const unsigned long long d = total / 86'400'000;
        if (total >= 86'400'000)
            written = std::snprintf(out, sizeof out, "%llu:%02llu:%02llu:%02llu.%03llu", d, h, m, s, ms);
        else if (h != 0)
            written = std::snprintf(out, sizeof out, "%02llu:%02llu:%02llu.%03llu", h, m, s, ms);
        else if (m != 0)
            written = std::snprintf(out, sizeof out, "%02llu:%02llu.%03llu", m, s, ms);
        else
            written = std::snprintf(out, sizeof out, "%02llu.%03llu", s, ms);
    }
    // A negative snprintf result is an encoding error; the caller gets empty text.
    if (written < 0)
    {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length it would have written, so on truncation it is clamped to what
    // the buffer holds before its terminator.
    return std::min(static_cast<std::size_t>(written), sizeof out - 1);
}

// The file line always names the level; console lines mark info by leaving the level out and mark
// the others by colour.
std::string FormatLine(const SLogMessage& message)
{
    return fmt::format("[{}] [{}] [{}] {}", message.timeText, LevelName(message.level), message.category,
                       message.text);
}

void WriteToConsole(const SLogMessage& message)
{
    fmt::memory_buffer line;
    const auto out = std::back_inserter(line);
    switch (message.level)
    {
    case ELogLevel::Info:
        if (IsDefaultColour(message.red, message.green, message.blue))
            fmt::format_to(out, "[{}] [{}] {}\n", message.timeText, message.category, message.text);
        else
            fmt::format_to(out, "\x1b[38;2;{};{};{}m[{}] [{}] {}{}\n", message.red, message.green,
                           message.blue, message.timeText, message.category, message.text, ColourReset);
        WriteAndFlush(stdout, line);
        break;
    case ELogLevel::Warning:
        fmt::format_to(out, "{}[{}] [WARNING] [{}] {}{}\n", Yellow, message.timeText, message.category,
                       message.text, ColourReset);
        WriteAndFlush(stdout, line);
        break;
    case ELogLevel::Error:
        fmt::format_to(out, "{}[{}] [ERROR] [{}] {}{}\n", Red, message.timeText, message.category,
                       message.text, ColourReset);
        // Errors alone go to stderr; info and warnings go to stdout.
        WriteAndFlush(stderr, line);
        break;
    }
}

void WriteToFile(const SLogMessage& message)
{
    std::ofstream& file = GetLogFile();
    // With no open log file, file output is dropped without notice.
    if (!file.is_open())
        return;
    file << FormatLine(message) << '\n';
    file.flush();
}

CLogCategory::CLogCategory(std::string_view name, const SLogColour& colour) : m_name(name), m_colour(colour)
{
    const std::lock_guard lock(LoggingLock());
    // The map is shared with every other category and with lookups by name, so registration
    // happens under the lock.
    m_id = IsWildcardName(m_name) ? 0 : MurmurHash64A(m_name, CategorySeed);
    // A second category of the same name works but stays unregistered.
    GetCategoryMap().try_emplace(m_id, this);
}

CLogCategory::~CLogCategory()
{
    const std::lock_guard lock(LoggingLock());
    // Only our own registration: a duplicate that dies must not unregister the live category it shadows.
    auto& map = GetCategoryMap();
    if (const auto it = map.find(m_id); it != map.end() && it->second == this)
        map.erase(it);
}

void CLogCategory::SetLevel(std::uint8_t mask)
{
    // Relaxed order is enough because the mask is the only value read through it.
    m_levelMask.store(mask, std::memory_order_relaxed);
}

std::uint8_t CLogCategory::GetLevel() const
{
    return m_levelMask.load(std::memory_order_relaxed);
}

void Log(CLogCategory& category, ELogLevel level, ELogOutput outputs, std::string text)
{
    CLogger& logger = CLogger::Instance();
    // Checked before taking the lock, so this path also serves logging during static
    // initialisation and after shut-down.
    if (!logger.IsInitialized())
    {
        LogPreInit(category, level, text);
        return;
    }

    const std::lock_guard lock(LoggingLock());
    if ((static_cast<std::uint8_t>(level) & category.GetLevel()) == 0)
        return;
    // The call's requested outputs are narrowed by the logger's: All (7) against Console|File (3)
    // gives 3, so no sink copy is kept.
    const ELogOutput effective = outputs & logger.GetOutputs();

    const std::int64_t now = SystemNowNs();
    const std::int64_t start = ElapsedClockStart(now);
    // If the system clock steps back before the origin, elapsed time reads 0 rather than wrapping.
    const std::uint64_t elapsedMs = now > start ? static_cast<std::uint64_t>(now - start) / 1'000'000 : 0;

    TimeTextBuffer timeText;
    const std::size_t timeLength = FormatTimeText(logger.GetTimeMode(), now, elapsedMs, timeText);

    // fill moves the text out, so it must run once per call; each branch below calls it exactly
    // once.
    const auto fill = [&](SLogMessage& message)
    {
        message.timestamp = now;
        message.elapsedMs = elapsedMs;
        message.level = level;
        message.outputs = effective;
        message.category = category.m_name;
        message.text = std::move(text);
        message.timeText.assign(timeText, timeLength);
        message.red = category.m_colour.red;
        message.green = category.m_colour.green;
        message.blue = category.m_colour.blue;
    };
    const auto write = [effective](const SLogMessage& message)
    {
        if (HasOutput(effective, ELogOutput::Console))
            WriteToConsole(message);
        if (HasOutput(effective, ELogOutput::File))
            WriteToFile(message);
    };

    // Sink output needs a shared message that can wait in the category's pending list; otherwise a
    // stack message is enough.
    if (HasOutput(effective, ELogOutput::Sinks))
    {
        auto message = std::make_shared<SLogMessage>();
        fill(*message);
        write(*message);
        category.m_pending.push_back(std::move(message));
    }
    else
    {
        SLogMessage message;
        fill(message);
        write(message);
    }
}

} // namespace Prx::Logging
