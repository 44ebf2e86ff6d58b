#pragma once
// Analysis of a received download and the repeats of the pages it lacks. Runs on the unit's
// connection, into the reading's own memory image, without the table lock: its pauses and
// waits last seconds to minutes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "download/memory_image.h"
#include "platform/tcp_connection.h"
#include "platform/timings.h"
#include "platform/work_gate.h"

namespace serwer {

// The same page reported by this many analyses in a row ends the reception.
inline constexpr int kMaxEqualAnalyses = 3;
// A unit's reply to one repeat is kept and logged up to this size; one page block is at most
// 522 bytes even with every byte escaped, so only excess the unit had no reason to send is lost.
inline constexpr std::size_t kMaxKeptReply = 4096;

// Clears `image` and analyses `downloadText` (as received, still escaped) into it; while a page
// is still wanted, asks the unit for it, appends its reply to `downloadText` and analyses the
// whole text again. Returns when no page is wanted. Throws SerwerError "Przekroczona ilosc
// powtorek" when three analyses in a row want the same page, and "Timeout 2 min na powtorke 1
// strony" when pageRepeatDeadline, counted from the call, passes during a reply wait;
// ConversionError of the analysis and ConnectionError of a write pass through. A block after the
// end blocks whose page number is not BCD is skipped with a line in "err2.txt".
// Each analysis passes `gate` when one is given.
void ReceivePages(TMemoryImage& image, std::string& downloadText, Connection& connection,
                  const Timings& timings, WorkGate* gate = nullptr);

// Logs "Repeta strony : " and the four digits to "log.txt", waits up to beforePageRepeat for the
// unit to go quiet, discards what it was still sending, and sends kPageRepeatCode with the page
// number's two BCD bytes escaped, in one write.
void RequestPageRepeat(int page, Connection& connection, const Timings& timings);

}  // namespace serwer
