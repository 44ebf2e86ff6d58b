/*
 * Tests the text file Aktualne.txt that holds the working vehicle table: its exact saved bytes, a
 * round trip of awkward values, reading other column orders and value forms, reporting unreadable
 * lines, and failed saves. ReadRows and ParseRows wrap the two readers, one taking a file path and
 * one taking a stream, and collect every row the callback receives, so tests compare whole
 * vectors. Saves go through SaveWorkingTable into a scratch directory. Counting the directory's
 * entries afterwards shows that no temporary file stays beside Aktualne.txt.
 */
#include "register/current_state_file.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cp1250.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;

// The row of the fixture "aktualne_one_row.txt".
VehicleRow FixtureRow() {
    VehicleRow row;
    row.nazwa = "GD12345";
    row.opis = "2011.03.14-09:05";
    row.kierowca = "Jan \"K\"";
    row.predkosc = "0.50 Km/h";
    row.gps = "OK";
    row.silnik = "Praca";
    row.licencja = "0011223344556677";
    row.paliwo = "45%";
    row.licznikOdczytow = 3;
    row.szerokosc = "54.3521000";
    row.dlugosc = "18.6466000";
    row.odczyt = MakeDateTime(2011, 3, 14);
    row.probaOdczytu = MakeDateTime(2011, 3, 14, 9, 5, 7);
    row.urz1 = true;
    row.urz2 = false;
    row.przebieg = 123456;
    return row;
}

// The report is optional. When it is given, it receives the read report so a test can check
// Whole() as well as the rows.
std::vector<VehicleRow> ReadRows(const std::string& path, VehicleTable table,
                                 CurrentStateReadReport* report = nullptr) {
    std::vector<VehicleRow> rows;
    const auto read =
        ReadCurrentStateFile(path, table, [&](VehicleRow&& row) { rows.push_back(row); });
    if (report != nullptr) {
        *report = read;
    }
    return rows;
}

// Always reads as the Working table and overwrites the caller's report.
std::vector<VehicleRow> ParseRows(const std::string& bytes, CurrentStateReadReport& report) {
    std::istringstream in(bytes);
    std::vector<VehicleRow> rows;
    report =
        ReadCurrentState(in, VehicleTable::Working, [&](VehicleRow&& row) { rows.push_back(row); });
    return rows;
}

TEST(CurrentStateFile, SavedBytesMatchTheFixtureAndNoTemporaryFileStays) {
    test::ScratchDir dir;
    WorkingTable table;
    table.Append(FixtureRow());
    SaveWorkingTable(table, dir.path().string());

    const auto expected =
        test::ReadFileBytes(fs::path(SERWER_FIXTURES_DIR) / "register" / "aktualne_one_row.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "Aktualne.txt"), expected);
    // Exactly one entry, Aktualne.txt itself, means the save left nothing else in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A never-read vehicle leaves ODCZYT and PROBA_ODCZYTU empty between the separators.
    VehicleRow fresh;
    fresh.nazwa = "KR1";
    table.Append(fresh);
    SaveWorkingTable(table, dir.path().string());
    const auto text = test::ReadFileBytes(dir.path() / "Aktualne.txt");
    // The second field is the calculated group, and the quoted "0" is the reading count a new row
    // starts with. Every other column of a default row is written empty.
    EXPECT_NE(text.find("\r\n\"KR1\";\"Jazda\";;;;;;;;;;\"0\";;;;;;;;\r\n"), std::string::npos)
        << text;
}

// The values cover embedded and lone quotes, escape-like text, a NUL byte, mixed line endings,
// separators inside text, an absent count, the lowest mileage and Polish letters. All of them must
// read back equal.
TEST(CurrentStateFile, AwkwardValuesSurviveASaveAndALoad) {
    test::ScratchDir dir;
    WorkingTable table;
    VehicleRow quote = FixtureRow();
    quote.nazwa = "A\"B";
    quote.opis = "\"\"";
    quote.kierowca = "\"";
    table.Append(quote);

    VehicleRow escapes;
    escapes.nazwa = "ESC";
    escapes.opis = "100% %n %c %0 %% %";  // escape-like text must come back as it was
    escapes.kierowca = std::string("a\0b", 3);
    escapes.silnik = "line1\r\nline2\nline3\r";
    escapes.paliwo = "a;b;;\";\"";
    escapes.licznikOdczytow = std::nullopt;
    // This is the lowest 32-bit int. It is written as a subtraction because the literal 2147483648
    // does not fit in int.
    escapes.przebieg = -2147483647 - 1;
    escapes.urz3 = false;
    table.Append(escapes);

    VehicleRow polish;
    polish.nazwa = "ŁÓDŹ ąęż";
    polish.silnik = "Włączony ŚĆŃ";
    polish.predkosc = "0.00 Km/h";
    polish.odczyt = MakeDateTime(2024, 2, 29);  // midnight: the date alone
    polish.probaOdczytu = MakeDateTime(2024, 12, 31, 23, 59, 59);
    polish.licznikOdczytow = 2147483647;
    polish.przebieg = 0;
    polish.urz1 = polish.urz2 = polish.urz3 = true;
    table.Append(polish);

    SaveWorkingTable(table, dir.path().string());
    const auto bytes = test::ReadFileBytes(dir.path() / "Aktualne.txt");
    // Dates are written day/month/year. The midnight reading prints the date alone, and the leap
    // day 29/02/2024 is accepted.
    EXPECT_NE(bytes.find("\"29/02/2024\";\"31/12/2024 23:59:59\""), std::string::npos);
    // The file is written in CP1250, so the expected text is converted before searching. A row
    // with speed "0.00 Km/h" gets the group Postój.
    EXPECT_NE(bytes.find(Utf8ToCp1250("\"ŁÓDŹ ąęż\";\"Postój\"")), std::string::npos);

    CurrentStateReadReport report;
    const auto rows =
        ReadRows(CurrentStateFilePath(dir.path().string()), VehicleTable::Working, &report);
    EXPECT_TRUE(report.Whole());
    // Rows() is copied into a vector so that EXPECT_EQ can compare it with the rows read back.
    const std::vector<VehicleRow> expected(table.Rows().begin(), table.Rows().end());
    EXPECT_EQ(rows, expected);
}

TEST(CurrentStateFile, ReaderMatchesColumnsByLabelAndAcceptsOtherForms) {
    // Columns in another order, labels in other case, an unknown column, GRUPA with a value that
    // does not fit the speed, one-digit day, month and hour, a time without seconds, no CR.
    const std::string file = Utf8ToCp1250(
        "\"przebieg\";\"NAZWA\";\"Nieznana\";\"GRUPA KATEGORIA INFOMATION\";\"PRĘDKOŚĆ\";"
        "\"Odczyt\";\"proba_odczytu\";\"urz1\";\"Urz2\";\"SZEROKOŚĆ GEOGRAFICZNA LATITUDE\"\r\n"
        "12;GD1;x;\"Jazda\";\"0.10 Km/h\";\"4/3/2011 9:05:07\";\"04/03/2011 19:05\";TRUE;True;"
        "\"54.1\"\n"
        "\"\";\"GD2\";;;;4/3/2011;;;\"False\";\n");
    CurrentStateReadReport report;
    const auto rows = ParseRows(file, report);
    ASSERT_TRUE(report.Whole());
    ASSERT_EQ(rows.size(), 2u);

    // The unquoted 12 reads as an integer. For GD2, the quoted empty "" in the same column reads
    // as absent.
    EXPECT_EQ(rows[0].przebieg, 12);
    EXPECT_EQ(rows[0].nazwa, "GD1");
    EXPECT_EQ(Grupa(rows[0]), "Postój");  // GRUPA is calculated, never read
    EXPECT_EQ(rows[0].odczyt, MakeDateTime(2011, 3, 4, 9, 5, 7));
    EXPECT_EQ(rows[0].probaOdczytu, MakeDateTime(2011, 3, 4, 19, 5, 0));
    EXPECT_EQ(rows[0].urz1, false);  // only "True" is true
    EXPECT_EQ(rows[0].urz2, true);
    EXPECT_EQ(rows[0].szerokosc, "54.1");

    EXPECT_EQ(rows[1].przebieg, std::nullopt);
    EXPECT_EQ(rows[1].odczyt, MakeDateTime(2011, 3, 4));
    EXPECT_EQ(rows[1].urz1, std::nullopt);
    // An empty URZ1 stays absent, while "False" gives false.
    EXPECT_EQ(rows[1].urz2, false);
    EXPECT_EQ(rows[1].licznikOdczytow, 0);  // no column: as in a new row
}

// The header has three columns, so "B;1" has too few values and "B;1;;" too many. 2147483648 is
// one past the largest 32-bit int.
TEST(CurrentStateFile, UnreadableLinesAreReportedAndTheRestIsRead) {
    const std::string header = "\"Nazwa\";\"Przebieg\";\"Odczyt\"\r\n";
    const struct {
        const char* legend;
        const char* line;
    } bad[] = {
        {"unclosed quote", "\"B;1;\r\n"},
        {"text after a closing quote", "\"B\"x;1;\r\n"},
        {"integer with letters", "B;12a;\r\n"},
        {"integer out of range", "B;2147483648;\r\n"},
        {"impossible date", "B;1;31/02/2011\r\n"},
        {"date with garbage", "B;1;01/02/2011 10:00:00x\r\n"},
        {"too few values", "B;1\r\n"},
        {"too many values", "B;1;;\r\n"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.legend);
        CurrentStateReadReport report;
        const auto rows = ParseRows(header + "A;1;\r\n" + c.line + "C;3;\r\n", report);
        EXPECT_FALSE(report.Whole());
        EXPECT_EQ(report.badLines, std::vector<std::size_t>{3});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].nazwa, "A");
        EXPECT_EQ(rows[1].nazwa, "C");
    }
}

TEST(CurrentStateFile, FailedSaveThrowsAndLeavesNothingBehind) {
    test::ScratchDir dir;
    WorkingTable table;
    table.Append(FixtureRow());
    // The target directory "brak" does not exist, so the save throws.
    EXPECT_THROW(SaveWorkingTable(table, (dir.path() / "brak").string()), std::exception);

    // The name is taken by a directory that cannot be replaced: the save fails, the directory
    // and its content stay, and no temporary file is left.
    fs::create_directory(dir.path() / "Aktualne.txt");
    test::WriteFileBytes(dir.path() / "Aktualne.txt" / "x", "stare");
    try {
        SaveWorkingTable(table, dir.path().string());
        ADD_FAILURE() << "the save should fail";
    } catch (const std::exception& error) {
        // The error message names the file that could not be written.
        EXPECT_NE(std::string(error.what()).find("Aktualne.txt"), std::string::npos);
    }
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "Aktualne.txt" / "x"), "stare");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace serwer
