#include "fuzz/FuzzSupport.h"
#include "settings/SettingsReader.h"
#include "settings/SettingsWriter.h"

// A record that the reader produced is written and read back unchanged, with nothing left to repair, and
// writing it again gives the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = Qvl::Config::ParseSettings(Qvl::Fuzz::Text(data, size));
    if (!parsed)
        return 0;
    const std::string text = Qvl::Config::SerializeSettings(parsed->settings);
    const auto again = Qvl::Config::ParseSettings(text);
    QVL_FUZZ_CHECK(again.HasValue());
    QVL_FUZZ_CHECK(again->invalidCount == 0);
    QVL_FUZZ_CHECK(again->version == Qvl::Config::SettingsVersion);
    QVL_FUZZ_CHECK(again->settings == parsed->settings);
    QVL_FUZZ_CHECK(Qvl::Config::SerializeSettings(again->settings) == text);
    return 0;
}
