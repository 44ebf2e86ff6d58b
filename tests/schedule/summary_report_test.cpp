/*
 * Checks the summary report built from the vehicle table. The first list holds every vehicle, the
 * second those read since the start of yesterday, and the third those whose position text is at
 * most three hours old. Each list keeps table order and has a heading and a count text. Each line
 * shows eight cell texts taken from a row.
 */
#include "schedule/summary_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace serwer {
namespace {

// Every instant here falls in March 2011, so only day and time vary.
DateTime At(int day, int hour, int minute = 0, int second = 0) {
    return *MakeDateTime(2011, 3, day, hour, minute, second);
}

// Only the name, the position text and the reading time matter to the filters. Every other field
// keeps its default.
VehicleRow Vehicle(std::string nazwa, std::string opis, std::optional<DateTime> odczyt) {
    VehicleRow row;
    row.nazwa = std::move(nazwa);
    row.opis = std::move(opis);
    row.odczyt = odczyt;
    return row;
}

// Reduces a list to the first cell of each line, the vehicle name, so order and membership can be
// compared.
std::vector<std::string> Names(const ReportList& list) {
    std::vector<std::string> names;
    for (const ReportLine& line : list.lines) {
        names.push_back(line[0]);
    }
    return names;
}

TEST(SummaryReport, ReadingFilterStartsAfterYesterdayMidnight) {
    const DateTime now = At(14, 9, 30);
    struct Case {
        const char* legend;
        std::optional<DateTime> odczyt;
        bool listed;
    } cases[] = {
        {"yesterday 00:00:01", At(13, 0, 0, 1), true},
        {"yesterday 00:00:00 exactly", At(13, 0), false},
        {"the day before yesterday, late", At(12, 23, 59, 59), false},
        {"today", At(14, 8), true},
        {"never read", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // At 09:30 on the 14th the limit is 00:00 on the 13th, and a reading must be strictly
        // after it: 00:00:01 is listed, 00:00:00 is not. A row never read is never listed.
        EXPECT_EQ(HasRecentReading(Vehicle("A", "", c.odczyt), now), c.listed);
    }
    // Just after midnight yesterday is still the whole previous day.
    EXPECT_EQ(RecentReadingLimit(At(14, 0, 0, 1)), At(13, 0));
    // The limit crosses month ends: noon on 1 March gives midnight starting 28 February.
    EXPECT_EQ(RecentReadingLimit(*MakeDateTime(2011, 3, 1, 12)), *MakeDateTime(2011, 2, 28));
}

TEST(SummaryReport, PositionFilterComparesTextsToTheMinute) {
    const DateTime now = At(14, 9, 30, 45);
    // Three hours before 09:30:45 is 06:30:45, and the limit keeps only year to minute, in the
    // same "yyyy.mm.dd-hh:mm" form as the position texts.
    EXPECT_EQ(RecentPositionLimit(now), "2011.03.14-06:30");
    struct Case {
        const char* legend;
        const char* opis;
        bool listed;
    } cases[] = {
        {"exactly three hours old", "2011.03.14-06:30", true},
        {"a minute older", "2011.03.14-06:29", false},
        {"current", "2011.03.14-09:30", true},
        {"yesterday, later hour", "2011.03.13-23:59", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // A position text equal to the limit is listed and one a minute older is not. A text from
        // the previous day is not listed even with a later hour, and an empty text is never
        // listed.
        EXPECT_EQ(HasRecentPosition(Vehicle("A", c.opis, std::nullopt), now), c.listed);
    }
    // Three hours back from early morning reaches into the previous day and month.
    EXPECT_EQ(RecentPositionLimit(*MakeDateTime(2011, 3, 1, 1, 15)), "2011.02.28-22:15");
}

TEST(SummaryReport, EmptyTableGivesTitleHeadingsAndZeroCounts) {
    // With no rows there is still a title, the date as dd-mm-yyyy, and all three lists.
    const SummaryReport report = PrepareSummaryReport({}, At(14, 9, 30));
    EXPECT_EQ(report.title, "Raport z aktualizacji danych");
    EXPECT_EQ(report.date, "14-03-2011");
    // The first list, all vehicles, has no heading.
    EXPECT_EQ(report.lists[0].heading, "");
    EXPECT_EQ(report.lists[1].heading,
              "Samochody z aktualnym odczytem ( nie starszym niż 1 dzień)");
    EXPECT_EQ(report.lists[2].heading, "Samochody z aktualną pozycją( nie starszym niż 3 godziny)");
    for (const ReportList& list : report.lists) {
        // Every list counts zero, so each shows the same count text.
        EXPECT_EQ(list.CountText(), "Razem samochodów : 0");
    }
}

TEST(SummaryReport, ListsKeepTableOrderAndCountPrintedLines) {
    const DateTime now = At(14, 9, 30);
    const std::vector<VehicleRow> rows = {
        Vehicle("ZZ", "2011.03.14-09:00", At(14, 3)),        // both lists
        Vehicle("AA", "2011.03.10-12:00", std::nullopt),     // never read, old position: first only
        Vehicle("MM", "2011.03.14-08:00", std::nullopt),     // never read, recent position
        Vehicle("BB", "2011.03.12-08:00", At(13, 0, 0, 1)),  // read yesterday
    };
    const SummaryReport report = PrepareSummaryReport(rows, now);
    EXPECT_EQ(Names(report.lists[0]), (std::vector<std::string>{"ZZ", "AA", "MM", "BB"}));
    EXPECT_EQ(Names(report.lists[1]), (std::vector<std::string>{"ZZ", "BB"}));
    EXPECT_EQ(Names(report.lists[2]), (std::vector<std::string>{"ZZ", "MM"}));
    // The count is the number of lines in that list.
    EXPECT_EQ(report.lists[0].CountText(), "Razem samochodów : 4");
    EXPECT_EQ(report.lists[1].CountText(), "Razem samochodów : 2");
    EXPECT_EQ(report.lists[2].CountText(), "Razem samochodów : 2");
}

TEST(SummaryReport, LineShowsTheEightCellTexts) {
    VehicleRow row = Vehicle("GD12345", "2011.03.14-09:05", At(14, 9, 5, 7));
    row.predkosc = "0.50 Km/h";
    row.dlugosc = "18.6466000";
    row.szerokosc = "54.3521000";
    row.paliwo = "45%";
    row.kierowca = "not a column";
    // Cells come in this order: name, state, position text, dlugosc, szerokosc, speed, fuel, then
    // reading time. The driver field is not one of them.
    EXPECT_EQ(MakeReportLine(row),
              (ReportLine{"GD12345", "Postój", "2011.03.14-09:05", "18.6466000", "54.3521000",
                          "0.50 Km/h", "45%", "14-03-2011 09:05:07"}));
    row.odczyt = At(14, 0);  // a reading at midnight shows the date alone
    row.predkosc = "";
    // Changing the speed text from "0.50 Km/h" to empty changes the state cell from "Postój" to
    // "Jazda".
    EXPECT_EQ(MakeReportLine(row)[1], "Jazda");
    // A reading at exactly midnight is shown as the date alone.
    EXPECT_EQ(MakeReportLine(row)[7], "14-03-2011");
}

}  // namespace
}  // namespace serwer
