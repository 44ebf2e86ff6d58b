#include "app/report/summary_report_window.h"

namespace serwer {

// Placeholder until the report is painted.
void ShowSummaryReport(QWidget*, const DisplayTable&, DateTime) {}

}  // namespace serwer
