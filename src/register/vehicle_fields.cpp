#include "register/vehicle_fields.h"

#include <cstdlib>

#include "platform/cp1250.h"
#include "register/current_state_values.h"
#include "register/sort_order.h"

namespace serwer {

namespace {

// ---- the operations of a field stored in the row member M ----

template <auto M>
std::optional<std::string> FileValueOf(const VehicleRow& row) {
    return FormatFileValue(row.*M);
}

template <auto M>
bool ReadFileValueOf(VehicleRow& row, std::string_view fileText) {
    return ParseFileValue(fileText, row.*M);
}

template <auto M, auto Order>
std::strong_ordering CompareBy(const VehicleRow& a, const VehicleRow& b) {
    return Order(a.*M, b.*M);
}

template <auto M>
std::strong_ordering CompareOptionalOf(const VehicleRow& a, const VehicleRow& b) {
    return CompareOptional(a.*M, b.*M);
}

template <auto M, auto Show>
std::string DisplayTextOf(const VehicleRow& row) {
    return std::string(Show(row.*M));
}

std::string_view AsItStands(const std::string& text) {
    return text;
}

std::string IntegerDisplayText(std::optional<std::int32_t> value) {
    return value ? std::to_string(*value) : std::string();
}

// ---- the kinds of field ----

// A text field, shown as it stands and sorted by Order.
template <std::string VehicleRow::*M, auto Order = &CompareText>
constexpr VehicleFieldOps Text() {
    return {M, &FileValueOf<M>, &ReadFileValueOf<M>, &CompareBy<M, Order>,
            &DisplayTextOf<M, &AsItStands>};
}

// A text that holds a number with its unit or hemisphere: sorted by the number.
template <std::string VehicleRow::*M>
constexpr VehicleFieldOps NumberText() {
    return Text<M, &CompareNumberText>();
}

// An integer, date-time or boolean field, shown by Show; empty values sort first.
template <auto M, auto Show>
constexpr VehicleFieldOps Value() {
    return {nullptr, &FileValueOf<M>, &ReadFileValueOf<M>, &CompareOptionalOf<M>,
            &DisplayTextOf<M, Show>};
}

// GRUPA is calculated from PREDKOSC: written to the file but never read back, since the speed
// read with it decides it again.
constexpr VehicleFieldOps kGrupaOps = {
    nullptr,
    [](const VehicleRow& row) { return std::optional(Utf8ToCp1250(Grupa(row))); },
    nullptr,
    [](const VehicleRow& a, const VehicleRow& b) { return CompareText(Grupa(a), Grupa(b)); },
    [](const VehicleRow& row) { return std::string(Grupa(row)); },
};

using R = VehicleRow;
using F = VehicleField;

// One row per field, in field order.
constexpr std::array<VehicleFieldInfo, kVehicleFieldCount> kFields = {{
    {F::NAZWA, "NAZWA", "nazwa", "Nazwa", "Nazwa", Text<&R::nazwa>()},
    {F::GRUPA, "GRUPA", "grupa", "Grupa Kategoria Infomation", "Grupa Kategoria Infomation",
     kGrupaOps},
    {F::OPIS, "OPIS", "czas", "Data-godzina", "Data-godzina", Text<&R::opis>()},
    {F::KIEROWCA, "KIEROWCA", "kierowca", "Kierowca", "Kierowca", Text<&R::kierowca>()},
    {F::PREDKOSC, "PREDKOSC", "predkosc", "Prędkość", "Prędkość", NumberText<&R::predkosc>()},
    {F::GPS, "GPS", "gps", "GPS", "GPS", Text<&R::gps>()},
    {F::SILNIK, "SILNIK", "silnik", "Silnik", "Silnik", Text<&R::silnik>()},
    {F::PUNKTY, "PUNKTY", "punkty", "Punkty", "Punkty", Text<&R::punkty>()},
    {F::VGRANICZNA, "VGRANICZNA", "vgraniczna", "Vgraniczna", "Vgraniczna", Text<&R::vgraniczna>()},
    {F::LICENCJA, "LICENCJA", "licencja", "Licencja", "Licencja", Text<&R::licencja>()},
    {F::PALIWO, "PALIWO", "paliwo", "Paliwo", "Paliwo", NumberText<&R::paliwo>()},
    {F::LICZNIK_ODCZYTOW, "LICZNIK_ODCZYTOW", "licznik", "Licznik", "Licznik",
     Value<&R::licznikOdczytow, &IntegerDisplayText>()},
    {F::SZEROKOSC, "SZEROKOSC", "szerokosc", "Szerokość geograficzna Latitude",
     "Szerokość geograficzna Latitude", NumberText<&R::szerokosc>()},
    {F::DLUGOSC, "DLUGOSC", "dlugosc", "Długość geograficzna Longitude",
     "Długość geograficzna Longitude", NumberText<&R::dlugosc>()},
    {F::ODCZYT, "ODCZYT", "odczyt", "Odczyt", "Odczyt", Value<&R::odczyt, &DateTimeDisplayText>()},
    {F::PROBA_ODCZYTU, "PROBA_ODCZYTU", "proba_odczytu", "PROBA_ODCZYTU", "PROBA_ODCZYTU",
     Value<&R::probaOdczytu, &DateTimeDisplayText>()},
    {F::URZ1, "URZ1", "urz1", "URZ1", "Urz1", Value<&R::urz1, &UrzDisplayText>()},
    {F::URZ2, "URZ2", "urz2", "URZ2", "Urz2", Value<&R::urz2, &UrzDisplayText>()},
    {F::URZ3, "URZ3", "urz3", "URZ3", "Urz3", Value<&R::urz3, &UrzDisplayText>()},
    {F::PRZEBIEG, "PRZEBIEG", "przebieg", "Przebieg", "Przebieg",
     Value<&R::przebieg, &PrzebiegDisplayText>()},
}};

// FieldInfo finds a row by the field's number, and the file's columns follow kAllVehicleFields.
constexpr bool RowsInFieldOrder() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i].field != VehicleField(i) || kAllVehicleFields[i] != VehicleField(i)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInFieldOrder());

}  // namespace

const VehicleFieldInfo& FieldInfo(VehicleField field) {
    return kFields[static_cast<std::size_t>(field)];
}

std::string_view FieldName(VehicleField field) {
    return FieldInfo(field).name;
}

std::string_view FieldProperty(VehicleField field) {
    return FieldInfo(field).property;
}

std::string_view FieldLabel(VehicleField field, VehicleTable table) {
    const VehicleFieldInfo& info = FieldInfo(field);
    return table == VehicleTable::Working ? info.workingLabel : info.displayLabel;
}

std::string* TextField(VehicleRow& row, VehicleField field) {
    const auto member = FieldInfo(field).ops.text;
    return member != nullptr ? &(row.*member) : nullptr;
}

const std::string* TextField(const VehicleRow& row, VehicleField field) {
    const auto member = FieldInfo(field).ops.text;
    return member != nullptr ? &(row.*member) : nullptr;
}

std::string_view GrupaFromPredkosc(std::string_view predkosc) {
    return !predkosc.empty() && predkosc.front() == '0' ? kGrupaStanding : kGrupaDriving;
}

std::string_view UrzDisplayText(std::optional<bool> value) {
    return value.value_or(false) ? "On" : "Off";
}

std::string PrzebiegDisplayText(std::optional<std::int32_t> value) {
    if (!value) {
        return {};
    }
    // Digit places print nothing where the number has no digit (zero has none); the blank between
    // the two groups of three places is a literal and always printed.
    const std::int64_t number = *value;
    const std::string digits = number == 0 ? std::string() : std::to_string(std::llabs(number));
    const std::size_t lowCount = digits.size() < 3 ? digits.size() : 3;
    const std::string sign = number < 0 ? "-" : "";
    const std::string high = digits.substr(0, digits.size() - lowCount);
    const std::string low = digits.substr(digits.size() - lowCount);
    // The sign goes right before the first digit printed.
    return high.empty() ? " " + sign + low + " km" : sign + high + " " + low + " km";
}

std::string DateTimeDisplayText(std::optional<DateTime> value) {
    return value ? FormatDisplayDateTime(*value) : std::string();
}

std::string FieldDisplayText(const VehicleRow& row, VehicleField field) {
    return FieldInfo(field).ops.displayText(row);
}

}  // namespace serwer
