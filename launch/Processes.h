#pragma once

#include "core/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Qvl::Launch
{

struct SSpawnRequest
{
    std::span<const std::string> argv; // never empty; argv[0] with a '/' is a path, else searched in PATH
    std::string_view workingDirectory; // empty: the child inherits the program's current directory
    int outputDescriptor = -1;         // standard output and error of the child; -1: /dev/null
};

enum class EProcessState : std::uint8_t
{
    Running = 0,
    Exited = 1,    // value: the exit status
    Signalled = 2, // value: the signal number
    Lost = 3,      // value: the error number of the failed wait
};

struct SProcessState
{
    EProcessState state = EProcessState::Running;
    int value = 0;
};

// The process table as the launch code uses it; tests put a fake in its place.
class IProcessTable
{
public:
    virtual ~IProcessTable() = default;

    // Starts a detached child in a session of its own, with default signal actions, an empty signal mask,
    // standard input from /dev/null and no descriptor above 2. The error is an error number.
    virtual Prx::CResult<std::int32_t, int> Spawn(const SSpawnRequest& request) = 0;

    // Whether the child has ended; never blocks.
    virtual SProcessState Poll(std::int32_t pid) = 0;
};

// posix_spawn and waitpid.
std::unique_ptr<IProcessTable> MakeSystemProcessTable();

} // namespace Qvl::Launch
