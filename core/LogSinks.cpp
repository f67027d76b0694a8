/*
 * Delivers category messages to sinks and manages the sinks, histories and levels of the logging
 * categories. Flush swaps a category's pending messages out under the logging lock, appends them
 * to its bounded history and copies the sink lists; it then calls the category's sinks and the
 * global sinks outside the lock. Raw sinks get each message as logged. The other sinks share one
 * copy per message, whose text is the formatted file line. Adding a global sink can replay the
 * merged history of every category, and level and name queries look categories up in the shared
 * map by the hash of their name.
 */
#include "core/LogInternal.h"

#include <algorithm>

namespace Prx::Logging
{
namespace
{

void RemoveByOwner(std::vector<SLogSink>& sinks, const void* owner)
{
    // Removes every sink of the owner, not just the first one.
    std::erase_if(sinks, [owner](const SLogSink& sink) { return sink.owner == owner; });
}

CLogCategory* FindRegistered(std::string_view name)
{
    // The caller holds the logging lock.
    auto& categories = GetCategoryMap();
    const auto it = categories.find(MurmurHash64A(name, CategorySeed));
    return it == categories.end() ? nullptr : it->second;
}

} // namespace

std::vector<SLogSink>& GetGlobalSinks()
{
    // A function-local static, built on first use whatever the order of static construction.
    static std::vector<SLogSink> sinks;
    return sinks;
}

void DeliverToSink(const SLogSink& sink, const SLogMessage& message, std::optional<SLogMessage>& lineCopy)
{
    // Any non-zero raw value counts as raw.
    if (sink.raw != 0)
    {
        sink.callback(message);
        return;
    }
    if (!lineCopy)
    {
        lineCopy.emplace(message);
        lineCopy->text = FormatLine(message);
    }
    sink.callback(*lineCopy);
}

void CLogCategory::AddSink(const void* owner, LogCallback callback, std::int32_t raw)
{
    const std::lock_guard lock(LoggingLock());
    m_sinks.push_back(SLogSink{owner, std::move(callback), raw});
}

void CLogCategory::RemoveSinks(const void* owner)
{
    const std::lock_guard lock(LoggingLock());
    RemoveByOwner(m_sinks, owner);
}

void CLogCategory::ReplayHistory(const void* owner)
{
    SLogSink sink;
    std::vector<std::shared_ptr<SLogMessage>> messages;
    {
        const std::lock_guard lock(LoggingLock());
        const auto it = std::find_if(m_sinks.begin(), m_sinks.end(),
                                     [owner](const SLogSink& candidate) { return candidate.owner == owner; });
        if (it == m_sinks.end())
            return;
        // Only the owner's first sink is replayed to. It is copied so that its callback can run
        // after the lock is released.
        sink = *it;
        messages.assign(m_history.begin(), m_history.end());
    }
    // Outside the lock, since the mutex is not recursive and the callback may take it.
    for (const auto& message : messages)
    {
        std::optional<SLogMessage> lineCopy;
        DeliverToSink(sink, *message, lineCopy);
    }
}

void CLogCategory::Flush()
{
    std::vector<std::shared_ptr<SLogMessage>> taken;
    std::vector<SLogSink> categorySinks;
    std::vector<SLogSink> globalSinks;
    {
        const std::lock_guard lock(LoggingLock());
        // Takes every pending message at once and leaves an empty vector for new messages.
        taken.swap(m_pending);
        if (taken.empty())
            return;
        categorySinks = m_sinks;
        globalSinks = GetGlobalSinks();
        m_history.insert(m_history.end(), taken.begin(), taken.end());
        // Once HistoryLimit is passed, the oldest messages leave first.
        while (m_history.size() > HistoryLimit)
            m_history.pop_front();
    }
    // Outside the lock: a callback may log or change the sinks; that counts from the next flush.
    for (const auto& message : taken)
    {
        // One copy per message, shared by that message's category sinks and global sinks.
        std::optional<SLogMessage> lineCopy;
        for (const SLogSink& sink : categorySinks)
            DeliverToSink(sink, *message, lineCopy);
        for (const SLogSink& sink : globalSinks)
            DeliverToSink(sink, *message, lineCopy);
    }
}

void CLogger::AddSink(const void* owner, LogCallback callback, std::int32_t raw, std::int32_t replay)
{
    FlushAll();
    std::vector<std::shared_ptr<SLogMessage>> history;
    LogCallback replayCallback;
    {
        const std::lock_guard lock(LoggingLock());
        // Only replay == 1 replays; any other value just adds the sink.
        if (replay == 1)
        {
            for (const auto& [id, category] : GetCategoryMap())
                history.insert(history.end(), category->m_history.begin(), category->m_history.end());
            // A stable sort, so messages with equal timestamps keep the order in which they were
            // gathered.
            std::stable_sort(history.begin(), history.end(),
                             [](const auto& a, const auto& b) { return a->timestamp < b->timestamp; });
            // Copied before the callback is moved into the sink list.
            replayCallback = callback;
        }
        GetGlobalSinks().push_back(SLogSink{owner, std::move(callback), raw});
    }
    if (replay != 1)
        return;
    const SLogSink replaySink{owner, std::move(replayCallback), raw};
    // Replayed outside the lock, and only to the new sink.
    for (const auto& message : history)
    {
        std::optional<SLogMessage> lineCopy;
        DeliverToSink(replaySink, *message, lineCopy);
    }
}

void CLogger::RemoveSinks(const void* owner)
{
    const std::lock_guard lock(LoggingLock());
    RemoveByOwner(GetGlobalSinks(), owner);
}

void CLogger::FlushAll()
{
    std::vector<CLogCategory*> snapshot;
    {
        const std::lock_guard lock(LoggingLock());
        snapshot.reserve(GetCategoryMap().size());
        for (const auto& [id, category] : GetCategoryMap())
            snapshot.push_back(category);
    }
    // Flushed after the lock is released, because Flush takes the same non-recursive mutex itself.
    for (CLogCategory* category : snapshot)
        category->Flush();
}

void CLogger::SetOutputs(ELogOutput outputs)
{
    m_outputs.store(outputs, std::memory_order_relaxed);
}

ELogOutput CLogger::GetOutputs() const
{
    return m_outputs.load(std::memory_order_relaxed);
}

bool CLogger::IsInitialized() const
{
    return m_initialized.load(std::memory_order_relaxed);
}

ELogTimeMode CLogger::GetTimeMode() const
{
    return m_timeMode.load(std::memory_order_relaxed);
}

std::uint64_t CLogger::GetCategoryId(std::string_view name) const
{
    // Wildcard names map to 0 instead of a hash.
    return IsWildcardName(name) ? 0 : MurmurHash64A(name, CategorySeed);
}

bool CLogger::SetCategoryLevel(std::string_view name, std::uint8_t mask)
{
    const std::lock_guard lock(LoggingLock());
    CLogCategory* category = FindRegistered(name);
    if (category == nullptr)
        return false;
    category->SetLevel(mask);
    return true;
}

void CLogger::SetAllLevels(std::uint8_t mask)
{
    const std::lock_guard lock(LoggingLock());
    for (const auto& [id, category] : GetCategoryMap())
        category->SetLevel(mask);
}

std::uint8_t CLogger::GetCategoryLevel(std::string_view name) const
{
    const std::lock_guard lock(LoggingLock());
    const CLogCategory* category = FindRegistered(name);
    // An unknown name reads as 7, all three level bits.
    return category == nullptr ? std::uint8_t{7} : category->GetLevel();
}

std::vector<std::string_view> CLogger::GetCategoryNames() const
{
    const std::lock_guard lock(LoggingLock());
    std::vector<std::string_view> names;
    names.reserve(GetCategoryMap().size());
    for (const auto& [id, category] : GetCategoryMap())
        names.emplace_back(category->GetName());
    return names;
}

std::string_view CLogger::GetCategoryName(std::uint64_t id) const
{
    const std::lock_guard lock(LoggingLock());
    const auto& categories = GetCategoryMap();
    const auto it = categories.find(id);
    // An unknown id gives an empty view.
    return it == categories.end() ? std::string_view{} : std::string_view(it->second->GetName());
}

} // namespace Prx::Logging
