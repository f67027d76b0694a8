#include "fuzz/FuzzSupport.h"
#include "launch/CommandLine.h"

#include <string>

namespace
{

using Qvl::Launch::ESplitMode;

// Words quoted one by one and joined by blanks split back into the same words.
void CheckRequoted(const Qvl::Launch::CWords& words, ESplitMode mode)
{
    std::string joined;
    for (const std::string& word : words)
        joined.append(joined.empty() ? "" : " ").append(Qvl::Launch::QuoteArgument(word));
    const auto again = Qvl::Launch::SplitCommandLine(joined, mode);
    QVL_FUZZ_CHECK(again && *again == words);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = Qvl::Fuzz::Text(data, size);
    const auto exec = Qvl::Launch::SplitCommandLine(text, ESplitMode::DesktopExec);
    const auto command = Qvl::Launch::SplitCommandLine(text, ESplitMode::Command);

    // The command mode refuses everything the desktop mode refuses and more, and splits alike otherwise.
    if (command)
        QVL_FUZZ_CHECK(exec && *exec == *command);
    if (exec)
    {
        std::size_t bytes = 0;
        for (const std::string& word : *exec)
            bytes += word.size();
        QVL_FUZZ_CHECK(bytes <= size && exec->size() <= size);
        CheckRequoted(*exec, ESplitMode::DesktopExec);
        CheckRequoted(*exec, ESplitMode::Command);
    }
    return 0;
}
