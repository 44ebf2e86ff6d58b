#include "download/remote_erase.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "download/collect_answer.h"
#include "download/command_number.h"
#include "platform/append_log.h"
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

    const std::string answer = CollectAnswer(
        connection, timings, deadline,
        {.complete = [](const std::string& text) { return text.size() >= kEraseAnswerLength; },
         .maxKept = kMaxKeptEraseAnswer,
         // The whole answer is unescaped again after every arrival; the character count of
         // the wait is taken on that form.
         .afterArrival = [](std::string& text) { text = UnescapeText(text); },
         .timeoutText = "Timeout 2 min na kasowanie"});
    if (answer.find(kEraseConfirmation) != std::string::npos) {
        AppendLog("Mam potwierdzenie skasowania.", log_file::kMain);
    }
}

}  // namespace serwer
