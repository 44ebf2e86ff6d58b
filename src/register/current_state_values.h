#pragma once
// The single values of "Aktualne.txt", as they stand between the quotes: texts in code page 1250
// with four escapes (zero byte "%0", LF "%n", CR "%c", "%" "%%") so that a row is always one line;
// integers decimal; booleans "True"/"False"; date-times "dd/mm/yyyy hh:mm:ss", or the date alone
// at midnight. An empty field is written as nothing (no value) and read back from an empty value.
// The forms are fixed here and never taken from the process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace serwer {

// The file text of a value (UTF-8 in, code page 1250 out); nothing for an empty field.
std::optional<std::string> FormatFileValue(const std::string& text);
std::optional<std::string> FormatFileValue(std::optional<std::int32_t> value);
std::optional<std::string> FormatFileValue(std::optional<DateTime> value);
std::optional<std::string> FormatFileValue(std::optional<bool> value);

// Reads a file text (code page 1250, quotes removed) into `target`; false when it cannot be
// converted. A text always converts; a boolean is true only for "True".
bool ParseFileValue(std::string_view text, std::string& target);
bool ParseFileValue(std::string_view text, std::optional<std::int32_t>& target);
bool ParseFileValue(std::string_view text, std::optional<DateTime>& target);
bool ParseFileValue(std::string_view text, std::optional<bool>& target);

}  // namespace serwer
