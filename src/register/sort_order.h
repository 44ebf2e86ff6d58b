#pragma once
// How the grid orders the values of one field: texts in Polish alphabetical order without regard
// to case, texts that hold a number with its unit or hemisphere by that number, and empty values
// first.
#include <compare>
#include <optional>
#include <string_view>

namespace serwer {

// Without regard to case, each letter with a diacritic right after its base letter
// (A Ą B C Ć ... Z Ź Ż).
std::strong_ordering CompareText(std::string_view a, std::string_view b);

// Empty texts first, then texts by their first number ("105.50 Km/h", "45%", "52.2057500N" with
// "S" and "W" making a coordinate negative), then texts that hold no number; ties by CompareText.
std::strong_ordering CompareNumberText(std::string_view a, std::string_view b);

// An empty value first.
template <typename T>
std::strong_ordering CompareOptional(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    return a ? *a <=> *b : std::strong_ordering::equal;
}

}  // namespace serwer
