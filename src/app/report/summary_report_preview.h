#pragma once
// The preview window of the summary report: the pages as they will print, with print (the
// system's default printer unless the operator picks another), page set-up, zoom, page
// navigation and export to PDF.
#include <QDialog>
#include <QPrinter>
#include <QString>

#include "app/prompter.h"
#include "schedule/summary_report.h"

class QLabel;
class QPrintPreviewWidget;
class QToolBar;

namespace serwer {

class SummaryReportPreview : public QDialog {
    Q_OBJECT

public:
    // Errors (a failed print or export) go to the operator through `prompter`.
    SummaryReportPreview(SummaryReport report, Prompter& prompter, QWidget* parent = nullptr);

    const SummaryReport& Report() const { return report_; }
    QPrinter& Printer() { return printer_; }

    // Writes the report as PDF in the current page set-up. Throws SerwerError.
    void ExportPdf(const QString& path);

    // The tool bar's actions.
    void Print();
    void PageSetup();
    void AskAndExportPdf();
    void ZoomIn();
    void ZoomOut();
    void FitToWidth();
    void FitInView();
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    void Close();

private:
    static constexpr double kZoomStep = 1.25;

    void BuildToolBar();
    void GoToPage(int page);
    void ShowPageNumber();

    SummaryReport report_;
    Prompter& prompter_;
    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* pageNumber_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};

}  // namespace serwer
