/*
 * Checks how WriteStatusToRow turns one fixed-layout status record into the text fields of a
 * VehicleRow. GoodRecord builds a complete record byte by byte through Put at the status_field
 * offsets, and GoodRow holds the texts that record must give. Each test changes one field of that
 * record and compares the result in a fresh row or in a row pre-filled by OlderRow. Together they
 * pin down which fields are overwritten, which keep their old value when the input is bad, and
 * that a failing conversion throws before any field changes.
 */
#include "register/status_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "protocol/conversion_error.h"

namespace serwer {

// A failing row comparison prints the fields the mapping writes, not a byte dump.
void PrintTo(const VehicleRow& row, std::ostream* os) {
    *os << "{nazwa=" << row.nazwa << " opis=" << row.opis << " kierowca=" << row.kierowca
        << " predkosc=" << row.predkosc << " gps=" << row.gps << " silnik=" << row.silnik
        << " licencja=" << row.licencja << " paliwo=" << row.paliwo
        << " szerokosc=" << row.szerokosc << " dlugosc=" << row.dlugosc
        << " urz=" << row.urz1.value_or(false) << row.urz2.value_or(false)
        << row.urz3.value_or(false) << " przebieg=" << row.przebieg.value_or(-1) << "}";
}

namespace {

namespace f = status_field;

// Copies a whole byte array into the record at offset. N comes from the array argument, so a brace
// list of k bytes writes exactly k bytes, and offset plus N must stay within record.bytes.
template <std::size_t N>
void Put(TStatusRecord& record, std::size_t offset, const std::uint8_t (&bytes)[N]) {
    std::copy(bytes, bytes + N, record.bytes.begin() + offset);
}

// A complete, valid status: KR1234, 2011-07-15 10:30 unit time, engine on, URZ1 and URZ3.
TStatusRecord GoodRecord() {
    TStatusRecord r;
    Put(r, f::kDriverCode, {'A', 'B', 'C'});
    Put(r, f::kDay, {0x15, 0x07, 0x11, 0x10, 0x30});
    r.bytes[f::kDeviceBits] = device_bit::kEngine | device_bit::kUrz1 | device_bit::kUrz3;
    Put(r, f::kLongitude, {0x01, 0x92, 0x34, 0x56, 0x05, 0x21, 0x23, 0x45});  // and latitude
    r.bytes[f::kGpsState] = 'A';
    Put(r, f::kSpeed, {0x01, 0x23, 0x45});
    Put(r, f::kUnitId, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89});
    // The registration is padded with zero bytes, and the name ends at the first zero, so nazwa
    // becomes KR1234.
    Put(r, f::kRegistration, {'K', 'R', '1', '2', '3', '4', 0, 0});
    r.bytes[f::kFuelSensorType] = 0;
    r.bytes[f::kFuelReading] = 115;
    // Mileage is counted in hundreds, so these bytes give 1234 × 100 = 123400 in GoodRow.
    Put(r, f::kMileage, {0x12, 0x34});
    return r;
}

// What GoodRecord gives in a new row.
VehicleRow GoodRow() {
    VehicleRow row;
    row.nazwa = "KR1234";
    row.urz1 = true;
    row.urz2 = false;
    row.urz3 = true;
    // The unit's 10:30 appears as 12:30 in the row, while the date part comes through unchanged.
    row.opis = "2011.07.15-12:30";
    row.dlugosc = "19.3909333E";
    row.szerokosc = "52.2057500N";
    row.predkosc = "123.45 Km/h";
    row.kierowca = "ABC";
    row.gps = "OK";
    row.licencja = "ABCDEF0123456789";
    row.paliwo = "Sonda-58 %";
    row.silnik = "ZA\u0141";
    row.przebieg = 123400;
    return row;
}

// A row as an earlier status and a reading left it.
VehicleRow OlderRow() {
    VehicleRow row;
    row.nazwa = "KR1234";
    row.opis = "2011.07.01-08:00";
    row.kierowca = "Brak ID";
    row.predkosc = "5.00 Km/h";
    row.gps = "BRAK";
    row.silnik = "WY\u0141";
    row.licencja = "0000000000000000";
    row.paliwo = "Plywak-";
    // A non-zero reading counter, plus a reading date set in one test, shows that the mapping
    // leaves this bookkeeping alone.
    row.licznikOdczytow = 4;
    row.szerokosc = "50.0000000N";
    row.dlugosc = "20.0000000E";
    row.urz1 = false;
    row.urz2 = true;
    row.urz3 = false;
    row.przebieg = 100;
    return row;
}

TEST(WriteStatusToRow, NewRowGetsEveryMappedFieldAndNothingElse) {
    VehicleRow row;
    WriteStatusToRow(GoodRecord(), row, '.');
    EXPECT_EQ(row, GoodRow());  // PUNKTY, VGRANICZNA, ODCZYT... stay empty, the counter 0
}

TEST(WriteStatusToRow, OverwritesAnOlderStatusButKeepsTheReadingBookkeeping) {
    VehicleRow row = OlderRow();
    // Sets odczyt so the comparison below can show that the mapping neither clears it nor rewrites
    // it.
    row.odczyt = std::chrono::sys_days{std::chrono::year{2011} / 7 / 1};
    WriteStatusToRow(GoodRecord(), row, '.');
    VehicleRow expected = GoodRow();
    expected.licznikOdczytow = 4;
    expected.odczyt = row.odczyt;
    EXPECT_EQ(row, expected);
}

TEST(WriteStatusToRow, DecimalSeparatorReachesEveryFraction) {
    VehicleRow row;
    // The separator argument reaches both coordinates and the speed, as the three checks show.
    WriteStatusToRow(GoodRecord(), row, ',');
    EXPECT_EQ(row.dlugosc, "19,3909333E");
    EXPECT_EQ(row.szerokosc, "52,2057500N");
    EXPECT_EQ(row.predkosc, "123,45 Km/h");
}

TEST(WriteStatusToRow, DriverCode) {
    const struct {
        const char* legend;
        std::uint8_t code[3];
        std::string text;
    } cases[] = {
        {"three zero bytes", {0, 0, 0}, "Brak ID"},
        {"one non-zero byte",
         {0, 0, '7'},
         std::string("\0\0"
                     "7",
                     3)},
        {"zero byte in the middle kept", {'A', 0, 'B'}, std::string("A\0B", 3)},
        {"code page 1250", {0xA3, 'X', 'Y'}, "\u0141XY"},
    };
    // Only the all-zero code becomes Brak ID. Any other code keeps all three bytes, zeros
    // included, and is converted from code page 1250, so 0xA3 becomes Ł.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TStatusRecord record = GoodRecord();
        Put(record, f::kDriverCode, c.code);
        VehicleRow row;
        WriteStatusToRow(record, row, '.');
        EXPECT_EQ(row.kierowca, c.text);
    }
}

TEST(WriteStatusToRow, GpsOnlyForAOrV) {
    const struct {
        std::uint8_t state;
        std::string before, after;
    } cases[] = {
        {'A', "BRAK", "OK"}, {'V', "OK", "BRAK"}, {'X', "OK", "OK"},
        {0, "BRAK", "BRAK"}, {'a', "", ""},
    };
    // Only the exact bytes 'A' and 'V' set gps, to OK and BRAK. Any other byte, lowercase 'a' and
    // zero included, leaves whatever text the row already held.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        TStatusRecord record = GoodRecord();
        record.bytes[f::kGpsState] = c.state;
        VehicleRow row;
        row.gps = c.before;
        WriteStatusToRow(record, row, '.');
        EXPECT_EQ(row.gps, c.after);
    }
}

TEST(WriteStatusToRow, BadDateLeavesTimeAndPositionAsTheyWere) {
    const struct {
        const char* legend;
        std::uint8_t dateTime[5];
    } cases[] = {
        {"day 0", {0x00, 0x07, 0x11, 0x10, 0x30}},
        {"hour 24", {0x15, 0x07, 0x11, 0x24, 0x30}},
        {"letter digit", {0x15, 0x0A, 0x11, 0x10, 0x30}},
    };
    // A date that is out of range or has a non-decimal digit makes the mapping skip opis and both
    // coordinates together, while every other field is still written. An older row keeps its old
    // time and position, and a fresh row keeps empty texts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TStatusRecord record = GoodRecord();
        Put(record, f::kDay, c.dateTime);

        VehicleRow older = OlderRow();
        WriteStatusToRow(record, older, '.');
        VehicleRow expected = GoodRow();
        expected.licznikOdczytow = 4;
        expected.opis = "2011.07.01-08:00";
        expected.dlugosc = "20.0000000E";
        expected.szerokosc = "50.0000000N";
        EXPECT_EQ(older, expected);

        VehicleRow fresh;
        WriteStatusToRow(record, fresh, '.');
        EXPECT_EQ(fresh.opis, "");
        EXPECT_EQ(fresh.dlugosc, "");
        EXPECT_EQ(fresh.szerokosc, "");
        EXPECT_EQ(fresh.predkosc, "123.45 Km/h");
    }
}

TEST(WriteStatusToRow, BadPositionIsWrittenAsZero) {
    TStatusRecord record = GoodRecord();
    Put(record, f::kLongitude, {0x01, 0x97, 0x34, 0x56});  // 73 minutes
    VehicleRow row = OlderRow();
    // Longitude minutes of 73 are rejected for that coordinate alone: dlugosc becomes "0", while
    // the time and the latitude are still written.
    WriteStatusToRow(record, row, '.');
    EXPECT_EQ(row.opis, "2011.07.15-12:30");
    EXPECT_EQ(row.dlugosc, "0");
    EXPECT_EQ(row.szerokosc, "52.2057500N");
}

TEST(WriteStatusToRow, BadSpeedOrMileageThrowsAndChangesNothing) {
    const struct {
        const char* legend;
        std::size_t offset;
        std::uint8_t bytes[2];
    } cases[] = {
        {"speed", f::kSpeed, {0x0A, 0x00}},
        {"mileage", f::kMileage, {0x00, 0x1A}},
    };
    // A non-decimal digit in the speed or the mileage throws ConversionError before the row is
    // touched, so both a filled row and a fresh row compare equal to how they started.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TStatusRecord record = GoodRecord();
        Put(record, c.offset, c.bytes);

        VehicleRow older = OlderRow();
        EXPECT_THROW(WriteStatusToRow(record, older, '.'), ConversionError);
        EXPECT_EQ(older, OlderRow());

        VehicleRow fresh;
        EXPECT_THROW(WriteStatusToRow(record, fresh, '.'), ConversionError);
        EXPECT_EQ(fresh, VehicleRow{});
    }
}

TEST(WriteStatusToRow, MileageInHundredsAndTextsInUtf8) {
    TStatusRecord record = GoodRecord();
    // 0x99,0x99 is the largest mileage, 9999 hundreds, which gives 999900.
    Put(record, f::kMileage, {0x99, 0x99});
    record.bytes[f::kFuelReading] = 251;
    // Clearing every device bit turns the engine text to WYŁ and sets all three URZ flags to
    // false, not to empty.
    record.bytes[f::kDeviceBits] = 0;
    // The zero byte ends the registration, so the trailing ZZ never reaches nazwa, and 0xA3 is
    // converted from code page 1250 to Ł.
    Put(record, f::kRegistration, {0xA3, 'D', ' ', '1', '2', 0, 'Z', 'Z'});
    VehicleRow row;
    WriteStatusToRow(record, row, '.');
    EXPECT_EQ(row.przebieg, 999900);
    EXPECT_EQ(row.paliwo, "Sonda-b\u0142\u0105d");
    EXPECT_EQ(row.silnik, "WY\u0141");
    EXPECT_EQ(row.nazwa, "\u0141D 12");
    EXPECT_EQ(row.urz1, false);
    EXPECT_EQ(row.urz2, false);
    EXPECT_EQ(row.urz3, false);

    // Writing again into the same row shows that a zero mileage is written as 0, not skipped.
    Put(record, f::kMileage, {0x00, 0x00});
    WriteStatusToRow(record, row, '.');
    EXPECT_EQ(row.przebieg, 0);
}

}  // namespace
}  // namespace serwer
