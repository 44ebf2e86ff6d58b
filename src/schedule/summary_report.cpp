/*
 * Builds the summary report from one snapshot of rows. Each row becomes one line of cell texts.
 * That line always goes into the first list, and also into the reading list or the position list
 * when it passes that filter. Both filters use the same `now`, so every row in one report is
 * measured against the same two cut-offs.
 */
#include "schedule/summary_report.h"

#include <chrono>

#include "register/vehicle_fields.h"

namespace serwer {

ReportLine MakeReportLine(const VehicleRow& row) {
    return {row.nazwa,     std::string(Grupa(row)),
            row.opis,      row.dlugosc,
            row.szerokosc, row.predkosc,
            row.paliwo,    DateTimeDisplayText(row.odczyt)};
}

std::string ReportList::CountText() const {
    return std::string(kVehicleCountPrefix) + std::to_string(lines.size());
}

// At 14:30 the limit is yesterday 00:00:00. Because the comparison in HasRecentReading is strict,
// a reading taken exactly at that moment is left out.
DateTime RecentReadingLimit(DateTime now) {
    return StartOfDay(now) - std::chrono::days(1);
}

bool HasRecentReading(const VehicleRow& row, DateTime now) {
    return row.odczyt && *row.odczyt > RecentReadingLimit(now);
}

// At 14:30 the limit is 11:30 of the same day. At 01:00 it falls back to 22:00 of the day before,
// and the fixed-width form still orders it correctly as text.
std::string RecentPositionLimit(DateTime now) {
    return FormatPositionTime(now - std::chrono::hours(3));
}

bool HasRecentPosition(const VehicleRow& row, DateTime now) {
    return !row.opis.empty() && row.opis >= RecentPositionLimit(now);
}

SummaryReport PrepareSummaryReport(const std::vector<VehicleRow>& rows, DateTime now) {
    SummaryReport report;
    report.title = kSummaryReportTitle;
    report.date = FormatDisplayDateTime(StartOfDay(now));
    auto& [all, recentReading, recentPosition] = report.lists;
    recentReading.heading = kRecentReadingHeading;
    recentPosition.heading = kRecentPositionHeading;
    for (const VehicleRow& row : rows) {
        // The line is copied into the filtered lists first and moved into the full list last,
        // because after the move it would be empty.
        ReportLine line = MakeReportLine(row);
        if (HasRecentReading(row, now)) {
            recentReading.lines.push_back(line);
        }
        if (HasRecentPosition(row, now)) {
            recentPosition.lines.push_back(line);
        }
        all.lines.push_back(std::move(line));
    }
    return report;
}

}  // namespace serwer
