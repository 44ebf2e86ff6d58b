#pragma once
// The command that makes a unit erase the memory just read. Runs on the unit's connection while
// the caller holds the table lock.
#include <cstddef>

#include "platform/tcp_connection.h"
#include "platform/timings.h"

namespace serwer {

// The answer wait ends once the unit has sent this many characters (or closes).
inline constexpr std::size_t kEraseAnswerLength = 250;
// What of the answer is kept: far more than kEraseAnswerLength, so a confirmation in the piece
// that crosses it is still seen.
inline constexpr std::size_t kMaxKeptEraseAnswer = 4096;

// Logs the number's four digits to "log.txt", pauses beforeErase, discards what was taken in,
// sends the end marker with the number's two BCD bytes escaped, and collects the answer until the
// unit closes or has sent kEraseAnswerLength characters; kEraseConfirmation in it logs "Mam
// potwierdzenie skasowania." to "log.txt". Throws SerwerError "Timeout 2 min na kasowanie" when
// eraseDeadline, counted from the call, passes first (nothing is logged then), SerwerError for a
// number outside 0..9999 before anything is sent, and ConnectionError when the command cannot be
// sent.
void EraseUnitMemory(int number, Connection& connection, const Timings& timings);

}  // namespace serwer
