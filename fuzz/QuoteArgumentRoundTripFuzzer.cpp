#include "fuzz/FuzzSupport.h"
#include "launch/CommandLine.h"

// Any text, quoted, splits back into exactly that one word in either mode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = Qvl::Fuzz::Text(data, size);
    const std::string quoted = Qvl::Launch::QuoteArgument(text);
    for (const auto mode : {Qvl::Launch::ESplitMode::DesktopExec, Qvl::Launch::ESplitMode::Command})
    {
        const auto words = Qvl::Launch::SplitCommandLine(quoted, mode);
        QVL_FUZZ_CHECK(words && words->size() == 1 && words->front() == text);
    }
    return 0;
}
