/*
 * Checks the text shown when one vehicle is read on request, and the resetting of a row's reading
 * bookkeeping.
 */
#include "schedule/read_requests.h"

#include <gtest/gtest.h>

namespace serwer {
namespace {

TEST(ReadOneTemplateTest, NameThenReadingTimeAreFilledIn) {
    EXPECT_EQ(FillReadOneTemplate(kOdpytajJedenTemplate, "WX1", "15-03-2011 10:20:30"),
              "Wybrana opcja spowoduje odczytanie danych WX1\r\nw możliwie najkrótszym czasie , "
              "ostatni odczyt WX1 miał miejsce 15-03-2011 10:20:30");
    // The second replacement runs over the first result.
    EXPECT_EQ(FillReadOneTemplate("#AUTO / #DATA_ODCZYTU", "X#DATA_ODCZYTU", "D"), "XD / D");
    // With an empty reading time the name "#AUTO" replaces "#AUTO" with itself, and the template
    // has no "#DATA_ODCZYTU" left to fill, so the text comes back unchanged.
    EXPECT_EQ(FillReadOneTemplate("#AUTO", "#AUTO", ""), "#AUTO");
}

TEST(ResetReadingBookkeepingTest, ClearsWhatMakesAReadingDue) {
    VehicleRow row;
    row.nazwa = "WX1";
    row.odczyt = MakeDateTime(2011, 3, 15, 10, 20, 30);
    row.probaOdczytu = row.odczyt;
    row.licznikOdczytow = 7;
    row.przebieg = 1500;
    // Only the last reading, the last attempt and the reading count are cleared.
    ResetReadingBookkeeping(row);
    EXPECT_FALSE(row.odczyt.has_value());
    EXPECT_FALSE(row.probaOdczytu.has_value());
    EXPECT_EQ(row.licznikOdczytow, 0);
    EXPECT_EQ(row.przebieg, 1500);  // the rest of the row stays
}

}  // namespace
}  // namespace serwer
