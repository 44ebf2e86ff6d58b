#include "register/sort_order.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/cp1250.h"

namespace serwer {

namespace {

// Polish alphabetical order: each letter with a diacritic right after its base letter
// (A Ą B C Ć ... Z Ź Ż). Ranks of upper-case code page 1250 bytes, three apart so that Ź and Ż fit
// after Z.
int CollationRank(unsigned char c) {
    constexpr int kStep = 3;
    switch (c) {
        case 0xA5:  // Ą
            return kStep * 'A' + 1;
        case 0xC6:  // Ć
            return kStep * 'C' + 1;
        case 0xCA:  // Ę
            return kStep * 'E' + 1;
        case 0xA3:  // Ł
            return kStep * 'L' + 1;
        case 0xD1:  // Ń
            return kStep * 'N' + 1;
        case 0xD3:  // Ó
            return kStep * 'O' + 1;
        case 0x8C:  // Ś
            return kStep * 'S' + 1;
        case 0x8F:  // Ź
            return kStep * 'Z' + 1;
        case 0xAF:  // Ż
            return kStep * 'Z' + 2;
        default:
            return kStep * c;
    }
}

// The first number in a text: "105.50 Km/h", "45%", "Sonda-58 %", "52.2057500N" ("S" and "W"
// after it make a coordinate negative); nothing when the text holds none. A sign counts only at
// the very start.
std::optional<double> LeadingNumber(std::string_view text) {
    std::string digits;
    std::size_t i = text.find_first_of("0123456789");
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t start = text.find_first_not_of(' ');
    if (i == start + 1 && text[start] == '-') {
        digits += '-';
    }
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
        } else if ((c == '.' || c == ',') && digits.find('.') == std::string::npos) {
            digits += '.';
        } else {
            break;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    double value = std::strtod(digits.c_str(), nullptr);
    const std::size_t suffix = text.find_first_not_of(' ', i);
    if (suffix != std::string_view::npos && (text[suffix] == 'S' || text[suffix] == 'W')) {
        value = -value;
    }
    return value;
}

}  // namespace

std::strong_ordering CompareText(std::string_view a, std::string_view b) {
    // Without regard to case, in Polish alphabetical order.
    const std::string x = UpperCaseCp1250(Utf8ToCp1250(a));
    const std::string y = UpperCaseCp1250(Utf8ToCp1250(b));
    return std::lexicographical_compare_three_way(
        x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
            return CollationRank(static_cast<unsigned char>(p)) <=>
                   CollationRank(static_cast<unsigned char>(q));
        });
}

std::strong_ordering CompareNumberText(std::string_view a, std::string_view b) {
    const std::optional<double> x = LeadingNumber(a);
    const std::optional<double> y = LeadingNumber(b);
    const auto kind = [](std::string_view text, const std::optional<double>& number) {
        return text.empty() ? 0 : number ? 1 : 2;
    };
    if (const auto order = kind(a, x) <=> kind(b, y); order != 0) {
        return order;
    }
    if (x && y && *x != *y) {
        return *x < *y ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return CompareText(a, b);
}

}  // namespace serwer
