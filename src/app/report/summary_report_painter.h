#pragma once
// Painting the summary report. Preview, printing and the PDF file all go through
// PaintSummaryReport, so what the operator sees is what is printed and exported.
#include <QPageLayout>
#include <QString>

#include "schedule/summary_report.h"

class QPagedPaintDevice;

namespace serwer {

// A4 landscape with 10 mm margins on every side.
QPageLayout SummaryReportPageLayout();

// Pages to paint, 1-based and inclusive; 0 for either end means "from the first" / "to the last".
struct ReportPageRange {
    int first = 0;
    int last = 0;
};

// Paints the report onto `device` within its current page layout (the operator may have changed
// it in the page set-up) and returns the number of pages the report has. Returns 0 when the
// device cannot be painted on.
int PaintSummaryReport(QPagedPaintDevice& device, const SummaryReport& report,
                       ReportPageRange range = {});

// Writes the report as a PDF file in `layout`, replacing `path` in one step only when the whole
// file is written. Throws SerwerError with the reason.
void WriteSummaryReportPdf(const SummaryReport& report, const QString& path,
                           const QPageLayout& layout = SummaryReportPageLayout());

}  // namespace serwer
