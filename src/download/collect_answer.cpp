/*
 * Builds a unit's answer pass by pass, one poll each, until the rules call it whole, the
 * connection closes, or the deadline passes.
 */
#include "download/collect_answer.h"

#include "platform/errors.h"

namespace serwer {

std::string CollectAnswer(Connection& connection, const Timings& timings,
                          std::chrono::steady_clock::time_point deadline,
                          const AnswerRules& rules) {
    std::string answer;
    while (connection.IsOpen() && !rules.complete(answer)) {
        connection.PollForBytes(timings.receivePoll);
        // Checked before the buffer is taken, so bytes that would have completed the answer still
        // lose once the deadline has passed.
        if (std::chrono::steady_clock::now() > deadline) {
            throw SerwerError(rules.timeoutText);
        }
        if (!connection.InputBufferEmpty()) {
            answer += connection.TakeInputBuffer();
            if (answer.size() > rules.maxKept) {
                answer.resize(rules.maxKept);
            }
            if (rules.afterArrival) {
                rules.afterArrival(answer);
            }
        }
    }
    return answer;
}

}  // namespace serwer
