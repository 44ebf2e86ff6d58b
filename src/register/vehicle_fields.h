#pragma once
// The 20 vehicle fields in one table: each field's name, its labels, and what the program does with
// its value (the text "Aktualne.txt" holds, reading that text back, the grid's sort order and the
// text a display-table cell shows). A new field is one row of the table; a new use of every field
// is one more member of VehicleFieldOps, filled in once for each kind of field (texts, texts that
// hold a number, values, GRUPA).
//
// The working table and the display table share the fields but not every label: the display table
// labels the device bits "Urz1", "Urz2", "Urz3" where the working table (and so the header of
// "Aktualne.txt") uses the field names.
#include <array>
#include <compare>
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

// What the program does with one field's value. The operations take the whole row because GRUPA
// is calculated from PREDKOSC.
struct VehicleFieldOps {
    // The member of a text field; nullptr for the integer, date-time, boolean and calculated
    // fields.
    std::string VehicleRow::*text;
    // The value as "Aktualne.txt" holds it, in code page 1250 before quoting; nothing for an empty
    // field.
    std::optional<std::string> (*fileValue)(const VehicleRow& row);
    // Stores a value read from "Aktualne.txt"; false when it cannot be converted. nullptr for a
    // field that is never read back.
    bool (*readFileValue)(VehicleRow& row, std::string_view fileText);
    // The grid's sort order of the field.
    std::strong_ordering (*compare)(const VehicleRow& a, const VehicleRow& b);
    // The text a display-table cell shows.
    std::string (*displayText)(const VehicleRow& row);
};

struct VehicleFieldInfo {
    VehicleField field;
    std::string_view name;  // "NAZWA", "GRUPA", ... as the fields are named in both tables
    // The field's name in JSON and on the web page, lower case: "nazwa", "czas", "licznik", ...
    std::string_view property;
    std::string_view workingLabel;
    std::string_view displayLabel;
    VehicleFieldOps ops;
};

// The row of the field table.
const VehicleFieldInfo& FieldInfo(VehicleField field);

std::string_view FieldName(VehicleField field);
std::string_view FieldProperty(VehicleField field);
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
