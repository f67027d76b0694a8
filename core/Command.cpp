/*
 * Keeps command groups and runs text commands against them. CreateGroup allocates a group, records
 * its size under the Command memory tag, and keeps it twice: as a raw pointer in creation order
 * and as an owning pointer. Execute splits a line into words and looks up the first word in each
 * group in creation order, so the earliest group that has the name wins. Each group is freed
 * either through DestroyGroup or by CheckOutlived at shut-down; the destructor deliberately leaks
 * anything still left.
 */
#include "core/Command.h"

#include "core/LogCategories.h"
#include "core/Memory.h"

#include <fmt/format.h>

#include <algorithm>

namespace Prx::Command
{
namespace
{

using Logging::ELogLevel;
using Logging::ELogOutput;

void LogWarning(std::string text)
{
    Logging::Log(Logging::LogCommand, ELogLevel::Warning, ELogOutput::All, std::move(text));
}

// Each group is also counted by hand under the registry's memory tag.
const std::uint16_t CommandTag = Memory::RegisterTag("Command");

void RecordGroupAllocation()
{
    Memory::RecordAllocation(CommandTag, sizeof(CGroup));
}
void RecordGroupFree()
{
    Memory::RecordFree(CommandTag, sizeof(CGroup));
}

// Runs of spaces and tabs separate words, and leading or trailing blanks give no empty words: "
// say  hi\t" gives "say" and "hi". When no blank follows, end is npos, so substr takes the rest
// and the next search ends the loop.
std::vector<std::string> SplitWords(std::string_view line)
{
    constexpr std::string_view blanks = " \t";
    std::vector<std::string> words;
    std::size_t position = line.find_first_not_of(blanks);
    while (position != std::string_view::npos)
    {
        const std::size_t end = line.find_first_of(blanks, position);
        words.emplace_back(line.substr(position, end - position));
        position = line.find_first_not_of(blanks, end);
    }
    return words;
}

constinit CRegistry g_registry;

} // namespace

CGroup::CGroup(std::string_view name, std::uint32_t value) : m_name(name), m_value(value)
{
}

void CGroup::Register(std::string_view name, CommandHandler handler)
{
    // try_emplace inserts an empty handler for a new name, so one assignment covers both new and
    // replaced commands.
    const auto [it, inserted] = m_commands.try_emplace(std::string(name));
    if (!inserted)
        LogWarning(
            fmt::format("'{}' is already registered in group '{}' and will be replaced", name, m_name));
    it->second = std::move(handler);
}

CRegistry& CRegistry::Instance()
{
    return g_registry;
}

CRegistry::~CRegistry()
{
    // Groups never checked are left to the end of the process: their handlers may refer to objects that are
    // already gone by now.
    for (auto& group : m_owned)
        static_cast<void>(group.release());
}

IGroup* CRegistry::CreateGroup(std::string_view name, const std::uint32_t& value)
{
    auto group = std::make_unique<CGroup>(name, value);
    RecordGroupAllocation();
    // The raw list is what Execute walks and GetGroups shows. The owning list keeps the group
    // alive; both receive every group together.
    m_groups.push_back(group.get());
    m_owned.push_back(std::move(group));
    return m_groups.back();
}

void CRegistry::DestroyGroup(IGroup* group)
{
    const auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it == m_groups.end())
    {
        LogWarning("Cannot destroy command group: it was not created by this registry");
        return;
    }
    // The free is recorded only for a group this registry made, matching the one allocation
    // recorded in CreateGroup.
    RecordGroupFree();
    m_groups.erase(it);
    // Any group found in m_groups is also in m_owned, so this always finds it; erasing the owner
    // destroys the group.
    m_owned.erase(std::find_if(m_owned.begin(), m_owned.end(),
                               [group](const auto& owned) { return owned.get() == group; }));
}

bool CRegistry::Execute(std::string_view line)
{
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty())
        return false;
    // The loop returns right after a handler runs, so it never resumes over a list that the
    // handler may have changed. The handler gets all words, the command name included.
    for (const IGroup* group : m_groups)
    {
        const auto& commands = group->GetCommands();
        if (const auto it = commands.find(words.front()); it != commands.end())
        {
            // A copy, so that the command may replace itself or destroy its group while it runs.
            const CommandHandler handler = it->second;
            handler(words);
            return true;
        }
    }
    return false;
}

void CRegistry::CheckOutlived()
{
    if (m_groups.empty())
        return;
    LogWarning(fmt::format("{} command group(s) outlived the registry:", m_groups.size()));
    for (const IGroup* group : m_groups)
        LogWarning(fmt::format("  - '{}'", group->GetName()));
    // One recorded free per remaining group balances the allocations. Clearing m_owned destroys
    // the groups, so the destructor then has nothing left to release.
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        RecordGroupFree();
    m_groups.clear();
    m_owned.clear();
}

} // namespace Prx::Command
