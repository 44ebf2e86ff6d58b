#pragma once
// Every held connection costs a descriptor, and a plain shell starts programs with a soft limit
// of 1,024 although the hard limit allows far more: a fleet then meets refused connections long
// before it meets any real bound.
#include <sys/resource.h>

#include <string>

namespace serwer {

// Below this many descriptors a fleet of thousands of units cannot all be held at once.
inline constexpr rlim_t kFleetOpenFiles = 16384;

struct OpenFileLimit {
    rlim_t started = 0;  // the soft limit the process was given
    rlim_t soft = 0;     // the soft limit in force now
    rlim_t hard = 0;
};

// Raises the soft open-file limit to the hard limit and tells the limits before and after.
OpenFileLimit RaiseOpenFileLimit();

// The operator's warning (UTF-8) for a hard limit below kFleetOpenFiles, with the figures.
std::string OpenFileLimitWarning(const OpenFileLimit& limit);

}  // namespace serwer
