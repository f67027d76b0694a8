/*
 * Parses arbitrary text as a desktop entry and requires that any error rank at most BadBoolean and
 * that parsed Exec and Name fit within the input.
 */
#include "fuzz/FuzzSupport.h"
#include "launch/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entry = Qvl::Launch::ParseDesktopEntry(Qvl::Fuzz::Text(data, size));
    if (!entry)
    {
        QVL_FUZZ_CHECK(entry.Error() <= Qvl::Launch::EDesktopEntryError::BadBoolean);
        return 0;
    }
    // Unescaping only shortens a value.
    QVL_FUZZ_CHECK(entry->exec.size() <= size && entry->name.size() <= size);
    return 0;
}
