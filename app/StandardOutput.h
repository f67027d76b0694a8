#pragma once

#include <string_view>

namespace Qvl
{

// Writes text to standard output and flushes it: 0, or the error number of the write that failed.
int WriteStandardOutput(std::string_view text);

// Flushes and closes standard output, after which nothing may use it: 0, or the error number.
int CloseStandardOutput();

// The ERROR for output that could not be written: "Cannot write {what} to standard output: {reason}".
void LogUnwritten(std::string_view what, int error);

} // namespace Qvl
