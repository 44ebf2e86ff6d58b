/*
 * A dialog that shows the summary report in a Qt print preview, with printing, page set-up, PDF
 * export, zoom and page navigation on a toolbar built from a table. It owns the report and a
 * high-resolution QPrinter. The preview asks for pages through paintRequested, so the preview,
 * printing and export all go through PaintSummaryReport with the printer's current page layout.
 * Printing and page set-up can change that layout, after which the preview is rebuilt.
 */
#include "app/report/summary_report_preview.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/report/summary_report_painter.h"
#include "platform/errors.h"

namespace serwer {

namespace {

// The desktop theme's icon, or Qt's own print preview image where the theme has none.
QIcon PreviewIcon(const QString& themeName, const QString& imageName) {
    // For example, the image "printer" becomes "printer-24.png" in Qt's print preview resources,
    // used only when the theme has no icon by that name.
    return QIcon::fromTheme(
        themeName, QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") +
                         imageName + QStringLiteral("-24.png")));
}

QIcon StyleIcon(QWidget* widget, const QString& themeName, QStyle::StandardPixmap pixmap) {
    return QIcon::fromTheme(themeName, widget->style()->standardIcon(pixmap));
}

// One entry of the tool bar: an action, a separator, or the page number.
struct ToolBarEntry {
    // A separator or page-number entry carries only its kind; the other fields keep their
    // defaults.
    enum Kind { kAction, kSeparator, kPageNumber } kind = kAction;
    const char* objectName = nullptr;
    const char* text = nullptr;  // UTF-8
    const char* themeIcon = nullptr;
    const char* previewImage = nullptr;  // nothing: the style's icon below
    QStyle::StandardPixmap styleIcon = QStyle::SP_CustomBase;
    // A member slot with no arguments, connected to the action's triggered signal.
    void (SummaryReportPreview::*run)() = nullptr;
};

using P = SummaryReportPreview;
// The order here is the toolbar's order from left to right. Entries without previewImage take the
// style icon given in styleIcon.
const ToolBarEntry kToolBar[] = {
    {ToolBarEntry::kAction, "actDrukuj", "Drukuj", "document-print", "printer", {}, &P::Print},
    {ToolBarEntry::kAction,
     "actUstawieniaStrony",
     "Ustawienia strony",
     "document-page-setup",
     "page-setup",
     {},
     &P::PageSetup},
    {ToolBarEntry::kAction, "actEksportPdf", "Eksport do PDF", "document-export", nullptr,
     QStyle::SP_DialogSaveButton, &P::AskAndExportPdf},
    {ToolBarEntry::kSeparator},
    {ToolBarEntry::kAction, "actPowieksz", "Powiększ", "zoom-in", "zoom-in", {}, &P::ZoomIn},
    {ToolBarEntry::kAction, "actPomniejsz", "Pomniejsz", "zoom-out", "zoom-out", {}, &P::ZoomOut},
    {ToolBarEntry::kAction,
     "actSzerokoscStrony",
     "Szerokość strony",
     "zoom-fit-width",
     "zoom-fit-width",
     {},
     &P::FitToWidth},
    {ToolBarEntry::kAction,
     "actCalaStrona",
     "Cała strona",
     "zoom-fit-best",
     "zoom-fit-page",
     {},
     &P::FitInView},
    {ToolBarEntry::kSeparator},
    {ToolBarEntry::kAction,
     "actPierwszaStrona",
     "Pierwsza",
     "go-first",
     "go-first",
     {},
     &P::FirstPage},
    {ToolBarEntry::kAction,
     "actPoprzedniaStrona",
     "Poprzednia",
     "go-previous",
     "go-previous",
     {},
     &P::PreviousPage},
    {ToolBarEntry::kPageNumber},
    {ToolBarEntry::kAction,
     "actNastepnaStrona",
     "Następna",
     "go-next",
     "go-next",
     {},
     &P::NextPage},
    {ToolBarEntry::kAction,
     "actOstatniaStrona",
     "Ostatnia",
     "go-last",
     "go-last",
     {},
     &P::LastPage},
    {ToolBarEntry::kSeparator},
    {ToolBarEntry::kAction, "actZamknij", "Zamknij", "window-close", nullptr,
     QStyle::SP_DialogCloseButton, &P::Close},
};

}  // namespace

SummaryReportPreview::SummaryReportPreview(SummaryReport report, Prompter& prompter,
                                           QWidget* parent)
    : QDialog(parent),
      report_(std::move(report)),
      prompter_(prompter),
      printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("frmRaportZbiorczy"));
    setWindowTitle(QStringLiteral("Raport zbiorczy"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The printer starts on A4 landscape; the print and page set-up dialogs may change it later.
    printer_.setPageLayout(SummaryReportPageLayout());
    printer_.setDocName(QString::fromStdString(report_.title));

    // The preview lays out its pages on printer_ and so follows printer_'s page layout.
    preview_ = new QPrintPreviewWidget(&printer_, this);
    preview_->setObjectName(QStringLiteral("pwPodglad"));
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { PaintSummaryReport(*printer, report_); });
    connect(preview_, &QPrintPreviewWidget::previewChanged, this,
            &SummaryReportPreview::ShowPageNumber);
    BuildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(preview_, 1);

    // The preview first shows at page width.
    preview_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    preview_->updatePreview();
}

void SummaryReportPreview::BuildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbPodglad"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(24, 24));
    for (const ToolBarEntry& entry : kToolBar) {
        if (entry.kind == ToolBarEntry::kSeparator) {
            toolBar_->addSeparator();
            continue;
        }
        if (entry.kind == ToolBarEntry::kPageNumber) {
            // The label is created where the table puts kPageNumber, so ShowPageNumber needs a
            // kPageNumber entry in the table.
            pageNumber_ = new QLabel(this);
            pageNumber_->setObjectName(QStringLiteral("lbStrona"));
            pageNumber_->setContentsMargins(8, 0, 8, 0);
            toolBar_->addWidget(pageNumber_);
            continue;
        }
        const QString text = QString::fromUtf8(entry.text);
        const QString theme = QString::fromLatin1(entry.themeIcon);
        // Entries with a preview image fall back to Qt's print preview images; the others fall
        // back to the style's standard icon.
        const QIcon icon = entry.previewImage != nullptr
                               ? PreviewIcon(theme, QString::fromLatin1(entry.previewImage))
                               : StyleIcon(this, theme, entry.styleIcon);
        QAction* action = toolBar_->addAction(icon, text);
        action->setObjectName(QString::fromLatin1(entry.objectName));
        action->setToolTip(text);
        connect(action, &QAction::triggered, this, entry.run);
    }
}

void SummaryReportPreview::ZoomIn() {
    preview_->zoomIn(kZoomStep);
}

void SummaryReportPreview::ZoomOut() {
    preview_->zoomOut(kZoomStep);
}

void SummaryReportPreview::FitToWidth() {
    preview_->fitToWidth();
}

void SummaryReportPreview::FitInView() {
    preview_->fitInView();
}

void SummaryReportPreview::FirstPage() {
    GoToPage(1);
}

void SummaryReportPreview::PreviousPage() {
    GoToPage(preview_->currentPage() - 1);
}

void SummaryReportPreview::NextPage() {
    GoToPage(preview_->currentPage() + 1);
}

void SummaryReportPreview::LastPage() {
    GoToPage(preview_->pageCount());
}

void SummaryReportPreview::Close() {
    reject();
}

void SummaryReportPreview::ExportPdf(const QString& path) {
    // The PDF uses the printer's current layout, so it matches the preview after a page set-up.
    WriteSummaryReportPdf(report_, path, printer_.pageLayout());
}

void SummaryReportPreview::Print() {
    QPrintDialog dialog(&printer_, this);
    // The dialog lets the operator choose only pages between 1 and the preview's page count.
    dialog.setMinMax(1, preview_->pageCount());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    ReportPageRange range;
    // Only an explicit page range limits painting; any other choice prints every page.
    if (printer_.printRange() == QPrinter::PageRange) {
        range = {printer_.fromPage(), printer_.toPage()};
    }
    if (PaintSummaryReport(printer_, report_, range) == 0) {
        prompter_.ShowError("Nie można wydrukować raportu.");
    }
    // The print dialog may have changed the paper or orientation.
    preview_->updatePreview();
}

void SummaryReportPreview::PageSetup() {
    QPageSetupDialog dialog(&printer_, this);
    if (dialog.exec() == QDialog::Accepted) {
        preview_->updatePreview();
    }
}

void SummaryReportPreview::AskAndExportPdf() {
    // The suggested name carries the report's date, as in raport_<date>.pdf.
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Eksport do PDF"),
        QStringLiteral("raport_%1.pdf").arg(QString::fromStdString(report_.date)),
        QStringLiteral("Dokument PDF (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    // A name without an extension gets ".pdf": "raport" becomes "raport.pdf", while "raport.txt"
    // is kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
    }
    try {
        ExportPdf(path);
    } catch (const SerwerError& error) {
        // A write failure is shown to the operator and the dialog stays open.
        prompter_.ShowError(error.what());
    }
}

void SummaryReportPreview::GoToPage(int page) {
    preview_->setCurrentPage(page);
    // The widget announces a page change only once it has scrolled there.
    ShowPageNumber();
}

void SummaryReportPreview::ShowPageNumber() {
    // For example "Strona 2 z 5", read from the preview's current page and page count.
    pageNumber_->setText(
        QStringLiteral("Strona %1 z %2").arg(preview_->currentPage()).arg(preview_->pageCount()));
}

}  // namespace serwer
