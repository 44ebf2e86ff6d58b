/*
 * Raises the process's soft open-file limit to its hard limit and builds the operator's warning
 * text for a hard limit too low for a fleet.
 */
#include "platform/open_file_limit.h"

namespace serwer {

OpenFileLimit RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // If the limits cannot be read, every figure comes back 0.
        return {};
    }
    const rlim_t started = limit.rlim_cur;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, the soft limit stays where it started: a start of 1024 under a hard
        // limit of 524288 gives {1024, 524288, 524288} after a successful raise.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return {started, limit.rlim_cur, limit.rlim_max};
}

std::string OpenFileLimitWarning(const OpenFileLimit& limit) {
    return "Twardy limit otwartych plików " + std::to_string(limit.hard) +
           " jest za niski dla floty (potrzeba co najmniej " + std::to_string(kFleetOpenFiles) +
           "; limit miękki podniesiony z " + std::to_string(limit.started) + " do " +
           std::to_string(limit.soft) +
           "): połączenia ponad limit będą odrzucane. Podnieś LimitNOFILE usługi systemd albo "
           "ulimit -Hn.";
}

}  // namespace serwer
