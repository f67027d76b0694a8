#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace Prx::Memory
{

// Overwrites the bytes with zeros in a way the compiler cannot drop, for secrets about to be freed.
void WipeBytes(void* bytes, std::size_t count);

// Overwrites every byte the string owns, not only its text (a moved-from or cleared string keeps the rest of
// its old text), and leaves it empty with its buffer kept.
void WipeText(std::string& text);

// Each of the strings, which stay in place, empty.
void WipeTexts(std::span<std::string> texts);

} // namespace Prx::Memory
