/*
 * Checks the per-field view of VehicleRow: the calculated GRUPA, the display texts for device
 * bits, mileage and times, and the labels used by the working and display tables. The last test
 * walks kAllVehicleFields and, for each field with a file reader, carries one value from a fully
 * filled row into empty rows through fileValue and readFileValue. It then checks that display and
 * compare agree with the full row and that no other field moves.
 */
#include "register/vehicle_fields.h"

#include <gtest/gtest.h>

namespace serwer {
namespace {

TEST(VehicleFields, GrupaFollowsTheFirstCharacterOfTheSpeed) {
    const struct {
        const char* predkosc;
        std::string_view grupa;
    } cases[] = {
        {"0.50 Km/h", "Postój"}, {"0", "Postój"},   {"1.00 Km/h", "Jazda"},
        {"", "Jazda"},           {" 0.5", "Jazda"}, {"123.45 Km/h", "Jazda"},
    };
    // Postój is given only when predkosc starts with '0'. An empty text or a leading space counts
    // as Jazda, and FieldDisplayText returns the same text as Grupa.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.predkosc);
        VehicleRow row;
        row.predkosc = c.predkosc;
        EXPECT_EQ(Grupa(row), c.grupa);
        EXPECT_EQ(FieldDisplayText(row, VehicleField::GRUPA), c.grupa);
    }
}

TEST(VehicleFields, DeviceBitsMileageAndTimesAsTheGridShowsThem) {
    EXPECT_EQ(UrzDisplayText(true), "On");
    EXPECT_EQ(UrzDisplayText(false), "Off");
    EXPECT_EQ(UrzDisplayText(std::nullopt), "Off");

    const struct {
        std::optional<std::int32_t> value;
        const char* text;
    } mileage[] = {
        {std::nullopt, ""},       {0, "  km"},          {7, " 7 km"},
        {999, " 999 km"},         {1000, "1 000 km"},   {123456, "123 456 km"},
        {1234567, "1234 567 km"}, {-1234, "-1 234 km"}, {-12, " -12 km"},
    };
    // Mileage gets one space before the last three digits and none further up, so 1234567 gives
    // "1234 567 km". Below 1000 that space stays as padding, 0 prints no digits at all, only "
    // km", and a missing mileage is empty.
    for (const auto& c : mileage) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PrzebiegDisplayText(c.value), c.text);
    }

    VehicleRow row;
    // An unset reading time shows as empty. A set one shows as day-month-year, and PROBA_ODCZYTU
    // adds the time of day.
    EXPECT_EQ(FieldDisplayText(row, VehicleField::ODCZYT), "");
    row.odczyt = MakeDateTime(2011, 3, 14);
    row.probaOdczytu = MakeDateTime(2011, 3, 14, 9, 5, 7);
    EXPECT_EQ(FieldDisplayText(row, VehicleField::ODCZYT), "14-03-2011");
    EXPECT_EQ(FieldDisplayText(row, VehicleField::PROBA_ODCZYTU), "14-03-2011 09:05:07");
    EXPECT_EQ(FieldDisplayText(row, VehicleField::LICZNIK_ODCZYTOW), "0");
}

TEST(VehicleFields, OnlyTheDeviceBitsAreLabelledDifferentlyInTheDisplayTable) {
    for (const VehicleField field : kAllVehicleFields) {
        SCOPED_TRACE(FieldName(field));
        const bool deviceBit = field == VehicleField::URZ1 || field == VehicleField::URZ2 ||
                               field == VehicleField::URZ3;
        // For every field except URZ1 to URZ3, the label is the same in both tables.
        EXPECT_EQ(
            FieldLabel(field, VehicleTable::Working) == FieldLabel(field, VehicleTable::Display),
            !deviceBit);
    }
    EXPECT_EQ(FieldLabel(VehicleField::URZ1, VehicleTable::Working), "URZ1");
    EXPECT_EQ(FieldLabel(VehicleField::URZ1, VehicleTable::Display), "Urz1");
    EXPECT_EQ(FieldLabel(VehicleField::GPS, VehicleTable::Working), "GPS");
}

// Every member set, each to a value that an empty row does not show, write or sort alike.
VehicleRow RowWithEveryMember() {
    VehicleRow row;
    row.nazwa = "GD12345";
    row.opis = "2011.03.14-09:05";
    row.kierowca = "Jan";
    row.predkosc = "0.50 Km/h";
    row.gps = "OK";
    row.silnik = "Praca";
    row.punkty = "P1";
    row.vgraniczna = "V1";
    row.licencja = "0011223344556677";
    row.paliwo = "45%";
    row.licznikOdczytow = 3;
    row.szerokosc = "54.3521000N";
    row.dlugosc = "18.6466000E";
    row.odczyt = MakeDateTime(2011, 3, 14);
    row.probaOdczytu = MakeDateTime(2011, 3, 14, 9, 5, 7);
    row.urz1 = true;
    row.urz2 = true;
    row.urz3 = true;
    row.przebieg = 123456;
    return row;
}

// A row of the field table that names another field's member would move or show the wrong value.
TEST(VehicleFields, EachFieldWritesReadsSortsAndShowsItsOwnMember) {
    const VehicleRow full = RowWithEveryMember();
    const VehicleRow empty;
    VehicleRow rebuilt;
    for (const VehicleField field : kAllVehicleFields) {
        SCOPED_TRACE(FieldName(field));
        const VehicleFieldOps& ops = FieldInfo(field).ops;
        if (ops.readFileValue == nullptr) {
            continue;  // GRUPA is calculated
        }
        // fileValue gives the text a save writes. Reading it into an empty row must rebuild the
        // member, so that display and compare match the full row.
        const auto fileText = ops.fileValue(full);
        ASSERT_TRUE(fileText.has_value());
        VehicleRow one;  // only this field carried over
        ASSERT_TRUE(ops.readFileValue(one, *fileText));
        ASSERT_TRUE(ops.readFileValue(rebuilt, *fileText));

        EXPECT_EQ(ops.displayText(one), ops.displayText(full));
        EXPECT_NE(ops.displayText(empty), ops.displayText(full));
        EXPECT_TRUE(ops.compare(one, full) == 0);
        // The empty row sorts before the full one for every field, which holds only because each
        // value in the full row differs from the empty default.
        EXPECT_TRUE(ops.compare(empty, full) < 0);
        // For fields stored as text, the displayed text is the member itself.
        if (const std::string* text = TextField(full, field)) {
            EXPECT_EQ(*text, ops.displayText(full));
        }
        // Every other file value of the one-field row must still equal the empty row's, so a
        // field's reader touches only its own member.
        for (const VehicleField other : kAllVehicleFields) {
            const VehicleFieldOps& otherOps = FieldInfo(other).ops;
            if (other != field && otherOps.readFileValue != nullptr) {
                EXPECT_EQ(otherOps.fileValue(one), otherOps.fileValue(empty)) << FieldName(other);
            }
        }
    }
    EXPECT_EQ(rebuilt, full);  // no member is left without a field
}

}  // namespace
}  // namespace serwer
