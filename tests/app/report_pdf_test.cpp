// The painted report read back from its PDF with poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report/report_command.h"
#include "app/report/summary_report_painter.h"
#include "qt_application.h"
#include "register/current_state_file.h"
#include "report_pdf_text.h"
#include "schedule/summary_report.h"
#include "scratch_dir.h"

// fontconfig keeps parts of its parsed configuration for the life of the process, and
// LeakSanitizer reports them once the first text is laid out. Weak, so that a suppression list
// defined elsewhere in this test program takes precedence.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // Each line of the returned text is one suppression rule. This one drops leak reports whose
    // allocation stack passes through libfontconfig.so.
    return "leak:libfontconfig.so\n";
}

namespace serwer {
namespace {

using test::Occurrences;
using test::PdfInfo;
using test::PdfPages;
using test::PdfText;
using test::TextLines;

// The report's "now": 14 March 2011 09:30, printed in the report as 14-03-2011.
DateTime Now() {
    return *MakeDateTime(2011, 3, 14, 9, 30);
}

// Names are "V" plus three zero-padded digits, so "V001 " never matches inside "V010 ". For
// example, 6 gives opis "2011.03.14-09:16" and a reading at 03:06 on the 14th, while 5 gives
// "2011.03.11-05:00" and no reading.
VehicleRow Vehicle(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "V%03d", number);
    VehicleRow row;
    row.nazwa = name;
    // Every third vehicle has a recent position, every second a recent reading.
    row.opis = number % 3 == 0 ? "2011.03.14-09:" + std::to_string(10 + number % 40)
                               : "2011.03.1" + std::to_string(number % 4) + "-05:00";
    if (number % 2 == 0) {
        row.odczyt = *MakeDateTime(2011, 3, 14, 3, number % 60, 0);
    }
    // All vehicles share these cells. "Sonda-58 %" marks a text line as a vehicle line.
    row.predkosc = "12,50 Km/h";
    row.dlugosc = "18,6466000E";
    row.szerokosc = "54,3521000N";
    row.paliwo = "Sonda-58 %";
    return row;
}

class ReportPdf : public ::testing::Test {
protected:
    void SetUp() override { test::TestApplication(); }
    std::filesystem::path Pdf() const { return scratch_.path() / "raport.pdf"; }
    test::ScratchDir scratch_;
};

// With no rows, each of the three lists prints a zero count and the column titles. The page of 842
// x 595 points is A4 landscape.
TEST_F(ReportPdf, EmptyTableHasTitleHeadingsAndZeroCountsOnOneA4LandscapePage) {
    WriteSummaryReportPdf(PrepareSummaryReport({}, Now()), QString::fromStdString(Pdf()));
    const std::string text = PdfText(Pdf());
    EXPECT_EQ(PdfPages(Pdf()), 1);
    EXPECT_EQ(PdfInfo(Pdf(), "Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(Occurrences(text, "Raport z aktualizacji danych"), 1);
    EXPECT_EQ(Occurrences(text, "14-03-2011"), 1);
    EXPECT_EQ(Occurrences(text, "Samochody z aktualnym odczytem ( nie starszym niż 1 dzień)"), 1);
    EXPECT_EQ(Occurrences(text, "Samochody z aktualną pozycją( nie starszym niż 3 godziny)"), 1);
    EXPECT_EQ(Occurrences(text, "Razem samochodów : 0"), 3);
    for (const ReportColumn& column : kReportColumns) {
        EXPECT_EQ(Occurrences(text, std::string(column.title)), 3) << column.title;
    }
    EXPECT_EQ(Occurrences(text, "Strona 1"), 1);
    // Title and headings come in band order.
    EXPECT_LT(text.find("Raport z aktualizacji"), text.find("aktualnym odczytem"));
    EXPECT_LT(text.find("aktualnym odczytem"), text.find("aktualną pozycją"));
}

TEST_F(ReportPdf, LongTableRunsOverPagesWithoutSplittingAndRepeatsColumnTitles) {
    std::vector<VehicleRow> rows;
    // Built from V100 down to V001.
    for (int number = 100; number >= 1; --number) {  // not in name order: the table's order holds
        rows.push_back(Vehicle(number));
    }
    const SummaryReport report = PrepareSummaryReport(rows, Now());
    // Of 1 to 100, the 50 even numbers have a reading within a day of 09:30. The 33 multiples of 3
    // have a position between 09:10 and 09:49, within three hours.
    ASSERT_EQ(report.lists[1].lines.size(), 50u);
    ASSERT_EQ(report.lists[2].lines.size(), 33u);
    WriteSummaryReportPdf(report, QString::fromStdString(Pdf()));

    const int pages = PdfPages(Pdf());
    ASSERT_GE(pages, 4);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text = PdfText(Pdf(), page);
        EXPECT_EQ(Occurrences(text, "Strona " + std::to_string(page)), 1);
        // Exactly one "Strona " per page, and it carries that page's number.
        EXPECT_EQ(Occurrences(text, "Strona "), 1);
        // Every page with vehicle lines shows the column titles above them.
        if (text.find("Sonda-58 %") != std::string::npos) {
            EXPECT_NE(text.find("Czas pozycji"), std::string::npos);
            EXPECT_LT(text.find("Czas pozycji"), text.find("Sonda-58 %"));
        }
    }

    const std::string text = PdfText(Pdf());
    EXPECT_EQ(Occurrences(text, "Raport z aktualizacji danych"), 1);
    EXPECT_EQ(Occurrences(text, "aktualnym odczytem"), 1);
    EXPECT_EQ(Occurrences(text, "aktualną pozycją"), 1);
    EXPECT_GE(Occurrences(text, "Czas pozycji"), pages);  // per list and per continued page
    EXPECT_EQ(Occurrences(text, "Razem samochodów : 100"), 1);
    EXPECT_EQ(Occurrences(text, "Razem samochodów : 50"), 1);
    EXPECT_EQ(Occurrences(text, "Razem samochodów : 33"), 1);

    // Every vehicle line is whole: its name, position time and cells on one text line, and it
    // prints once in each list it belongs to.
    const std::vector<std::string> lines = TextLines(text);
    for (const VehicleRow& row : rows) {
        SCOPED_TRACE(row.nazwa);
        int printed = 0;
        for (const std::string& line : lines) {
            if (line.find(row.nazwa + " ") != std::string::npos) {
                ++printed;
                EXPECT_NE(line.find(row.opis), std::string::npos) << line;
                EXPECT_NE(line.find("Sonda-58 %"), std::string::npos) << line;
            }
        }
        // Each vehicle is in the full list, plus one list if it has a reading and one more if its
        // position is from 09:xx on the 14th. So V006 prints three times and V001 once.
        const int lists = 1 + (row.odczyt ? 1 : 0) + (row.opis.find("-09:") != std::string::npos);
        EXPECT_EQ(printed, lists);
    }
    // The first list follows the table's order.
    EXPECT_LT(text.find("V100 "), text.find("V099 "));
    EXPECT_LT(text.find("V099 "), text.find("V001 "));
}

TEST_F(ReportPdf, CommandWritesTheReportOfACurrentStateFile) {
    // SERWER_FIXTURES_DIR is joined by literal concatenation into the fixture path.
    const std::string input = SERWER_FIXTURES_DIR "/report/Aktualne.txt";
    const std::string output = Pdf().string();
    std::vector<std::string> args = {"serwer", "raport", input, output, "2011-03-14 09:30"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    ASSERT_EQ(RunReportCommand(int(argv.size()), argv.data()), 0);

    std::vector<VehicleRow> rows;
    // The fixture is read here on its own and the report prepared again, so the expected count
    // texts come from the same rows the command used.
    ReadCurrentStateFile(input, VehicleTable::Display,
                         [&rows](VehicleRow&& row) { rows.push_back(row); });
    ASSERT_EQ(rows.size(), 40u);
    const SummaryReport report = PrepareSummaryReport(rows, Now());
    const std::string text = PdfText(Pdf());
    // The first text line of the PDF carries the report date.
    EXPECT_NE(TextLines(text).front().find("14-03-2011"), std::string::npos);  // the date
    EXPECT_EQ(Occurrences(text, "Razem samochodów : 40"), 1);
    EXPECT_EQ(Occurrences(text, report.lists[1].CountText()), 1);
    EXPECT_EQ(Occurrences(text, report.lists[2].CountText()), 1);
    EXPECT_NE(text.find("Postój"), std::string::npos);
    EXPECT_NE(text.find("Sonda-błąd"), std::string::npos);
    EXPECT_GE(PdfPages(Pdf()), 2);
}

TEST_F(ReportPdf, CommandFailures) {
    const std::string missing = (scratch_.path() / "brak.txt").string();
    const std::string fixture = SERWER_FIXTURES_DIR "/report/Aktualne.txt";
    const std::string noDir = (scratch_.path() / "brak" / "raport.pdf").string();
    const std::string output = Pdf().string();
    // Inputs that are no current-state file, kept apart from the output directory.
    test::ScratchDir inputs;
    const std::string binary = (inputs.path() / "program.bin").string();
    // The length is given as 17 because the content holds NUL bytes that a C-string constructor
    // would stop at.
    test::WriteFileBytes(binary, std::string("\x7F"
                                             "ELF\x02\x01\x01\x00\x00\n\xFF\xFE;\"x\"\r\n",
                                             17));
    const std::string empty = (inputs.path() / "empty.txt").string();
    test::WriteFileBytes(empty, "");
    const std::string noName = (inputs.path() / "bez_nazwy.txt").string();
    test::WriteFileBytes(noName, "\"Grupa\";\"Paliwo\"\r\n\"A\";\"5\"\r\n");
    struct Case {
        const char* legend;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"no output named", {"serwer", "raport", fixture}, 2},
        {"malformed time", {"serwer", "raport", fixture, output, "14-03-2011 09:30"}, 2},
        {"impossible time", {"serwer", "raport", fixture, output, "2011-02-30 09:30"}, 2},
        {"no current-state file", {"serwer", "raport", missing, output}, 1},
        {"output directory missing", {"serwer", "raport", fixture, noDir}, 1},
        {"a binary file", {"serwer", "raport", binary, output}, 1},
        {"an empty file", {"serwer", "raport", empty, output}, 1},
        {"a CSV file without the Nazwa column", {"serwer", "raport", noName, output}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<char*> argv;
        for (std::string& arg : c.args) {
            argv.push_back(arg.data());
        }
        EXPECT_EQ(RunReportCommand(int(argv.size()), argv.data()), c.exitCode);
        // No case may leave the PDF behind.
        EXPECT_FALSE(std::filesystem::exists(Pdf()));
    }
    // A failed run leaves no partial file in the output directory.
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

}  // namespace
}  // namespace serwer
