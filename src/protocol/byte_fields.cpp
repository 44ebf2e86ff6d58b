/*
 * Reads fixed-width record fields as trimmed text, as hexadecimal digit strings and as decimal
 * numbers. BcdToNumber and BcdByteToNumber render the bytes with BytesToHex and pass the digits
 * through ToNumberOrThrow. ToNumberOrThrow turns an empty result of ParseDecimalDigits into a
 * ConversionError that quotes the digits.
 */
#include "protocol/byte_fields.h"

#include <algorithm>
#include <charconv>

#include "protocol/conversion_error.h"

namespace serwer {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsBlankOrControl(char c) {
    // The unsigned cast keeps bytes from 0x80 upward as text, so only space and control bytes are
    // trimmed.
    return std::uint8_t(c) <= 0x20;
}

std::int64_t ToNumberOrThrow(std::string_view digits) {
    if (const auto value = ParseDecimalDigits(digits)) {
        return *value;
    }
    throw ConversionError("'" + std::string(digits) + "' is not a valid integer value");
}

}  // namespace

std::string BytesToText(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    std::string text(bytes.begin(), end);
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlankOrControl).base();
    // When every byte is blank, first does not come before last and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

std::string BytesToHex(std::span<const std::uint8_t> bytes, int position, int count) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0x0F];
    }
    // A position below 1 counts as 1. For example, bytes 0x12 0x34 with position 2 and count 2
    // give "1234" and then "23"; substr shortens a count that runs past the end.
    const std::size_t start = std::size_t(std::max(position, 1) - 1);
    if (count <= 0 || start >= hex.size()) {
        return {};
    }
    return hex.substr(start, std::size_t(count));
}

std::int64_t BcdToNumber(std::span<const std::uint8_t> bytes, int position, int count) {
    return ToNumberOrThrow(BytesToHex(bytes, position, count));
}

int BcdByteToNumber(std::uint8_t byte) {
    return int(ToNumberOrThrow(BytesToHex(std::span(&byte, 1), 1, 2)));
}

std::optional<std::int64_t> ParseDecimalDigits(std::string_view digits) {
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digit check has already run, so from_chars fails here only when the value overflows
    // std::int64_t, as 20 digits do.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace serwer
