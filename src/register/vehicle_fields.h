#pragma once
// Names, labels and display texts of the 20 vehicle fields. The working table and the display
// table share the fields but not every label: the display table labels the device bits "Urz1",
// "Urz2", "Urz3" where the working table (and so the header of "Aktualne.txt") uses the field
// names.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "register/vehicle_row.h"

namespace serwer {

enum class VehicleTable { Working, Display };

inline constexpr std::array<VehicleField, kVehicleFieldCount> kAllVehicleFields = {
    VehicleField::NAZWA,         VehicleField::GRUPA,    VehicleField::OPIS,
    VehicleField::KIEROWCA,      VehicleField::PREDKOSC, VehicleField::GPS,
    VehicleField::SILNIK,        VehicleField::PUNKTY,   VehicleField::VGRANICZNA,
    VehicleField::LICENCJA,      VehicleField::PALIWO,   VehicleField::LICZNIK_ODCZYTOW,
    VehicleField::SZEROKOSC,     VehicleField::DLUGOSC,  VehicleField::ODCZYT,
    VehicleField::PROBA_ODCZYTU, VehicleField::URZ1,     VehicleField::URZ2,
    VehicleField::URZ3,          VehicleField::PRZEBIEG,
};

enum class VehicleFieldType { Text, Integer, DateTime, Boolean, Calculated };

// "NAZWA", "GRUPA", ... as the fields are named in both tables.
std::string_view FieldName(VehicleField field);
VehicleFieldType FieldType(VehicleField field);
// The display name (UTF-8); the field name where the field has no label.
std::string_view FieldLabel(VehicleField field, VehicleTable table);

// The text fields of a row by field; nullptr for the integer, date-time, boolean and calculated
// fields.
std::string* TextField(VehicleRow& row, VehicleField field);
const std::string* TextField(const VehicleRow& row, VehicleField field);

inline constexpr std::string_view kGrupaStanding = "Postój";
inline constexpr std::string_view kGrupaDriving = "Jazda";
// A speed text beginning with the digit 0 (below 1 km/h) means standing; anything else, the empty
// text included, means driving.
std::string_view GrupaFromPredkosc(std::string_view predkosc);
inline std::string_view Grupa(const VehicleRow& row) {
    return GrupaFromPredkosc(row.predkosc);
}

// "On" when set, "Off" when cleared or empty.
std::string_view UrzDisplayText(std::optional<bool> value);
// The mileage in the form "### ### km": no leading zeros, a blank before the last three digit
// places, then " km". Empty for an empty field.
std::string PrzebiegDisplayText(std::optional<std::int32_t> value);
// The operator's date-time form; empty for an empty field.
std::string DateTimeDisplayText(std::optional<DateTime> value);

// The text a display-table cell shows for the field.
std::string FieldDisplayText(const VehicleRow& row, VehicleField field);

}  // namespace serwer
