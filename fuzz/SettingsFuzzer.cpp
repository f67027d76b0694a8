#include "fuzz/FuzzSupport.h"
#include "settings/SettingsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = Qvl::Config::ParseSettings(Qvl::Fuzz::Text(data, size));
    if (!parsed)
        return 0;
    // The repairs leave a record the browser can show: a listed current game, and a first invalid key
    // whenever anything was invalid.
    const Qvl::Config::SSettings& settings = parsed->settings;
    QVL_FUZZ_CHECK(settings.Game(settings.game).listed);
    QVL_FUZZ_CHECK((parsed->invalidCount == 0) == parsed->firstInvalid.empty());
    return 0;
}
