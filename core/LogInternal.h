#pragma once

// State and helpers shared by the logging units; not part of the library's public API.

#include "core/Logging.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Prx::Logging
{

inline constexpr std::uint64_t CategorySeed = 0xc70f6907;

// The one logging lock: categories, sinks, the log file and the console writes of initialised calls.
std::mutex& LoggingLock();

// Registered categories by id. Made by the first category's constructor, so it outlives every category.
std::unordered_map<std::uint64_t, CLogCategory*>& GetCategoryMap();

std::ofstream& GetLogFile();
std::vector<SLogSink>& GetGlobalSinks();

// Nanoseconds on the system clock where elapsed time texts start counting; set once. Call under the lock.
std::int64_t ElapsedClockStart(std::int64_t now);

std::int64_t SystemNowNs();

// Room for the longest time text and its terminating zero.
using TimeTextBuffer = char[32];

// Writes the time text for the given moment into the buffer and returns its length.
std::size_t FormatTimeText(ELogTimeMode mode, std::int64_t nowNs, std::uint64_t elapsedMs,
                           TimeTextBuffer& out);

// The levels of "logging.cfg": the last "default" line, and every named line in file order.
struct SLogConfig
{
    std::optional<std::uint8_t> defaultMask;
    std::vector<std::pair<std::string, std::uint8_t>> entries;
};

SLogConfig ParseLogConfig(std::string_view content);

// Calls the sink with the message (raw) or with a copy whose text is the file line. The copy is made at most
// once per message: pass the same slot for every sink of one message.
void DeliverToSink(const SLogSink& sink, const SLogMessage& message, std::optional<SLogMessage>& lineCopy);

} // namespace Prx::Logging
