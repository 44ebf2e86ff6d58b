#pragma once
// The summary report "Raport z aktualizacji danych": the display table listed three times, all
// vehicles, those read since the start of yesterday and those with a position at most three hours
// old, each list closed by the number of lines it printed. Everything here is a pure function of
// the rows and `now`; painting the pages is the window's business.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "register/vehicle_row.h"

namespace serwer {

inline constexpr std::string_view kSummaryReportTitle = "Raport z aktualizacji danych";
inline constexpr std::string_view kRecentReadingHeading =
    "Samochody z aktualnym odczytem ( nie starszym niż 1 dzień)";
inline constexpr std::string_view kRecentPositionHeading =
    "Samochody z aktualną pozycją( nie starszym niż 3 godziny)";
inline constexpr std::string_view kVehicleCountPrefix = "Razem samochodów : ";
inline constexpr std::string_view kPageNumberPrefix = "Strona ";

enum class ReportAlignment { Left, Center, Right };

// One of the eight framed cells every list line is made of.
struct ReportColumn {
    std::string_view title;  // printed bold above the list
    ReportAlignment alignment;
};

inline constexpr std::size_t kReportColumnCount = 8;
// Nazwa, Rodzaj (GRUPA), Czas pozycji (OPIS), Długość, Szerokość, Prędkość, Paliwo, Data odczytu
// (ODCZYT).
inline constexpr std::array<ReportColumn, kReportColumnCount> kReportColumns = {{
    {"Nazwa", ReportAlignment::Left},
    {"Rodzaj", ReportAlignment::Left},
    {"Czas pozycji", ReportAlignment::Center},
    {"Długość", ReportAlignment::Right},
    {"Szerokość", ReportAlignment::Right},
    {"Prędkość", ReportAlignment::Right},
    {"Paliwo", ReportAlignment::Right},
    {"Data odczytu", ReportAlignment::Left},
}};

// The cell texts of one printed line, in column order.
using ReportLine = std::array<std::string, kReportColumnCount>;
ReportLine MakeReportLine(const VehicleRow& row);

struct ReportList {
    std::string heading;  // empty for the first list, which sits under the title
    std::vector<ReportLine> lines;

    // "Razem samochodów : " and the number of lines printed.
    std::string CountText() const;
};

struct SummaryReport {
    std::string title;
    std::string date;  // today in the operator's date form, printed top right
    std::array<ReportList, 3> lists;
};

// Filter A: read after the start of yesterday (strictly later than yesterday 00:00:00). A vehicle
// never read is not listed.
DateTime RecentReadingLimit(DateTime now);
bool HasRecentReading(const VehicleRow& row, DateTime now);

// Filter B: OPIS compared as text with `now` minus three hours in the form "yyyy.mm.dd-hh:mm";
// the fixed-width form makes the text order the time order. An empty OPIS is not listed.
std::string RecentPositionLimit(DateTime now);
bool HasRecentPosition(const VehicleRow& row, DateTime now);

// The report of `rows` in the order given (the display table's current order).
SummaryReport PrepareSummaryReport(const std::vector<VehicleRow>& rows, DateTime now);

}  // namespace serwer
