#pragma once
// The server's whole trace: plain text files that only grow. One entry is the local time stamp,
// LF, the caller's bytes unchanged, CR LF. Callable from any thread.
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace serwer {

// Appends one entry to `fileName` (used exactly as given, so bare names land in the current
// directory). A file that cannot be opened is tried once more at once; then, or when the write
// fails, SerwerError with the system's reason reaches the caller. Entries of one file never
// interleave; calls for different files do not wait for each other; no file stays open between
// calls.
void AppendLog(std::string_view message, const std::string& fileName);
void AppendLog(std::string_view message, const std::string& fileName, const Clock& clock);

}  // namespace serwer
