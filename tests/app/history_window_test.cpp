// The "Historia" window over a real history file in the data directory: opened from the button
// and from a double click, the range's positions in the table, the summary, the drawn route,
// the exports through the prompter's file question, and a history that is missing or damaged.
#include <QDateTimeEdit>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "../history/external_reader.h"
#include "app/history_window.h"
#include "app/route_view.h"
#include "app/vehicle_grid.h"
#include "history/history_store.h"
#include "history/route_export.h"
#include "main_window_fixture.h"
#include "platform/number_format.h"
#include "platform/safe_file_name.h"

namespace serwer::test {
namespace {

namespace fs = std::filesystem;

// A registration made of HTML-significant characters and a quote. It checks that labels, the title
// and the suggested file name take it as plain text.
constexpr char kHostile[] = "<i>&\"x";
// A driver name in bold tags. The table cell must show the tags literally.
constexpr char kHostileDriver[] = "<b>Kowalski</b>";

// Every position lies on longitude 21.0, so any distance between them comes from latitude alone.
// The default `fix` is true, and only the unfixed position passes false.
Position At(const std::string& registration, DateTime time, std::optional<double> latitude,
            double speedKmh, bool fix = true) {
    Position p;
    p.registration = registration;
    p.unitId = "0011223344556677";
    p.positionTime = time;
    p.unitTime = time - std::chrono::hours(1);
    p.receivedAt = time;
    p.latitude = latitude;
    p.longitude = 21.0;
    p.speedKmh = speedKmh;
    p.gpsFix = fix;
    p.driver = kHostileDriver;
    p.fuel = "62";
    return p;
}

// A time on 16 December 2026, the day the manual clock is set to.
DateTime Day(int hour, int minute, int second = 0) {
    return *MakeDateTime(2026, 12, 16, hour, minute, second);
}

class HistoryWindowTest : public MainWindowTest {
protected:
    HistoryWindowTest() {
        // Noon on the 16th, so a window opened "today" covers the hostile vehicle's four positions
        // of that day.
        clock_.Set(Day(12, 0));
        WriteSettings();
        WriteVehicles({Vehicle(kHostile), Vehicle("WX2")});
    }

    // The hostile vehicle drives north 0.1 degree (11.1 km) in 20 minutes on 16 December, with
    // an unfixed position between; the other vehicle and the days around are not in the range.
    void WriteHistory() {
        const std::vector<Position> positions = {
            At(kHostile, *MakeDateTime(2026, 12, 15, 23, 59, 59), 52.0, 30),
            At(kHostile, Day(8, 0), 52.20, 50),
            At(kHostile, Day(8, 10), 52.25, 40),
            At(kHostile, Day(8, 15), 0.0, 0, false),
            At(kHostile, Day(8, 20), 52.30, 0),
            At("WX2", Day(8, 5), 50.06, 20),
            At(kHostile, *MakeDateTime(2026, 12, 17, 0, 0, 30), 52.4, 10),
        };
        // All seven positions are appended in one call through a store opened on the data
        // directory at the manual clock's time.
        HistoryStore::Open(DataPath(), clock_.Now()).store.Append(positions);
    }

    HistoryWindow& OpenHistoryOf(const std::string& registration) {
        // Opens with the manual clock, so the history window's default range is taken from 16
        // December rather than the real date.
        Open("", true, &clock_);
        return ShowHistoryOf(registration);
    }

    // The newest history window of the vehicle, opened by the button in the open main window.
    HistoryWindow& ShowHistoryOf(const std::string& registration) {
        EXPECT_TRUE(window_->Grid().SelectNazwa(registration));
        Click("ButtonHistoria");
        // Goes through the found windows from the last one back and returns the first with the
        // registration. If none is found, it throws, so a missing window fails the test with that
        // message.
        const auto windows = window_->findChildren<HistoryWindow*>();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if ((*it)->Registration() == registration) {
                return **it;
            }
        }
        throw std::runtime_error("no history window for " + registration);
    }

    static QTableWidget& Table(HistoryWindow& history) {
        // Dereferences the lookup directly; the helpers below rely on the named controls being
        // present.
        return *history.findChild<QTableWidget*>(QStringLiteral("tbPozycje"));
    }
    static std::string Label(HistoryWindow& history, const char* name) {
        return history.findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
    }
    // Column 0 holds the position time. Comparing this column tells which positions the range
    // shows, and in what order.
    static std::vector<std::string> Times(HistoryWindow& history) {
        std::vector<std::string> times;
        QTableWidget& table = Table(history);
        for (int row = 0; row < table.rowCount(); ++row) {
            times.push_back(table.item(row, 0)->text().toStdString());
        }
        return times;
    }
};

TEST_F(HistoryWindowTest, ButtonOpensTheDayOfTheSelectedVehicleWithItsTextsAsTheyAre) {
    WriteHistory();
    HistoryWindow& history = OpenHistoryOf(kHostile);

    EXPECT_EQ(history.objectName(), QStringLiteral("HistoriaWindow"));
    // Four rows: 23:59:59 of the 15th and 00:00:30 of the 17th fall outside the day, WX2's row
    // belongs to another vehicle, and the unfixed 08:15 position stays in the table.
    EXPECT_EQ(Times(history),
              (std::vector<std::string>{"2026-12-16 08:00:00", "2026-12-16 08:10:00",
                                        "2026-12-16 08:15:00", "2026-12-16 08:20:00"}));
    QTableWidget& table = Table(history);
    ASSERT_EQ(table.columnCount(), 9);
    std::vector<std::string> titles;
    for (int column = 0; column < table.columnCount(); ++column) {
        titles.push_back(table.horizontalHeaderItem(column)->text().toStdString());
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Czas pozycji", "Szerokość", "Długość", "Prędkość km/h",
                                        "GPS", "Silnik", "Paliwo", "Przebieg", "Kierowca"}));
    // The driver cell shows the tags as text.
    EXPECT_EQ(table.item(0, 8)->text().toStdString(), kHostileDriver);
    EXPECT_EQ(table.item(2, 4)->text().toStdString(), "BRAK") << "the unfixed one stays";

    auto* name = history.findChild<QLabel*>(QStringLiteral("lbNazwa"));
    EXPECT_EQ(name->text().toStdString(), kHostile);
    // PlainText keeps the label from rendering kHostile's tags.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_TRUE(history.windowTitle().contains(QString::fromUtf8(kHostile)));

    // The decimal separator comes from the platform's number format, so the expected text is
    // "11,1" or "11.1" depending on locale.
    const char s = DecimalSeparator();
    // From 52.20 to 52.30 degrees of latitude is 0.1 degree, about 11.1 km. The total can only be
    // 11.1 if the unfixed 0.0-latitude position is left out of the sum.
    EXPECT_EQ(Label(history, "lbPrzejechano"), std::string("Przejechano: 11") + s + "1 km");
    // From 08:00 to 08:20 is 0 h 20 min.
    EXPECT_EQ(Label(history, "lbCzasJazdy"), "Czas jazdy: 0 h 20 min");
    EXPECT_EQ(Label(history, "lbUwaga"), "");
    EXPECT_TRUE(prompter_.errors.empty());
}

TEST_F(HistoryWindowTest, DoubleClickOnARowOpensThatVehicle) {
    WriteHistory();
    TfrmMain& main = Open("", true, &clock_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    VehicleGrid& grid = main.Grid();
    int row = 0;
    // Walks the model's first column to WX2's row. ASSERT_LT stops the test if it runs past the
    // last row.
    while (grid.Model().index(row, 0).data().toString() != QStringLiteral("WX2")) {
        ASSERT_LT(++row, grid.Model().rowCount());
    }
    const QPoint cell = grid.visualRect(grid.Model().index(row, 0)).center();
    // As a mouse delivers it: the first click selects, the second arrives as the double click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);

    // A click followed by a double click must open exactly one history window, for the vehicle
    // under the mouse.
    const auto windows = main.findChildren<HistoryWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->Registration(), "WX2");
    EXPECT_EQ(Times(*windows[0]), std::vector<std::string>{"2026-12-16 08:05:00"});
}

TEST_F(HistoryWindowTest, WithoutAVehicleTheButtonSaysSo) {
    // Without "Aktualne.txt" the grid is empty, so there is no selected vehicle for the button to
    // use.
    fs::remove(DataPath() / "Aktualne.txt");
    TfrmMain& main = Open("", true, &clock_);
    Click("ButtonHistoria");
    EXPECT_EQ(prompter_.errors, std::vector<std::string>{kNoVehicleSelectedText});
    EXPECT_TRUE(main.findChildren<HistoryWindow*>().empty());
}

TEST_F(HistoryWindowTest, PokazShowsTheRangeOfTheEditsToTheEndOfTheLastMinute) {
    WriteHistory();
    HistoryWindow& history = OpenHistoryOf(kHostile);
    auto& from = *history.findChild<QDateTimeEdit*>(QStringLiteral("edOd"));
    auto& to = *history.findChild<QDateTimeEdit*>(QStringLiteral("edDo"));
    // Builds a UTC edit value to the minute; the seconds are always 0.
    const auto edit = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
    };
    const struct {
        const char* legend;
        QDateTime from, to;
        std::vector<std::string> times;
    } cases[] = {
        {"both ends included",
         edit(16, 8, 10),
         edit(16, 8, 15),
         {"2026-12-16 08:10:00", "2026-12-16 08:15:00"}},
        {"the last second of the minute \"Do\" shows",
         edit(16, 23, 0),
         edit(17, 0, 0),
         {"2026-12-17 00:00:30"}},
        {"the last second of the day before",
         edit(15, 23, 59),
         edit(16, 8, 0),
         {"2026-12-15 23:59:59", "2026-12-16 08:00:00"}},
        {"one minute", edit(16, 8, 20), edit(16, 8, 20), {"2026-12-16 08:20:00"}},
    };
    // Each case sets both edits and then presses btPokaz. For example, "Do" at 00:00 of the 17th
    // still shows 00:00:30, because the range runs to the last second of that minute.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        from.setDateTime(c.from);
        to.setDateTime(c.to);
        QTest::mouseClick(history.findChild<QPushButton*>(QStringLiteral("btPokaz")),
                          Qt::LeftButton);
        EXPECT_EQ(Times(history), c.times);
    }
    EXPECT_EQ(Label(history, "lbUwaga"), "");

    // 09:00 to 10:00 holds no positions. The table empties, the note appears, and the drive time
    // reads 0 h 00 min.
    from.setDateTime(edit(16, 9, 0));
    to.setDateTime(edit(16, 10, 0));
    history.ShowRange();
    EXPECT_TRUE(Times(history).empty());
    EXPECT_EQ(Label(history, "lbUwaga"), kNoPositionsText);
    EXPECT_EQ(Label(history, "lbCzasJazdy"), "Czas jazdy: 0 h 00 min");

    // "Od" at 10:01 after "Do" at 10:00 is rejected with exactly one error.
    from.setDateTime(edit(16, 10, 1));
    history.ShowRange();
    EXPECT_EQ(prompter_.errors, std::vector<std::string>{kRangeReversedText});
}

// The pixels of `colour` above `belowY`.
std::vector<QPoint> PixelsOf(const QImage& image, QRgb colour, int belowY) {
    // Only rows above `belowY` are scanned, and never past the image's height. This keeps the
    // legend at the bottom out of the route's pixels.
    std::vector<QPoint> pixels;
    for (int y = 0; y < std::min(belowY, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour) {
                pixels.emplace_back(x, y);
            }
        }
    }
    return pixels;
}

// Divides by the count; each caller asserts the list is non-empty first.
double MeanY(const std::vector<QPoint>& pixels) {
    double sum = 0;
    for (const QPoint& p : pixels) {
        sum += p.y();
    }
    return sum / double(pixels.size());
}

TEST_F(HistoryWindowTest, RouteViewDrawsTheFixedPositionsWithStartBelowTheEndNorthward) {
    WriteHistory();
    HistoryWindow& history = OpenHistoryOf(kHostile);
    auto& view = *history.findChild<RouteView*>(QStringLiteral("RouteView"));
    // Three of the four shown positions are drawn; the 08:15 position without a fix is not.
    EXPECT_EQ(view.Route().size(), 3u) << "the unfixed position is not drawn";
    const QImage route = view.grab().toImage();
    // A view over 300 pixels tall leaves room for the 100-pixel separation checked below.
    ASSERT_GT(route.height(), 300);

    // The legend's markers are the only ones in a view without a route: they mark its top.
    RouteView empty;
    // An empty view of the same size draws only the legend. Its topmost start-coloured pixel marks
    // where the legend begins, and the route's pixels are taken from 2 pixels above that.
    empty.resize(view.size());
    const QImage legendOnly = empty.grab().toImage();
    const std::vector<QPoint> legend = PixelsOf(legendOnly, kRouteStartColour, legendOnly.height());
    ASSERT_FALSE(legend.empty());
    int legendTop = legendOnly.height();
    for (const QPoint& p : legend) {
        legendTop = std::min(legendTop, p.y());
    }

    const std::vector<QPoint> start = PixelsOf(route, kRouteStartColour, legendTop - 2);
    const std::vector<QPoint> end = PixelsOf(route, kRouteEndColour, legendTop - 2);
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(end.empty());
    // Screen y grows downward. With north drawn up, the southern start has the larger mean y, and
    // the test expects a gap of more than 100 pixels.
    EXPECT_GT(MeanY(start), MeanY(end) + 100) << "the drive went north: its start is lower";
}

TEST_F(HistoryWindowTest, ExportsWriteTheShownPositionsThroughTheFormatsWriters) {
    WriteHistory();
    HistoryWindow& history = OpenHistoryOf(kHostile);
    ScratchDir out;
    // For each format, a save answer is queued, the matching "btEksport" button is clicked, and
    // the written bytes are compared with FormatRoute over the positions the window shows.
    for (const ExportFormatInfo& info : ExportFormats()) {
        SCOPED_TRACE(std::string(info.name));
        const fs::path file = out.path() / ("trasa" + std::string(info.extension));
        prompter_.saveFiles.push_back(file.string());
        Click(("btEksport" + std::string(info.name)).c_str());
        EXPECT_EQ(ReadFileBytes(file), FormatRoute(info.format, kHostile, history.Positions()));
        const auto& question = prompter_.saveQuestions.back();
        EXPECT_EQ(question.title, "Eksport " + std::string(info.name));
        // The suggested name is the file-safe form of the registration, the range's date and the
        // format's extension.
        EXPECT_EQ(question.suggestedName,
                  SafeFileNamePart(kHostile) + "_2026_12_16" + std::string(info.extension));
    }
    EXPECT_TRUE(prompter_.errors.empty());
}

TEST_F(HistoryWindowTest, GpxExportIsReadByGpsbabelAndANameWithoutExtensionGetsIt) {
    // The test is skipped when the gpsbabel program is not installed.
    SKIP_WITHOUT_PROGRAM("gpsbabel");
    WriteHistory();
    OpenHistoryOf(kHostile);
    ScratchDir out;
    // The answer has no extension, so the export must write "trasa.gpx", which is the path
    // gpsbabel reads.
    prompter_.saveFiles.push_back((out.path() / "trasa").string());
    Click("btEksportGPX");
    const auto read =
        RunCommand("gpsbabel -i gpx -f " + ShellQuoted(out.path() / "trasa.gpx") + " -o csv -F -");
    ASSERT_EQ(read.status, 0) << read.output;
    // Only the lines starting with "52." are compared. They are the three fixed positions, with
    // latitude and longitude to five decimals.
    EXPECT_EQ(LinesStartingWith(read.output, "52."),
              (std::vector<std::string>{"52.20000, 21.00000, ", "52.25000, 21.00000, ",
                                        "52.30000, 21.00000, "}));
}

TEST_F(HistoryWindowTest, AFailedOrCancelledExportLeavesTheFileAndSaysWhy) {
    WriteHistory();
    OpenHistoryOf(kHostile);
    ScratchDir out;
    const fs::path existing = out.path() / "stara.kml";
    WriteFileBytes(existing, "old");
    const struct {
        const char* legend;
        std::optional<std::string> answer;
        const char* button;
        std::string errorStart;
    } cases[] = {
        {"cancelled", std::nullopt, "btEksportGPX", ""},
        {"a missing directory", (out.path() / "brak" / "trasa.gpx").string(), "btEksportGPX",
         "Nie można zapisać pliku"},
        {"another format's extension", existing.string(), "btEksportGPX",
         "Plik " + existing.string() + " ma rozszerzenie formatu KML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        prompter_.errors.clear();
        // A nullopt answer stands for the operator cancelling the save question, which must report
        // no error.
        prompter_.saveFiles.push_back(c.answer);
        Click(c.button);
        if (c.errorStart.empty()) {
            EXPECT_TRUE(prompter_.errors.empty());
        } else {
            ASSERT_EQ(prompter_.errors.size(), 1u);
            // rfind with position 0 returns 0 only when the message begins with the expected text.
            EXPECT_EQ(prompter_.errors[0].rfind(c.errorStart, 0), 0u) << prompter_.errors[0];
        }
    }
    // "stara.kml" still holds "old", and it is the only entry in the directory. Neither the failed
    // export nor the cancelled one wrote anything.
    EXPECT_EQ(ReadFileBytes(existing), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1)
        << "nothing else written";
}

TEST_F(HistoryWindowTest, AMissingHistoryIsEmptyWithANoteADamagedOneAnError) {
    // The window's own server begins the history as it starts; once it is made, it is taken
    // away, as by an operator.
    Open("", true, &clock_);
    // The main window's server makes the history file as it starts. Queries fail until the file
    // can be read, so the test waits until one succeeds.
    ASSERT_TRUE(WaitFor([&] {
        try {
            HistoryStore::OpenForReading(DataPath() / kHistoryFileName).Query(kHostile, {}, {});
            return true;
        } catch (const std::exception&) {
            return false;  // not there yet, or still being made
        }
    }));
    // The history file is removed together with its two companion files of the same name and
    // suffix.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(DataPath() / (std::string(kHistoryFileName) + suffix));
    }
    HistoryWindow& missing = ShowHistoryOf(kHostile);
    EXPECT_TRUE(Times(missing).empty());
    EXPECT_EQ(Label(missing, "lbUwaga"), kNoHistoryFileText);
    EXPECT_EQ(Label(missing, "lbPrzejechano"),
              std::string("Przejechano: 0") + DecimalSeparator() + "0 km");
    EXPECT_TRUE(prompter_.errors.empty());
    // Opening a window over a missing history must not create the file.
    EXPECT_FALSE(fs::exists(DataPath() / kHistoryFileName)) << "reading makes no file";

    const std::string garbage = "not a database at all, just bytes";
    // Bytes that are not a history file, written where the store expects one.
    WriteFileBytes(DataPath() / kHistoryFileName, garbage);
    HistoryWindow& damaged = ShowHistoryOf(kHostile);
    EXPECT_TRUE(Times(damaged).empty());
    EXPECT_EQ(Label(damaged, "lbUwaga"), kHistoryUnreadableText);
    ASSERT_EQ(prompter_.errors.size(), 1u);
    // The single error names the history file, and the file's bytes stay unchanged.
    EXPECT_NE(prompter_.errors[0].find(kHistoryFileName), std::string::npos) << prompter_.errors[0];
    EXPECT_EQ(ReadFileBytes(DataPath() / kHistoryFileName), garbage) << "never moved or mended";
}

}  // namespace
}  // namespace serwer::test
