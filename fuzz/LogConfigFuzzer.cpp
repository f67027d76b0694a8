/*
 * Parses arbitrary text as a log configuration and aborts when any resulting mask or entry name
 * breaks the limits the parser must keep.
 */
#include "core/LogInternal.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content = Qvl::Fuzz::Text(data, size);
    const Prx::Logging::SLogConfig config = Prx::Logging::ParseLogConfig(content);
    // Masks hold only the three level bits; names are single trimmed lines.
    if (config.defaultMask)
        QVL_FUZZ_CHECK(*config.defaultMask <= 7);
    for (const auto& [name, mask] : config.entries)
    {
        QVL_FUZZ_CHECK(mask <= 7);
        // A line for the default level must end up in defaultMask, never among the named entries.
        QVL_FUZZ_CHECK(name != "default");
        QVL_FUZZ_CHECK(name.find('\n') == std::string::npos);
        QVL_FUZZ_CHECK(name.empty() || (name.front() != ' ' && name.back() != ' '));
    }
    return 0;
}
