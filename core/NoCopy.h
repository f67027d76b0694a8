/*
 * Empty mixin bases that delete copying, moving or both, while default construction and
 * destruction stay available to the class that inherits one.
 */
#pragma once

namespace Prx
{

// Empty bases that forbid copying and moving.
struct SNoCopy
{
    SNoCopy() = default;
    ~SNoCopy() = default;
    SNoCopy(const SNoCopy&) = delete;
    SNoCopy& operator=(const SNoCopy&) = delete;
    SNoCopy(SNoCopy&&) = default;
    SNoCopy& operator=(SNoCopy&&) = default;
};

struct SNoMove
{
    SNoMove() = default;
    ~SNoMove() = default;
    SNoMove(const SNoMove&) = default;
    SNoMove& operator=(const SNoMove&) = default;
    SNoMove(SNoMove&&) = delete;
    SNoMove& operator=(SNoMove&&) = delete;
};

// Privately inheriting both bases already removes every copy and move; the explicit deletions
// state that at the declaration itself.
struct SNoCopyNoMove : private SNoCopy, private SNoMove
{
    SNoCopyNoMove() = default;
    ~SNoCopyNoMove() = default;
    SNoCopyNoMove(const SNoCopyNoMove&) = delete;
    SNoCopyNoMove& operator=(const SNoCopyNoMove&) = delete;
    SNoCopyNoMove(SNoCopyNoMove&&) = delete;
    SNoCopyNoMove& operator=(SNoCopyNoMove&&) = delete;
};

} // namespace Prx
