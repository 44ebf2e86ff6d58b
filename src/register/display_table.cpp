#include "register/display_table.h"

#include <algorithm>
#include <compare>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/cp1250.h"
#include "register/vehicle_fields.h"

namespace serwer {

namespace {

template <typename T>
std::strong_ordering CompareOptional(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    return a ? *a <=> *b : std::strong_ordering::equal;
}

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

// Empty texts first, then numbers by value, then texts that hold no number.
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

// Text fields that hold a number with its unit or hemisphere.
bool HoldsNumberText(VehicleField field) {
    return field == VehicleField::PREDKOSC || field == VehicleField::PALIWO ||
           field == VehicleField::DLUGOSC || field == VehicleField::SZEROKOSC;
}

std::strong_ordering CompareField(const VehicleRow& a, const VehicleRow& b, VehicleField field) {
    if (const std::string* text = TextField(a, field)) {
        return HoldsNumberText(field) ? CompareNumberText(*text, *TextField(b, field))
                                      : CompareText(*text, *TextField(b, field));
    }
    switch (field) {
        case VehicleField::GRUPA:
            return CompareText(Grupa(a), Grupa(b));
        case VehicleField::LICZNIK_ODCZYTOW:
            return CompareOptional(a.licznikOdczytow, b.licznikOdczytow);
        case VehicleField::PRZEBIEG:
            return CompareOptional(a.przebieg, b.przebieg);
        case VehicleField::ODCZYT:
            return CompareOptional(a.odczyt, b.odczyt);
        case VehicleField::PROBA_ODCZYTU:
            return CompareOptional(a.probaOdczytu, b.probaOdczytu);
        case VehicleField::URZ1:
            return CompareOptional(a.urz1, b.urz1);
        case VehicleField::URZ2:
            return CompareOptional(a.urz2, b.urz2);
        case VehicleField::URZ3:
            return CompareOptional(a.urz3, b.urz3);
        default:
            return std::strong_ordering::equal;
    }
}

}  // namespace

void DisplayTable::SetSort(DisplaySort sort) {
    sort_ = sort;
    ApplySort();
}

void DisplayTable::ApplySort() {
    if (!sort_) {
        return;
    }
    const DisplaySort sort = *sort_;
    std::stable_sort(rows_.begin(), rows_.end(), [sort](const VehicleRow& a, const VehicleRow& b) {
        const auto order = CompareField(a, b, sort.field);
        return sort.descending ? order > 0 : order < 0;
    });
}

CurrentStateReadReport ReloadDisplayTable(DisplayTable& table, const std::string& dataDir) {
    table.Clear();
    CurrentStateReadReport report;
    try {
        report = ReadCurrentStateFile(CurrentStateFilePath(dataDir), VehicleTable::Display,
                                      [&table](VehicleRow&& row) { table.Append(std::move(row)); });
    } catch (const std::exception&) {
        // A background reload never reports to the operator; the next one tries again.
        report.readFailed = true;
    }
    table.ApplySort();
    return report;
}

}  // namespace serwer
