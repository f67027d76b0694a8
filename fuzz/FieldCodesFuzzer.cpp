#include "fuzz/FuzzSupport.h"
#include "launch/CommandLine.h"

// The input is the application name, the desktop file's path and then the Exec words, separated by zero
// bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest = Qvl::Fuzz::Text(data, size);
    std::vector<std::string_view> pieces;
    while (!rest.empty() || pieces.size() < 2)
    {
        const std::size_t end = rest.find('\0');
        pieces.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::string_view name = pieces[0];
    const std::string_view desktopFile = pieces[1];
    const Qvl::Launch::CWords words(pieces.begin() + 2, pieces.end());

    const auto expanded = Qvl::Launch::ExpandFieldCodes(words, name, desktopFile);
    // A substituted name or path is never read for codes: only the words decide whether expansion succeeds.
    const auto bare = Qvl::Launch::ExpandFieldCodes(words, "", "");
    QVL_FUZZ_CHECK(expanded.HasValue() == bare.HasValue());
    if (!expanded)
    {
        QVL_FUZZ_CHECK(expanded.Error() == Qvl::Launch::ECommandError::UnknownFieldCode);
        return 0;
    }
    QVL_FUZZ_CHECK(expanded->size() <= words.size() && expanded->size() == bare->size());
    return 0;
}
