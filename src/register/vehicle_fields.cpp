#include "register/vehicle_fields.h"

#include <cstdlib>

namespace serwer {

namespace {

struct FieldInfo {
    std::string_view name;
    VehicleFieldType type;
    std::string_view workingLabel;
    std::string_view displayLabel;
};

constexpr std::array<FieldInfo, kVehicleFieldCount> kFields = {{
    {"NAZWA", VehicleFieldType::Text, "Nazwa", "Nazwa"},
    {"GRUPA", VehicleFieldType::Calculated, "Grupa Kategoria Infomation",
     "Grupa Kategoria Infomation"},
    {"OPIS", VehicleFieldType::Text, "Data-godzina", "Data-godzina"},
    {"KIEROWCA", VehicleFieldType::Text, "Kierowca", "Kierowca"},
    {"PREDKOSC", VehicleFieldType::Text, "Prędkość", "Prędkość"},
    {"GPS", VehicleFieldType::Text, "GPS", "GPS"},
    {"SILNIK", VehicleFieldType::Text, "Silnik", "Silnik"},
    {"PUNKTY", VehicleFieldType::Text, "Punkty", "Punkty"},
    {"VGRANICZNA", VehicleFieldType::Text, "Vgraniczna", "Vgraniczna"},
    {"LICENCJA", VehicleFieldType::Text, "Licencja", "Licencja"},
    {"PALIWO", VehicleFieldType::Text, "Paliwo", "Paliwo"},
    {"LICZNIK_ODCZYTOW", VehicleFieldType::Integer, "Licznik", "Licznik"},
    {"SZEROKOSC", VehicleFieldType::Text, "Szerokość geograficzna Latitude",
     "Szerokość geograficzna Latitude"},
    {"DLUGOSC", VehicleFieldType::Text, "Długość geograficzna Longitude",
     "Długość geograficzna Longitude"},
    {"ODCZYT", VehicleFieldType::DateTime, "Odczyt", "Odczyt"},
    {"PROBA_ODCZYTU", VehicleFieldType::DateTime, "PROBA_ODCZYTU", "PROBA_ODCZYTU"},
    {"URZ1", VehicleFieldType::Boolean, "URZ1", "Urz1"},
    {"URZ2", VehicleFieldType::Boolean, "URZ2", "Urz2"},
    {"URZ3", VehicleFieldType::Boolean, "URZ3", "Urz3"},
    {"PRZEBIEG", VehicleFieldType::Integer, "Przebieg", "Przebieg"},
}};

const FieldInfo& Info(VehicleField field) {
    return kFields[static_cast<std::size_t>(field)];
}

}  // namespace

std::string_view FieldName(VehicleField field) {
    return Info(field).name;
}

VehicleFieldType FieldType(VehicleField field) {
    return Info(field).type;
}

std::string_view FieldLabel(VehicleField field, VehicleTable table) {
    return table == VehicleTable::Working ? Info(field).workingLabel : Info(field).displayLabel;
}

std::string* TextField(VehicleRow& row, VehicleField field) {
    switch (field) {
        case VehicleField::NAZWA:
            return &row.nazwa;
        case VehicleField::OPIS:
            return &row.opis;
        case VehicleField::KIEROWCA:
            return &row.kierowca;
        case VehicleField::PREDKOSC:
            return &row.predkosc;
        case VehicleField::GPS:
            return &row.gps;
        case VehicleField::SILNIK:
            return &row.silnik;
        case VehicleField::PUNKTY:
            return &row.punkty;
        case VehicleField::VGRANICZNA:
            return &row.vgraniczna;
        case VehicleField::LICENCJA:
            return &row.licencja;
        case VehicleField::PALIWO:
            return &row.paliwo;
        case VehicleField::SZEROKOSC:
            return &row.szerokosc;
        case VehicleField::DLUGOSC:
            return &row.dlugosc;
        default:
            return nullptr;
    }
}

const std::string* TextField(const VehicleRow& row, VehicleField field) {
    return TextField(const_cast<VehicleRow&>(row), field);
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
    if (const std::string* text = TextField(row, field)) {
        return *text;
    }
    switch (field) {
        case VehicleField::GRUPA:
            return std::string(Grupa(row));
        case VehicleField::LICZNIK_ODCZYTOW:
            return row.licznikOdczytow ? std::to_string(*row.licznikOdczytow) : std::string();
        case VehicleField::ODCZYT:
            return DateTimeDisplayText(row.odczyt);
        case VehicleField::PROBA_ODCZYTU:
            return DateTimeDisplayText(row.probaOdczytu);
        case VehicleField::URZ1:
            return std::string(UrzDisplayText(row.urz1));
        case VehicleField::URZ2:
            return std::string(UrzDisplayText(row.urz2));
        case VehicleField::URZ3:
            return std::string(UrzDisplayText(row.urz3));
        case VehicleField::PRZEBIEG:
            return PrzebiegDisplayText(row.przebieg);
        default:
            return {};
    }
}

}  // namespace serwer
