// The preview window of Button5 and its actions, on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QWidget>
#include <string>
#include <vector>

#include "app/report/summary_report_painter.h"
#include "app/report/summary_report_preview.h"
#include "app/report/summary_report_window.h"
#include "qt_application.h"
#include "report_pdf_text.h"
#include "scratch_dir.h"
#include "scripted_prompter.h"

namespace serwer {
namespace {

DateTime Now() {
    return *MakeDateTime(2011, 3, 14, 9, 30);
}

// Names run GD10000, GD10001 and on; opis minutes wrap with i % 50 and reading minutes with i %
// 60, so row 55 gets opis "2011.03.14-08:15" and reading time 03:55.
std::vector<VehicleRow> Vehicles(int count) {
    std::vector<VehicleRow> rows;
    for (int i = 0; i < count; ++i) {
        VehicleRow row;
        row.nazwa = "GD" + std::to_string(10000 + i);
        row.opis = "2011.03.14-08:" + std::to_string(10 + i % 50);
        row.odczyt = *MakeDateTime(2011, 3, 14, 3, i % 60, 0);
        rows.push_back(row);
    }
    return rows;
}

// ASSERT_NE inside a void helper returns only from this helper, so a missing action is recorded as
// a failure but the calling test goes on.
void Trigger(QWidget& window, const char* action) {
    auto* found = window.findChild<QAction*>(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

QPrintPreviewWidget* Widget(const SummaryReportPreview& preview) {
    return preview.findChild<QPrintPreviewWidget*>("pwPodglad");
}

class ReportPreview : public ::testing::Test {
protected:
    // Called before each test builds any widget; scratch_ and prompter_ are fixture members made
    // fresh for every test.
    void SetUp() override { test::TestApplication(); }
    test::ScratchDir scratch_;
    test::ScriptedPrompter prompter_;
};

TEST_F(ReportPreview, ShowsThePagesOfTheReportAndPagesThrough) {
    // 70 rows give at least three pages, which the paging checks below need to tell last, previous
    // and second apart.
    const SummaryReport report = PrepareSummaryReport(Vehicles(70), Now());
    SummaryReportPreview preview(report, prompter_);
    const auto pdf = scratch_.path() / "raport.pdf";
    WriteSummaryReportPdf(report, QString::fromStdString(pdf));
    const int pages = Widget(preview)->pageCount();
    // The preview and the PDF written from the same report must agree on the number of pages.
    EXPECT_EQ(pages, test::PdfPages(pdf));
    ASSERT_GE(pages, 3);

    auto* pageNumber = preview.findChild<QLabel*>("lbStrona");
    ASSERT_NE(pageNumber, nullptr);
    EXPECT_EQ(pageNumber->text().toStdString(), "Strona 1 z " + std::to_string(pages));
    // With N pages the sequence visits N, then N-1, then 1 and 2, checking the widget's current
    // page and, at the end, the label text too.
    Trigger(preview, "actOstatniaStrona");
    EXPECT_EQ(Widget(preview)->currentPage(), pages);
    Trigger(preview, "actPoprzedniaStrona");
    EXPECT_EQ(Widget(preview)->currentPage(), pages - 1);
    Trigger(preview, "actPierwszaStrona");
    Trigger(preview, "actNastepnaStrona");
    EXPECT_EQ(Widget(preview)->currentPage(), 2);
    EXPECT_EQ(pageNumber->text().toStdString(), "Strona 2 z " + std::to_string(pages));

    // Zoom in is checked only against the starting factor, not a fixed value; fit-whole-page must
    // then switch the mode to FitInView.
    const qreal zoom = Widget(preview)->zoomFactor();
    Trigger(preview, "actPowieksz");
    EXPECT_GT(Widget(preview)->zoomFactor(), zoom);
    Trigger(preview, "actCalaStrona");
    EXPECT_EQ(Widget(preview)->zoomMode(), QPrintPreviewWidget::FitInView);

    // These actions are only checked to exist by object name, not triggered.
    for (const char* name : {"actDrukuj", "actUstawieniaStrony", "actEksportPdf", "actPomniejsz",
                             "actSzerokoscStrony", "actZamknij"}) {
        EXPECT_NE(preview.findChild<QAction*>(name), nullptr) << name;
    }
}

TEST_F(ReportPreview, ExportFollowsThePageSetUp) {
    SummaryReportPreview preview(PrepareSummaryReport(Vehicles(70), Now()), prompter_);
    const auto landscape = scratch_.path() / "poziomo.pdf";
    preview.ExportPdf(QString::fromStdString(landscape));
    // The default layout exports landscape A4, which pdfinfo prints as 842 x 595 points.
    EXPECT_EQ(test::PdfInfo(landscape, "Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(test::PdfPages(landscape), Widget(preview)->pageCount());
    EXPECT_EQ(test::Occurrences(test::PdfText(landscape), "Razem samochodów : 70"), 3);

    // The operator turns the page in the page set-up: preview and export follow.
    QPageLayout portrait = SummaryReportPageLayout();
    portrait.setOrientation(QPageLayout::Portrait);
    // Changing the printer's layout is followed by updatePreview so the preview's page count is
    // refreshed before it is compared with the portrait export.
    preview.Printer().setPageLayout(portrait);
    Widget(preview)->updatePreview();
    const auto upright = scratch_.path() / "pionowo.pdf";
    preview.ExportPdf(QString::fromStdString(upright));
    EXPECT_EQ(test::PdfInfo(upright, "Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(test::PdfPages(upright), Widget(preview)->pageCount());
    EXPECT_LT(test::PdfPages(upright), test::PdfPages(landscape));  // taller pages, fewer of them
}

TEST_F(ReportPreview, Button5PreparesAFreshReportEachTime) {
    QWidget frmMain;
    DisplayTable table;
    for (VehicleRow& row : Vehicles(3)) {
        table.Append(row);
    }
    // The preview is made a child of frmMain, which is how findChildren finds it below.
    ShowSummaryReport(&frmMain, prompter_, table, Now());
    auto previews = frmMain.findChildren<SummaryReportPreview*>();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_TRUE(previews[0]->isVisible());
    EXPECT_TRUE(previews[0]->isModal());
    EXPECT_EQ(previews[0]->Report().lists[0].lines.size(), 3u);

    // Vehicles(4).back() is a fourth row, GD10003, not yet in the table, so the second report must
    // list 4 lines instead of 3.
    table.Append(Vehicles(4).back());
    ShowSummaryReport(&frmMain, prompter_, table, Now());
    // Flushing posted DeferredDelete events lets any widget scheduled for deletion go before the
    // children are counted; without it a replaced preview could still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    previews = frmMain.findChildren<SummaryReportPreview*>();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0]->Report().lists[0].lines.size(), 4u);
    previews[0]->close();
    // Closing the preview must lead to its removal, again only visible once deferred deletes have
    // been processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frmMain.findChildren<SummaryReportPreview*>().empty());
}

}  // namespace
}  // namespace serwer
