#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// QVL_EMBED_FILE(symbol, "path") puts a file's bytes into the program's read-only data as they are, through
// the assembler's .incbin: megabytes of bytes are no job for the C++ front end. Use it at namespace scope in
// one source file, whose object must be rebuilt when the file changes (OBJECT_DEPENDS), then read the bytes
// with QVL_EMBEDDED_BYTES(symbol).
#define QVL_EMBED_FILE(symbol, path)                                                                         \
    asm(".pushsection .rodata." #symbol ", \"a\", @progbits\n"                                               \
        ".balign 16\n"                                                                                       \
        ".hidden " #symbol "\n"                                                                              \
        ".globl " #symbol "\n"                                                                               \
        ".type " #symbol ", @object\n" #symbol ":\n"                                                         \
        ".incbin \"" path "\"\n" #symbol "_end:\n"                                                           \
        ".size " #symbol ", " #symbol "_end - " #symbol "\n"                                                 \
        ".balign 8\n"                                                                                        \
        ".hidden " #symbol "_size\n"                                                                         \
        ".globl " #symbol "_size\n"                                                                          \
        ".type " #symbol "_size, @object\n"                                                                  \
        ".size " #symbol "_size, 8\n" #symbol "_size:\n"                                                     \
        ".quad " #symbol "_end - " #symbol "\n"                                                              \
        ".popsection\n");                                                                                    \
    extern "C" const std::uint8_t symbol[];                                                                  \
    extern "C" const std::uint64_t symbol##_size

#define QVL_EMBEDDED_BYTES(symbol)                                                                           \
    std::span<const std::uint8_t>(symbol, static_cast<std::size_t>(symbol##_size))
