#pragma once
// The preview window of the summary report: the pages as they will print, with print (the
// system's default printer unless the operator picks another), page set-up, zoom, page
// navigation and export to PDF.
#include <QDialog>
#include <QPrinter>
#include <QString>

#include "schedule/summary_report.h"

class QAction;
class QIcon;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

namespace serwer {

class SummaryReportPreview : public QDialog {
    Q_OBJECT

public:
    explicit SummaryReportPreview(SummaryReport report, QWidget* parent = nullptr);

    const SummaryReport& Report() const { return report_; }
    QPrintPreviewWidget* PreviewWidget() const { return preview_; }
    QPrinter& Printer() { return printer_; }

    // Writes the report as PDF in the current page set-up. Throws SerwerError.
    void ExportPdf(const QString& path);

private:
    QAction* AddAction(const QString& objectName, const QString& text, const QIcon& icon);
    void Print();
    void PageSetup();
    void AskAndExportPdf();
    void GoToPage(int page);
    void ShowPageNumber();

    SummaryReport report_;
    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* pageNumber_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};

}  // namespace serwer
