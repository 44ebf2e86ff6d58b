/*
 * Tests the table shown to the operator: reloading it from Aktualne.txt, sorting by column,
 * behaviour on a missing or partly bad file, and reloads racing with saves. ReloadDisplayTable
 * replaces the table's rows with those read from the file and returns the read report. The sort
 * chosen with SetSort applies right away and still holds after a later reload. Row builds a
 * minimal row carrying only a name and a mileage.
 */
#include "register/display_table.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "register/vehicle_fields.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

VehicleRow Row(std::string nazwa, std::int32_t przebieg) {
    VehicleRow row;
    row.nazwa = std::move(nazwa);
    row.przebieg = przebieg;
    return row;
}

TEST(DisplayTable, LoadsTheWorkingTableFileDespiteDeviceBitLabelCase) {
    test::ScratchDir dir;
    WorkingTable table;
    VehicleRow row = Row("GD1", 1500);
    row.urz1 = true;
    row.urz2 = false;
    row.urz3 = true;
    row.odczyt = MakeDateTime(2011, 3, 14);
    table.Append(row);
    table.Append(Row("AB2", 7));
    SaveWorkingTable(table, dir.path().string());

    DisplayTable display;
    display.Append(Row("STARY", 1));  // emptied by the reload
    const auto report = ReloadDisplayTable(display, dir.path().string());
    EXPECT_TRUE(report.Whole());
    ASSERT_EQ(display.Size(), 2u);
    EXPECT_EQ(display.Rows()[0], Row("AB2", 7));  // file order is NAZWA order
    EXPECT_EQ(display.Rows()[1], row);
    // In display text, a false URZ2 shows as "Off", and mileage 1500 shows with a space between
    // thousands and the unit " km".
    EXPECT_EQ(FieldDisplayText(display.Rows()[1], VehicleField::URZ2), "Off");
    EXPECT_EQ(FieldDisplayText(display.Rows()[1], VehicleField::PRZEBIEG), "1 500 km");
}

// Each list is in ascending order. Empty text comes first, and numbers compare by value, not as
// text, so 105.50 follows 33.10. A latitude ending in S sorts below one ending in N, a decimal
// comma reads like a point, and a Polish letter follows its base letter whatever its case.
TEST(DisplayTable, NumbersSortByValueAndTextsInPolishOrder) {
    struct Case {
        const char* legend;
        VehicleField field;
        std::vector<std::string> values;  // in the expected ascending order
    } const cases[] = {
        {"speed", VehicleField::PREDKOSC, {"", "0.50 Km/h", "33.10 Km/h", "105.50 Km/h"}},
        {"fuel, texts without a number last",
         VehicleField::PALIWO,
         {"", "5%", "Sonda-58 %", "100%", "Sonda-błąd"}},
        {"latitude, south below north",
         VehicleField::SZEROKOSC,
         {"33.9000000S", "9.5000000N", "52.2057500N"}},
        {"decimal comma", VehicleField::DLUGOSC, {"9,5000000E", "18,6466000E", "21,0000000E"}},
        {"Polish letters after their base letter, case ignored",
         VehicleField::KIEROWCA,
         {"Adam", "ąb", "Cezary", "Ćma", "Lech", "łukasz", "Olga", "Óla", "Piotr", "Zenon",
          "Źrebak", "żaba"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        DisplayTable display;
        // Appended in reverse, so that a sort that does nothing fails.
        for (std::size_t i = c.values.size(); i-- > 0;) {
            VehicleRow row = Row("V" + std::to_string(i), 0);
            *TextField(row, c.field) = c.values[i];
            display.Append(row);
        }
        // False sorts ascending, as the expected lists show. With true, the later name sort puts C
        // before A, which is descending.
        display.SetSort({c.field, false});
        std::vector<std::string> sorted;
        for (const VehicleRow& row : display.Rows()) {
            sorted.push_back(*TextField(row, c.field));
        }
        EXPECT_EQ(sorted, c.values);
    }
}

TEST(DisplayTable, FailedReloadKeepsWhatWasReadAndSortStaysInForce) {
    test::ScratchDir dir;
    DisplayTable display;
    display.Append(Row("X", 1));
    // With no file, the error is swallowed and the old row X is gone.
    ReloadDisplayTable(display, dir.path().string());  // no file: swallowed, table empty
    EXPECT_EQ(display.Size(), 0u);

    test::WriteFileBytes(
        dir.path() / "Aktualne.txt",
        "\"Nazwa\";\"Przebieg\"\r\n\"A\";\"3\"\r\n\"B\";\"zle\"\r\n\"C\";\"1\"\r\n");
    display.SetSort({VehicleField::PRZEBIEG, false});
    // B's mileage "zle" cannot be read, so the report is not whole and only A and C load. The
    // mileage sort set before the reload applies, so C (1) comes before A (3).
    const auto report = ReloadDisplayTable(display, dir.path().string());
    EXPECT_FALSE(report.Whole());
    ASSERT_EQ(display.Size(), 2u);
    EXPECT_EQ(display.Rows()[0].nazwa, "C");
    EXPECT_EQ(display.Rows()[1].nazwa, "A");

    display.SetSort({VehicleField::NAZWA, true});
    EXPECT_EQ(display.Rows()[0].nazwa, "C");
    EXPECT_EQ(display.Rows()[1].nazwa, "A");
}

// A saver thread writes 200 versions while this thread reloads. Every row of one version carries
// the version number as its mileage. A reload that read a partly written file or mixed two
// versions would show a report that is not whole, a wrong row count or differing mileages.
TEST(DisplayTable, ReloadDuringSavesAlwaysSeesAWholeTable) {
    test::ScratchDir dir;
    const std::string dataDir = dir.path().string();
    constexpr int kRows = 40;
    const auto tableOfVersion = [](int version) {
        WorkingTable table;
        for (int i = 0; i < kRows; ++i) {
            VehicleRow row = Row("P" + std::to_string(1000 + i), version);
            row.opis = std::string(200, 'x');  // big enough that a write takes more than one call
            table.Append(row);
        }
        return table;
    };
    SaveWorkingTable(tableOfVersion(0), dataDir);

    std::atomic<bool> saving = true;
    std::thread saver([&] {
        for (int version = 1; version <= 200; ++version) {
            SaveWorkingTable(tableOfVersion(version), dataDir);
        }
        saving = false;
    });
    int reloads = 0;
    DisplayTable display;
    // The loop runs at least once, even if the saver finishes before the first check.
    while (saving || reloads == 0) {
        const auto report = ReloadDisplayTable(display, dataDir);
        ++reloads;
        ASSERT_TRUE(report.Whole());
        ASSERT_EQ(display.Size(), std::size_t(kRows));
        for (const VehicleRow& row : display.Rows()) {
            ASSERT_EQ(row.przebieg, display.Rows().front().przebieg);
        }
    }
    saver.join();
}

}  // namespace
}  // namespace serwer
