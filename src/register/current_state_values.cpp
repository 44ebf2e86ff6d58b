/*
 * Converts single field values to and from their text in the current-state file. Text values are
 * percent-escaped, so the NUL, CR and LF characters in a value are replaced, and the text is then
 * converted to code page 1250; numbers, date-times and booleans get plain forms. Every
 * FormatFileValue returns nothing for an absent or empty value, and the optional forms of
 * ParseFileValue read an empty text back as absent.
 */
#include "register/current_state_values.h"

#include <charconv>

#include "platform/cp1250.h"

namespace serwer {

namespace {

constexpr std::string_view kTrue = "True";
constexpr std::string_view kFalse = "False";

std::string EscapeCsvText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // NUL becomes %0, LF %n, CR %c and % itself %%, so "5%\n" is written as 5%%%n and a line of
    // the file never breaks inside a value.
    for (const char c : text) {
        switch (c) {
            case '\0':
                escaped += "%0";
                break;
            case '\n':
                escaped += "%n";
                break;
            case '\r':
                escaped += "%c";
                break;
            case '%':
                escaped += "%%";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeCsvText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only %0, %n, %c and %% are decoded; "%x" and a trailing "%" stay as they are, so "50%%"
        // gives "50%" and "50%" stays "50%".
        if (text[i] == '%' && i + 1 < text.size()) {
            const char code = text[i + 1];
            const char decoded = code == '0'   ? '\0'
                                 : code == 'n' ? '\n'
                                 : code == 'c' ? '\r'
                                               : code;
            if (code == '0' || code == 'n' || code == 'c' || code == '%') {
                plain += decoded;
                ++i;
                continue;
            }
        }
        // A percent sign that starts no escape is kept as it stands.
        plain += text[i];
    }
    return plain;
}

bool ParseInt(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars accepts no leading + and no blanks, and a number out of range gives an error, so
    // "+5", " 5", "5x" and "3000000000" are all refused.
    return error == std::errc() && stop == end && !text.empty();
}

// Reads 1 to `maxDigits` digits (exactly `maxDigits` when minDigits == maxDigits).
bool TakeNumber(std::string_view& text, int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    // Digits beyond maxDigits are left in the text: with "123/4/2024" the day takes 12, and
    // TakeChar then fails on the 3.
    while (count < maxDigits && count < int(text.size()) && text[count] >= '0' &&
           text[count] <= '9') {
        value = value * 10 + (text[count] - '0');
        ++count;
    }
    text.remove_prefix(std::size_t(count));
    return count >= minDigits;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "d/m/yyyy", optionally followed by " h:mm" or " h:mm:ss"; one- or two-digit day, month, hour.
std::optional<DateTime> ParseFileDateTime(std::string_view text) {
    DateTimeParts p;
    if (!TakeNumber(text, 1, 2, p.day) || !TakeChar(text, '/') ||
        !TakeNumber(text, 1, 2, p.month) || !TakeChar(text, '/') ||
        !TakeNumber(text, 4, 4, p.year)) {
        return std::nullopt;
    }
    if (!text.empty()) {
        // Minutes and seconds need two digits and the hour one or two: "1/2/2024 9:05" is read,
        // but "1/2/2024 9:5" is not.
        if (!TakeChar(text, ' ') || !TakeNumber(text, 1, 2, p.hour) || !TakeChar(text, ':') ||
            !TakeNumber(text, 2, 2, p.minute)) {
            return std::nullopt;
        }
        if (!text.empty() && (!TakeChar(text, ':') || !TakeNumber(text, 2, 2, p.second))) {
            return std::nullopt;
        }
        // Anything left after the seconds makes the whole value unreadable.
        if (!text.empty()) {
            return std::nullopt;
        }
    }
    return MakeDateTime(p);
}

}  // namespace

std::optional<std::string> FormatFileValue(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Escaping runs on the UTF-8 text; its escape sequences are ASCII, so they pass through the
    // code page conversion unchanged.
    return Utf8ToCp1250(EscapeCsvText(text));
}

std::optional<std::string> FormatFileValue(std::optional<std::int32_t> value) {
    return value ? std::optional(std::to_string(*value)) : std::nullopt;
}

std::optional<std::string> FormatFileValue(std::optional<DateTime> value) {
    return value ? std::optional(FormatStateFileDateTime(*value)) : std::nullopt;
}

std::optional<std::string> FormatFileValue(std::optional<bool> value) {
    return value ? std::optional(std::string(*value ? kTrue : kFalse)) : std::nullopt;
}

bool ParseFileValue(std::string_view text, std::string& target) {
    target = Cp1250ToUtf8(UnescapeCsvText(text));
    return true;
}

bool ParseFileValue(std::string_view text, std::optional<std::int32_t>& target) {
    if (text.empty()) {
        target.reset();
        return true;
    }
    std::int32_t number = 0;
    if (!ParseInt(text, number)) {
        return false;
    }
    target = number;
    return true;
}

bool ParseFileValue(std::string_view text, std::optional<DateTime>& target) {
    if (text.empty()) {
        target.reset();
        return true;
    }
    target = ParseFileDateTime(text);
    return target.has_value();
}

bool ParseFileValue(std::string_view text, std::optional<bool>& target) {
    if (text.empty()) {
        target.reset();
    } else {
        // Any non-empty text other than exactly "True" is read as false, so this read never fails.
        target = text == kTrue;
    }
    return true;
}

}  // namespace serwer
