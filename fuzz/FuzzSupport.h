#pragma once

// Shared by the libFuzzer targets: the entry point's declaration, views of the input and a check that fails
// the run loudly when a property does not hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace Qvl::Fuzz
{

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size)
{
    return {data, size};
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// libFuzzer treats the abort as a crash and saves the input that caused it.
[[noreturn]] inline void Fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::abort();
}

} // namespace Qvl::Fuzz

#define QVL_FUZZ_CHECK(condition)                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            ::Qvl::Fuzz::Fail(#condition, __FILE__, __LINE__);                                               \
    } while (false)
