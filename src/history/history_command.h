#pragma once
// `serwer historia <Historia.sqlite> <registration> "YYYY-MM-DD HH:MM" "YYYY-MM-DD HH:MM" <out>`:
// one vehicle's positions whose position time lies in the range (both ends included, the end's
// whole minute), in time
// order, in the format the output's extension names. It only reads, beside a running server.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace serwer {

inline constexpr char kHistoryCommandWord[] = "historia";

// "2011-03-14 09:30": the range texts of the command; nothing for any other text.
std::optional<DateTime> ParseRangeTime(const std::string& text);
// A range's end given in minutes takes in the whole minute: "10:00" ends at 10:00:59.
inline DateTime RangeEnd(DateTime minute) {
    return minute + std::chrono::seconds(59);
}

// `arguments`: the words after "historia". Messages go to `errors`. Returns the exit status: 0
// done, 1 a history that cannot be read or an output that cannot be written (nothing written
// then), 2 wrong arguments.
int RunHistoryCommand(const std::vector<std::string>& arguments, std::FILE* errors);

}  // namespace serwer
