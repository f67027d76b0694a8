#pragma once

#include "core/Logging.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QvlTest
{

// True when the text has the shape: each '9' of the shape stands for one digit, anything else for itself.
inline bool HasShape(std::string_view text, std::string_view shape)
{
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '9' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

// Replaces every time text in brackets ("[01:02.345]") by "[T]".
inline std::string MaskTimes(std::string_view text)
{
    std::string masked;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == '[')
        {
            const std::size_t end = text.find_first_not_of("0123456789:.", i + 1);
            const std::string_view inside =
                text.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
            if (end != std::string_view::npos && text[end] == ']' &&
                inside.find('.') != std::string_view::npos)
            {
                masked += "[T]";
                i = end + 1;
                continue;
            }
        }
        masked += text[i++];
    }
    return masked;
}

// Replaces every duration "12.34 ms" by "N ms".
inline std::string MaskDurations(std::string_view text)
{
    std::string masked(text);
    for (std::size_t at = masked.find(" ms"); at != std::string::npos; at = masked.find(" ms", at + 1))
    {
        std::size_t start = at;
        while (start > 0 &&
               (std::isdigit(static_cast<unsigned char>(masked[start - 1])) != 0 || masked[start - 1] == '.'))
            --start;
        if (start == at)
            continue;
        masked.replace(start, at - start, "N");
        at = start + 1;
    }
    return masked;
}

// Starts the process-wide logger for one test and returns it to the pre-initialisation state at the end,
// with the enabled outputs as they were. Categories that a test wants registered must be built before it.
class CLoggerSession
{
public:
    explicit CLoggerSession(std::string_view logDirectory = {}, std::string_view configDirectory = {},
                            Prx::Logging::ELogOutput outputs = Prx::Logging::ELogOutput::All)
        : m_oldOutputs(Prx::Logging::CLogger::Instance().GetOutputs())
    {
        auto& logger = Prx::Logging::CLogger::Instance();
        logger.SetOutputs(outputs);
        logger.Initialize("prx", logDirectory, Prx::Logging::ELogTimeMode::Elapsed, configDirectory);
    }
    ~CLoggerSession()
    {
        auto& logger = Prx::Logging::CLogger::Instance();
        logger.Terminate();
        logger.SetOutputs(m_oldOutputs);
    }
    CLoggerSession(const CLoggerSession&) = delete;
    CLoggerSession& operator=(const CLoggerSession&) = delete;

private:
    Prx::Logging::ELogOutput m_oldOutputs;
};

// Collects what one category's own raw sink receives; Take flushes the category first.
class CCapturedLog
{
public:
    explicit CCapturedLog(Prx::Logging::CLogCategory& category)
        : m_category(category), m_oldLevel(category.GetLevel())
    {
        m_category.SetLevel(7);
        m_category.Flush(); // whatever earlier code left pending is not ours
        m_category.AddSink(
            this, [this](const Prx::Logging::SLogMessage& message) { m_messages.push_back(message); }, 1);
    }
    ~CCapturedLog()
    {
        m_category.RemoveSinks(this);
        m_category.SetLevel(m_oldLevel);
    }
    CCapturedLog(const CCapturedLog&) = delete;
    CCapturedLog& operator=(const CCapturedLog&) = delete;

    // "LEVEL text" per message, in logging order.
    std::vector<std::string> Take()
    {
        m_category.Flush();
        std::vector<std::string> lines;
        for (const auto& message : m_messages)
            lines.push_back(std::string(Prx::Logging::LevelName(message.level)) + " " + message.text);
        m_messages.clear();
        return lines;
    }

private:
    Prx::Logging::CLogCategory& m_category;
    std::uint8_t m_oldLevel;
    std::vector<Prx::Logging::SLogMessage> m_messages;
};

} // namespace QvlTest
