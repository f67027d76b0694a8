#include "core/Wipe.h"

#include <string.h> // explicit_bzero

namespace Prx::Memory
{

void WipeBytes(void* bytes, std::size_t count)
{
    if (count > 0)
        explicit_bzero(bytes, count);
}

void WipeText(std::string& text)
{
    // Growing to the capacity never moves the buffer, so the whole of it is wiped where it is.
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
}

void WipeTexts(std::span<std::string> texts)
{
    for (std::string& text : texts)
        WipeText(text);
}

} // namespace Prx::Memory
