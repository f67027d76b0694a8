// Placeholder so the areas compile; the full logger replaces it.
#include "core/Logging.h"

#include <cstdio>

namespace Prx::Logging
{

CLogCategory::CLogCategory(std::string_view name, const SLogColour& colour) : m_name(name), m_colour(colour) {}
CLogCategory::~CLogCategory() = default;
void CLogCategory::SetLevel(std::uint8_t mask) { m_levelMask = mask; }
std::uint8_t CLogCategory::GetLevel() const { return m_levelMask; }

void Log(CLogCategory& category, ELogLevel level, ELogOutput, std::string text)
{
    if ((static_cast<std::uint8_t>(level) & category.GetLevel()) == 0)
        return;
    std::FILE* stream = level == ELogLevel::Error ? stderr : stdout;
    std::fprintf(stream, "[%s] %s\n", category.GetName().c_str(), text.c_str());
    std::fflush(stream);
}

} // namespace Prx::Logging
