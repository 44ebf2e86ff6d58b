#include "download/receive_pages.h"

#include <chrono>

#include "download/collect_answer.h"
#include "download/command_number.h"
#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/log_files.h"
#include "protocol/escaping.h"
#include "protocol/wire.h"

namespace serwer {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Collects the unit's answer to a page repeat until one page block has arrived (measured
// unescaped, since escaping makes the wire form longer) or the connection ends.
std::string CollectReply(Connection& connection, const Timings& timings,
                         SteadyClock::time_point deadline) {
    connection.ClearInputBuffer();
    return CollectAnswer(
        connection, timings, deadline,
        {.complete =
             [](const std::string& reply) { return UnescapeText(reply).size() >= kPageBlockSize; },
         .maxKept = kMaxKeptReply,
         .timeoutText = "Timeout 2 min na powtorke 1 strony"});
}

}  // namespace

void RequestPageRepeat(int page, Connection& connection, const Timings& timings) {
    const BcdPair number = NumberToBcd(page);
    AppendLog("Repeta strony : " + FourDigits(page), log_file::kMain);
    // The rest of what the unit is sending would otherwise be taken for the repeated page.
    connection.WaitForBytes(timings.beforePageRepeat);
    connection.ClearInputBuffer();
    std::string command(1, char(kPageRepeatCode));
    command += EscapeText(std::string(number.begin(), number.end()));
    connection.Write(command);
}

void ReceivePages(TMemoryImage& image, std::string& downloadText, Connection& connection,
                  const Timings& timings, WorkGate* gate) {
    // One limit for all repeats of this download; the waits before the requests count too.
    const auto deadline = SteadyClock::now() + timings.pageRepeatDeadline;
    AppendLog("poczatek analizy", log_file::kMain);
    image.Clear();

    std::int32_t previous = -1;
    int equalAnalyses = 0;
    std::size_t skippedLogged = 0;
    // Each analysis goes over the whole text again; only blocks new to it are logged.
    const auto analyse = [&] {
        std::int32_t result = -1;
        {
            const WorkGate::Pass pass = gate != nullptr ? gate->Enter() : WorkGate::Pass();
            result = image.ParseDownload(downloadText);
        }
        for (; skippedLogged < image.SkippedBlocks.size(); ++skippedLogged) {
            AppendLog(Utf8ToCp1250("pominięty blok po bloku końca : ") +
                          image.SkippedBlocks[skippedLogged],
                      log_file::kErrors2);
        }
        return result;
    };
    std::int32_t wanted = analyse();
    while (wanted >= 0) {
        equalAnalyses = wanted == previous ? equalAnalyses + 1 : 1;
        previous = wanted;
        if (equalAnalyses >= kMaxEqualAnalyses) {
            throw SerwerError("Przekroczona ilosc powtorek");
        }
        RequestPageRepeat(wanted, connection, timings);
        const std::string reply = CollectReply(connection, timings, deadline);
        AppendLog(reply, log_file::kPageRepeats);
        // The analysis reads on past the end blocks, so a reply at the end is analysed like a
        // page block of the download.
        downloadText += reply;
        wanted = analyse();
    }
}

}  // namespace serwer
