#include "download/remote_erase.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "download/command_number.h"
#include "platform/append_log.h"
#include "platform/errors.h"
#include "platform/log_files.h"
#include "protocol/escaping.h"
#include "protocol/wire.h"

namespace serwer {

void EraseUnitMemory(int number, Connection& connection, const Timings& timings) {
    using SteadyClock = std::chrono::steady_clock;
    // The pause before the command counts towards the limit.
    const auto deadline = SteadyClock::now() + timings.eraseDeadline;
    const BcdPair bcd = NumberToBcd(number);
    AppendLog(FourDigits(number), log_file::kMain);

    connection.Pause(timings.beforeErase);
    // Only what was taken in goes; bytes that came during the pause reach the answer.
    connection.ClearInputBuffer();
    // The command repeats the unit's own end block.
    std::string command{char(kEndMarker0), char(kEndMarker1)};
    command += EscapeText(std::string(bcd.begin(), bcd.end()));
    connection.Write(command);

    std::string answer;
    while (connection.IsOpen() && answer.size() < kEraseAnswerLength) {
        connection.PollForBytes(timings.receivePoll);
        if (SteadyClock::now() > deadline) {
            throw SerwerError("Timeout 2 min na kasowanie");
        }
        if (!connection.InputBufferEmpty()) {
            answer += connection.TakeInputBuffer();
            if (answer.size() > kMaxKeptEraseAnswer) {
                answer.resize(kMaxKeptEraseAnswer);
            }
            // The whole answer is unescaped again after every arrival; the character count
            // of the wait is taken on that form.
            answer = UnescapeText(answer);
        }
    }
    if (answer.find(kEraseConfirmation) != std::string::npos) {
        AppendLog("Mam potwierdzenie skasowania.", log_file::kMain);
    }
}

}  // namespace serwer
