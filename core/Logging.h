#pragma once

#include "core/NoCopy.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Prx::Logging
{

enum class ELogLevel : std::uint8_t
{
    Error = 1,
    Warning = 2,
    Info = 4,
};

enum class ELogOutput : std::uint8_t
{
    None = 0,
    Console = 1,
    File = 2,
    Sinks = 4,
    All = 7,
};

constexpr ELogOutput operator|(ELogOutput a, ELogOutput b)
{
    return static_cast<ELogOutput>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr ELogOutput operator&(ELogOutput a, ELogOutput b)
{
    return static_cast<ELogOutput>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool HasOutput(ELogOutput set, ELogOutput bit)
{
    return (set & bit) != ELogOutput::None;
}

enum class ELogTimeMode : std::uint8_t
{
    Elapsed = 0,
    WallClock = 1,
};

struct SLogColour
{
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    std::uint8_t alpha = 255;
};

inline constexpr SLogColour DefaultColour{255, 255, 255, 255};

struct SLogMessage
{
    std::int64_t timestamp = 0; // nanoseconds since the epoch, system clock
    std::uint64_t elapsedMs = 0;
    ELogLevel level = ELogLevel::Info;
    ELogOutput outputs = ELogOutput::None;
    std::string_view category; // a view of the category's own name; categories live as long as the program
    std::string text;
    std::string timeText;
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
};

using LogCallback = std::function<void(const SLogMessage&)>;

struct SLogSink
{
    const void* owner = nullptr; // only compared, never dereferenced
    LogCallback callback;
    std::int32_t raw = 0; // non-zero: the message as logged; zero: its text replaced by the log-file line
};

// A named log category. The logger keeps its address, so it is neither copied nor moved; every category of
// the program is a static object.
class CLogCategory : private SNoCopyNoMove
{
public:
    explicit CLogCategory(std::string_view name, const SLogColour& colour = DefaultColour);
    ~CLogCategory();

    std::uint64_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const SLogColour& GetColour() const { return m_colour; }

    void AddSink(const void* owner, LogCallback callback, std::int32_t raw);
    void RemoveSinks(const void* owner);
    void ReplayHistory(const void* owner);
    void Flush();
    void SetLevel(std::uint8_t mask);
    std::uint8_t GetLevel() const;

private:
    friend void Log(CLogCategory&, ELogLevel, ELogOutput, std::string);
    friend class CLogger;

    std::uint64_t m_id = 0;
    std::string m_name;
    SLogColour m_colour;
    // Read by every log call before it takes the lock, so it is atomic.
    std::atomic<std::uint8_t> m_levelMask{7};
    std::vector<SLogSink> m_sinks;
    std::vector<std::shared_ptr<SLogMessage>> m_pending;
    std::deque<std::shared_ptr<SLogMessage>> m_history;
};

// At most this many delivered messages are kept per category for replay.
inline constexpr std::size_t HistoryLimit = 1024;

// The one log call; the text is taken over.
void Log(CLogCategory& category, ELogLevel level, ELogOutput outputs, std::string text);

class CLogger : private SNoCopyNoMove
{
public:
    static CLogger& Instance();

    void Initialize(std::string_view fileBaseName, std::string_view logDirectory, ELogTimeMode timeMode,
                    std::string_view configDirectory);
    void Terminate();

    void AddSink(const void* owner, LogCallback callback, std::int32_t raw, std::int32_t replay);
    void RemoveSinks(const void* owner);
    void FlushAll();
    void SetOutputs(ELogOutput outputs);
    ELogOutput GetOutputs() const;
    bool IsInitialized() const;
    ELogTimeMode GetTimeMode() const;
    std::uint64_t GetCategoryId(std::string_view name) const;
    bool SetCategoryLevel(std::string_view name, std::uint8_t mask);
    void SetAllLevels(std::uint8_t mask);
    std::uint8_t GetCategoryLevel(std::string_view name) const;
    std::vector<std::string_view> GetCategoryNames() const;
    std::string_view GetCategoryName(std::uint64_t id) const;

private:
    constexpr CLogger() = default;

    static CLogger s_instance;

    // These three are read without the lock (the flag by every log call), hence atomic.
    std::atomic<bool> m_initialized{false};
    std::atomic<ELogTimeMode> m_timeMode{ELogTimeMode::Elapsed};
    std::atomic<ELogOutput> m_outputs{ELogOutput::All};
};

bool IsWildcardName(std::string_view name);
std::uint64_t MurmurHash64A(std::string_view bytes, std::uint64_t seed);
std::string_view LevelName(ELogLevel level);
std::string FormatLine(const SLogMessage& message);
void WriteToConsole(const SLogMessage& message);
void WriteToFile(const SLogMessage& message);

} // namespace Prx::Logging
