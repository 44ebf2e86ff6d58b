/*
 * Opens a new summary report preview under `parent`, first closing any earlier preview that is a
 * direct child of it, and sizes the window to nine tenths of the screen's free area.
 */
#include "app/report/summary_report_window.h"

#include <QScreen>
#include <QWidget>

#include "app/report/summary_report_preview.h"
#include "schedule/summary_report.h"

namespace serwer {

void ShowSummaryReport(QWidget* parent, Prompter& prompter, const DisplayTable& table,
                       DateTime now) {
    // A new report replaces the one prepared before.
    if (parent) {
        for (auto* previous :
             parent->findChildren<SummaryReportPreview*>(Qt::FindDirectChildrenOnly)) {
            previous->close();
        }
    }
    auto* preview =
        new SummaryReportPreview(PrepareSummaryReport(table.Rows(), now), prompter, parent);
    // A closed preview is deleted, so a later call's close() also frees the preview opened here.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (const QScreen* screen = parent ? parent->screen() : preview->screen()) {
        const QRect area = screen->availableGeometry();
        // Integer maths, e.g. a 1920×1040 free area gives 1728×936.
        preview->resize(area.width() * 9 / 10, area.height() * 9 / 10);
    }
    preview->open();
}

}  // namespace serwer
