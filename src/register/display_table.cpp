#include "register/display_table.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <string>

#include "register/sort_order.h"
#include "register/vehicle_fields.h"

namespace serwer {

namespace {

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
