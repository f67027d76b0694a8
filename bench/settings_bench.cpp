// Parse times of hostile and large settings files, printed in milliseconds.

#include "settings/Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Qvl::Config;

// 1,048,576 bytes; each hostile generator keeps its text just under this size.
constexpr std::size_t FileLimit = 1048576;

std::string DeepNesting()
{
    // (1,048,576 − 16) / 2 = 524,280 brackets each way; with the 7 wrapping characters, the text
    // is 1,048,567 bytes.
    const std::size_t depth = (FileLimit - 16) / 2;
    return "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

std::string ManyMembers()
{
    std::string text = "{";
    // The size is checked before each append, so appending stops once the text reaches 1,048,512
    // bytes; every member ends in a comma, and the closing member makes the object valid.
    for (std::size_t member = 0; text.size() < FileLimit - 64; ++member)
        text += fmt::format("\"m{}\": {}, ", member, member);
    text += "\"autoRefreshSeconds\": 30}";
    return text;
}

std::string ManyRepeatedKeys()
{
    std::string text = "{";
    // The same key is repeated throughout, and the last occurrence carries a different value, 2.
    while (text.size() < FileLimit - 64)
        text += "\"version\": 1, ";
    text += "\"version\": 2}";
    return text;
}

std::string LargeValidFile()
{
    SSettings settings;
    settings.window.layout = std::string(64 * 1024, 'x');
    for (SGameSettings& game : settings.games)
    {
        // Each game gets 1,200 installs, with the flag and command alternating by id, and 2,700
        // favourites on one port.
        for (std::uint32_t id = 1; id <= 1200; ++id)
            game.installs.push_back(
                SInstall{id, fmt::format("Install {}", id), id % 2 == 0,
                         id % 2 == 0 ? "game +set fs_game mod" : "/home/user/games/folder"});
        for (std::uint32_t host = 1; host <= 2700; ++host)
            game.favourites.push_back(Qvl::Query::SServerAddress{0x0A000000u + host, 27960});
    }
    return SerializeSettings(settings);
}

void Measure(const char* name, const std::string& text)
{
    std::vector<double> times;
    std::uint32_t invalid = 0;
    bool parsed = false;
    // Seven runs are sorted, so the median printed is times[3] and the best is times[0]; parsed
    // and invalid come from the last run.
    for (int run = 0; run < 7; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto result = ParseSettings(text);
        const auto stop = std::chrono::steady_clock::now();
        parsed = result.HasValue();
        invalid = parsed ? result->invalidCount : 0;
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-34s %8zu bytes  median %8.2f ms  best %8.2f ms  (%s, %u invalid)\n", name, text.size(),
                times[times.size() / 2], times.front(), parsed ? "record" : "no record", invalid);
}

} // namespace

int main()
{
    Measure("deep nesting", DeepNesting());
    Measure("object with very many members", ManyMembers());
    Measure("one key repeated very often", ManyRepeatedKeys());
    const std::string large = LargeValidFile();
    Measure("large valid file", large);

    // Reuses the parsed record, which assumes the large file parsed, so that only serialising is
    // timed.
    const SSettings settings = ParseSettings(large)->settings;
    const auto start = std::chrono::steady_clock::now();
    const std::string text = SerializeSettings(settings);
    const auto stop = std::chrono::steady_clock::now();
    std::printf("%-34s %8zu bytes  %8.2f ms\n", "writing the large valid file", text.size(),
                std::chrono::duration<double, std::milli>(stop - start).count());
    return 0;
}
