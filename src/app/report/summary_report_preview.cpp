#include "app/report/summary_report_preview.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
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
    return QIcon::fromTheme(
        themeName, QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") +
                         imageName + QStringLiteral("-24.png")));
}

QIcon StyleIcon(QWidget* widget, const QString& themeName, QStyle::StandardPixmap pixmap) {
    return QIcon::fromTheme(themeName, widget->style()->standardIcon(pixmap));
}

}  // namespace

SummaryReportPreview::SummaryReportPreview(SummaryReport report, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("frmRaportZbiorczy"));
    setWindowTitle(QStringLiteral("Raport zbiorczy"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    printer_.setPageLayout(SummaryReportPageLayout());
    printer_.setDocName(QString::fromStdString(report_.title));

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbPodglad"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(24, 24));

    preview_ = new QPrintPreviewWidget(&printer_, this);
    preview_->setObjectName(QStringLiteral("pwPodglad"));
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { PaintSummaryReport(*printer, report_); });
    connect(preview_, &QPrintPreviewWidget::previewChanged, this,
            &SummaryReportPreview::ShowPageNumber);

    connect(AddAction(QStringLiteral("actDrukuj"), QStringLiteral("Drukuj"),
                      PreviewIcon(QStringLiteral("document-print"), QStringLiteral("printer"))),
            &QAction::triggered, this, &SummaryReportPreview::Print);
    connect(
        AddAction(QStringLiteral("actUstawieniaStrony"), QStringLiteral("Ustawienia strony"),
                  PreviewIcon(QStringLiteral("document-page-setup"), QStringLiteral("page-setup"))),
        &QAction::triggered, this, &SummaryReportPreview::PageSetup);
    connect(
        AddAction(QStringLiteral("actEksportPdf"), QStringLiteral("Eksport do PDF"),
                  StyleIcon(this, QStringLiteral("document-export"), QStyle::SP_DialogSaveButton)),
        &QAction::triggered, this, &SummaryReportPreview::AskAndExportPdf);
    toolBar_->addSeparator();
    connect(AddAction(QStringLiteral("actPowieksz"), QStringLiteral("Powiększ"),
                      PreviewIcon(QStringLiteral("zoom-in"), QStringLiteral("zoom-in"))),
            &QAction::triggered, preview_, [this] { preview_->zoomIn(1.25); });
    connect(AddAction(QStringLiteral("actPomniejsz"), QStringLiteral("Pomniejsz"),
                      PreviewIcon(QStringLiteral("zoom-out"), QStringLiteral("zoom-out"))),
            &QAction::triggered, preview_, [this] { preview_->zoomOut(1.25); });
    connect(
        AddAction(QStringLiteral("actSzerokoscStrony"), QStringLiteral("Szerokość strony"),
                  PreviewIcon(QStringLiteral("zoom-fit-width"), QStringLiteral("zoom-fit-width"))),
        &QAction::triggered, preview_, &QPrintPreviewWidget::fitToWidth);
    connect(
        AddAction(QStringLiteral("actCalaStrona"), QStringLiteral("Cała strona"),
                  PreviewIcon(QStringLiteral("zoom-fit-best"), QStringLiteral("zoom-fit-page"))),
        &QAction::triggered, preview_, &QPrintPreviewWidget::fitInView);
    toolBar_->addSeparator();
    connect(AddAction(QStringLiteral("actPierwszaStrona"), QStringLiteral("Pierwsza"),
                      PreviewIcon(QStringLiteral("go-first"), QStringLiteral("go-first"))),
            &QAction::triggered, preview_, [this] { GoToPage(1); });
    connect(AddAction(QStringLiteral("actPoprzedniaStrona"), QStringLiteral("Poprzednia"),
                      PreviewIcon(QStringLiteral("go-previous"), QStringLiteral("go-previous"))),
            &QAction::triggered, preview_, [this] { GoToPage(preview_->currentPage() - 1); });
    pageNumber_ = new QLabel(this);
    pageNumber_->setObjectName(QStringLiteral("lbStrona"));
    pageNumber_->setContentsMargins(8, 0, 8, 0);
    toolBar_->addWidget(pageNumber_);
    connect(AddAction(QStringLiteral("actNastepnaStrona"), QStringLiteral("Następna"),
                      PreviewIcon(QStringLiteral("go-next"), QStringLiteral("go-next"))),
            &QAction::triggered, preview_, [this] { GoToPage(preview_->currentPage() + 1); });
    connect(AddAction(QStringLiteral("actOstatniaStrona"), QStringLiteral("Ostatnia"),
                      PreviewIcon(QStringLiteral("go-last"), QStringLiteral("go-last"))),
            &QAction::triggered, preview_, [this] { GoToPage(preview_->pageCount()); });
    toolBar_->addSeparator();
    connect(
        AddAction(QStringLiteral("actZamknij"), QStringLiteral("Zamknij"),
                  StyleIcon(this, QStringLiteral("window-close"), QStyle::SP_DialogCloseButton)),
        &QAction::triggered, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(preview_, 1);

    preview_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    preview_->updatePreview();
}

QAction* SummaryReportPreview::AddAction(const QString& objectName, const QString& text,
                                         const QIcon& icon) {
    QAction* action = toolBar_->addAction(icon, text);
    action->setObjectName(objectName);
    action->setToolTip(text);
    return action;
}

void SummaryReportPreview::ExportPdf(const QString& path) {
    WriteSummaryReportPdf(report_, path, printer_.pageLayout());
}

void SummaryReportPreview::Print() {
    QPrintDialog dialog(&printer_, this);
    dialog.setMinMax(1, preview_->pageCount());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    ReportPageRange range;
    if (printer_.printRange() == QPrinter::PageRange) {
        range = {printer_.fromPage(), printer_.toPage()};
    }
    if (PaintSummaryReport(printer_, report_, range) == 0) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Nie można wydrukować raportu."));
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
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Eksport do PDF"),
        QStringLiteral("raport_%1.pdf").arg(QString::fromStdString(report_.date)),
        QStringLiteral("Dokument PDF (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
    }
    try {
        ExportPdf(path);
    } catch (const SerwerError& error) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
    }
}

void SummaryReportPreview::GoToPage(int page) {
    preview_->setCurrentPage(page);
    // The widget announces a page change only once it has scrolled there.
    ShowPageNumber();
}

void SummaryReportPreview::ShowPageNumber() {
    pageNumber_->setText(
        QStringLiteral("Strona %1 z %2").arg(preview_->currentPage()).arg(preview_->pageCount()));
}

}  // namespace serwer
