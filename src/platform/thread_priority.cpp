#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace serwer {
namespace {

constexpr int kBackgroundSteps = 10;

}  // namespace

void LowerCurrentThreadPriority() {
    const id_t thread = id_t(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) {
        // A refusal leaves the thread as it was; the reading works either way.
        ::setpriority(PRIO_PROCESS, thread, nice + kBackgroundSteps);
    }
}

}  // namespace serwer
