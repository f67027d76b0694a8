/*
 * Helpers over the settings record: allocating and finding install ids, building an install's
 * launcher key, and finding the first listed game.
 */
#include "settings/SettingsRecord.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace Qvl::Config
{

std::uint32_t NextInstallId(std::span<const SInstall> installs)
{
    // With no installs, the first id is 1.
    if (installs.empty())
        return 1;
    constexpr std::uint32_t largestId = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t largest =
        std::max_element(installs.begin(), installs.end(),
                         [](const SInstall& a, const SInstall& b) { return a.id < b.id; })
            ->id;
    // For example, ids {3, 7} give 8, and gaps below the largest id stay unused.
    if (largest < largestId)
        return largest + 1;

    // The top id is taken: reuse the lowest free one. Sorting keeps this n log n for any number of installs.
    std::vector<std::uint32_t> ids;
    ids.reserve(installs.size());
    for (const SInstall& install : installs)
        ids.push_back(install.id);
    std::sort(ids.begin(), ids.end());
    // For example, ids {1, 2, 4, max} move the candidate from 1 to 3, and 4 then breaks the loop,
    // giving 3. An id of 0 or a duplicate is below the candidate and is skipped.
    std::uint32_t candidate = 1;
    for (const std::uint32_t id : ids)
    {
        if (id > candidate)
            break;
        if (id == candidate)
            ++candidate;
    }
    return candidate;
}

const SInstall* FindInstall(std::span<const SInstall> installs, std::uint32_t id)
{
    const auto found = std::find_if(installs.begin(), installs.end(),
                                    [id](const SInstall& install) { return install.id == id; });
    return found == installs.end() ? nullptr : &*found;
}

std::string InstallKey(std::uint32_t id)
{
    // For example, id 5 gives "install:5".
    return fmt::format("{}{}", "install:", id);
}

std::optional<EGame> FirstListedGame(const SSettings& settings)
{
    for (const Query::SGameDefinition& definition : Query::GetGames())
    {
        if (settings.Game(definition.game).listed)
            return definition.game;
    }
    return std::nullopt;
}

} // namespace Qvl::Config
