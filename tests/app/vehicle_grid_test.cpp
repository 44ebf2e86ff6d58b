// The vehicle grid: its columns, the texts of its cells, the title-click sort and the reload that
// keeps the sort and the selected vehicle.
#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalSpy>

#include "app/vehicle_grid.h"
#include "main_window_fixture.h"

namespace serwer::test {
namespace {

// Returns the display-role text of one cell.
std::string Cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
}

// Returns column 0 (Nazwa) of every row, in the model's current order, so a sort shows up as a
// change in this list.
std::vector<std::string> Names(const QAbstractItemModel& model) {
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names.push_back(Cell(model, row, 0));
    }
    return names;
}

// Returns the field's index in kGridColumns. A field that is not listed gives kGridColumns.size(),
// which is past the last column.
int Column(VehicleField field) {
    return int(std::find(kGridColumns.begin(), kGridColumns.end(), field) - kGridColumns.begin());
}

// All eighteen titles are compared in order, so adding, moving or renaming a column fails here.
TEST(VehicleGridModelTest, ColumnsInOrderWithTheirTitles) {
    DisplayTable table;
    VehicleGridModel model(table);
    const std::vector<std::string> expected = {"Nazwa",
                                               "Data-godzina",
                                               "Długość geograficzna Longitude",
                                               "Szerokość geograficzna Latitude",
                                               "Grupa Kategoria Infomation",
                                               "GPS",
                                               "Licencja",
                                               "Kierowca",
                                               "Prędkość",
                                               "Silnik",
                                               "Paliwo",
                                               "Odczyt",
                                               "Licznik",
                                               "Proba odczytu",
                                               "Urz1",
                                               "Urz2",
                                               "Urz3",
                                               "Przebieg"};
    std::vector<std::string> titles;
    for (int column = 0; column < model.columnCount(); ++column) {
        titles.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
    }
    EXPECT_EQ(titles, expected);
}

// A vehicle at 0.50 Km/h is grouped as standing ("Postój"). One at 12.00 Km/h, and a vehicle with
// the defaults, are grouped as driving ("Jazda").
TEST(VehicleGridModelTest, CellsShowTheDisplayTexts) {
    DisplayTable table;
    VehicleRow standing = Vehicle("WX1");
    standing.predkosc = "0.50 Km/h";
    standing.urz1 = true;
    standing.urz2 = false;
    standing.przebieg = 12345;
    standing.odczyt = MakeDateTime(2011, 3, 15, 10, 20, 30);
    standing.probaOdczytu = MakeDateTime(2011, 3, 16);
    standing.licznikOdczytow = 7;
    VehicleRow driving = Vehicle("WX2");
    driving.predkosc = "12.00 Km/h";
    driving.przebieg = 45;
    table.Append(standing);
    table.Append(driving);
    table.Append(Vehicle("WX3"));
    VehicleGridModel model(table);

    EXPECT_EQ(Cell(model, 0, Column(VehicleField::GRUPA)), "Postój");
    EXPECT_EQ(Cell(model, 1, Column(VehicleField::GRUPA)), "Jazda");
    EXPECT_EQ(Cell(model, 2, Column(VehicleField::GRUPA)), "Jazda");
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::URZ1)), "On");
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::URZ2)), "Off");
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::URZ3)), "Off");
    // The mileage is grouped by thousands with a blank, so 12345 becomes "12 345 km". A vehicle
    // without a mileage shows an empty cell.
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::PRZEBIEG)), "12 345 km");
    EXPECT_EQ(Cell(model, 1, Column(VehicleField::PRZEBIEG)), " 45 km");  // the blank is literal
    EXPECT_EQ(Cell(model, 2, Column(VehicleField::PRZEBIEG)), "");
    // The reading time shows as day-month-year with the time, and the attempt made on 16 March
    // shows as 16-03-2011.
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::ODCZYT)), "15-03-2011 10:20:30");
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::PROBA_ODCZYTU)), "16-03-2011");
    EXPECT_EQ(Cell(model, 0, Column(VehicleField::LICZNIK_ODCZYTOW)), "7");
    EXPECT_EQ(Cell(model, 2, Column(VehicleField::ODCZYT)), "");
}

// Sync compares the model's rows with the table and emits fine-grained signals instead of
// modelReset, so views keep their selection and scroll position.
TEST(VehicleGridModelTest, SyncAnnouncesWhichRowsChangedInsteadOfAReset) {
    DisplayTable table;
    for (const char* name : {"WX1", "WX2", "WX3", "WX4"}) {
        table.Append(Vehicle(name));
    }
    VehicleGridModel model(table);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // A reload in which one vehicle moved on and one more came.
    std::vector<VehicleRow> rows = table.Rows();
    rows[2].predkosc = "33.10 Km/h";
    rows.push_back(Vehicle("WX5"));
    table.Clear();
    for (const VehicleRow& row : rows) {
        table.Append(row);
    }
    model.Sync();
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The arguments of dataChanged are (topLeft, bottomRight, roles), so row 2 to row 2 means only
    // the changed vehicle is announced.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted and rowsRemoved are (parent, first, last). WX5 is inserted at
    // row 4, after the four existing rows.
    EXPECT_EQ(inserted[0][1].toInt(), 4);
    EXPECT_EQ(Cell(model, 4, 0), "WX5");

    // Two vehicles fewer; nothing else changed.
    table.Clear();
    for (std::size_t i = 0; i < 3; ++i) {
        table.Append(rows[i]);
    }
    // Resets the spy's record so that the second Sync is judged on its own.
    changed.clear();
    model.Sync();
    ASSERT_EQ(removed.count(), 1);
    // Cutting back from five rows to three removes rows 3 to 4 in one signal. Rows 0 to 2 are
    // equal to the table's rows, so no dataChanged is emitted.
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(removed[0][2].toInt(), 4);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(resets.count(), 0);
}

using VehicleGridTest = MainWindowTest;

TEST_F(VehicleGridTest, TitleClicksSortWithOneMarkerAndTheSortOutlivesReloads) {
    VehicleRow b = Vehicle("WXB");
    b.przebieg = 300;
    VehicleRow a = Vehicle("WXA");
    a.przebieg = 200;
    VehicleRow c = Vehicle("WXC");
    c.przebieg = 100;
    WriteSettings();
    WriteVehicles({b, a, c});
    TfrmMain& window = Open();
    VehicleGrid& grid = window.Grid();
    const QAbstractItemModel& model = *grid.model();
    QHeaderView& header = *grid.horizontalHeader();
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WXA", "WXB", "WXC"}));  // file order
    EXPECT_FALSE(header.isSortIndicatorShown());

    ASSERT_TRUE(grid.SelectNazwa("WXB"));
    const int przebieg = Column(VehicleField::PRZEBIEG);
    // Emitting the header's signal acts as a click on the title. By mileage ascending the order is
    // WXC 100, WXA 200, WXB 300.
    header.sectionClicked(przebieg);  // first click: ascending
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WXC", "WXA", "WXB"}));
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(header.sortIndicatorSection(), przebieg);
    header.sectionClicked(przebieg);  // the marked column again: the other way round
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WXB", "WXA", "WXC"}));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    header.sectionClicked(przebieg);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WXC", "WXA", "WXB"}));
    // The first click on Nazwa sorts ascending (A, B, C) and the second sorts descending, giving
    // C, B, A.
    header.sectionClicked(0);  // another column: ascending, the marker moves there
    header.sectionClicked(0);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WXC", "WXB", "WXA"}));
    EXPECT_EQ(header.sortIndicatorSection(), 0);
    EXPECT_EQ(grid.CurrentRow()->nazwa, "WXB");  // the selection follows the vehicle

    // A reload keeps the sort and the selected vehicle.
    WriteVehicles({a, b, c, Vehicle("WXD")});
    window.Timer1Timer();
    // The reload keeps the descending sort by Nazwa, so WXD comes first.
    EXPECT_EQ(Names(model), (std::vector<std::string>{"WXD", "WXC", "WXB", "WXA"}));
    EXPECT_EQ(grid.CurrentRow()->nazwa, "WXB");
    EXPECT_EQ(header.sortIndicatorSection(), 0);

    // The selected vehicle is gone: the first row becomes current.
    WriteVehicles({a, c});
    // Only WXA and WXC remain, still sorted descending, so WXC is the first row and becomes
    // current.
    window.ReloadDisplay();
    EXPECT_EQ(grid.CurrentRow()->nazwa, "WXC");
}

TEST_F(VehicleGridTest, ColumnsShowWholeTitlesAndKeepTheOperatorsWidths) {
    WriteSettings();
    WriteVehicles({Vehicle("WX1")});
    TfrmMain& window = Open();
    VehicleGrid& grid = window.Grid();
    QHeaderView& header = *grid.horizontalHeader();
    // Each column must be at least as wide as its title drawn in the header's font.
    const QFontMetrics metrics(header.font());
    for (int column = 0; column < header.count(); ++column) {
        const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(header.sectionSize(column), metrics.horizontalAdvance(title));
    }

    // The operator widens one column and narrows another: reloads keep both.
    header.resizeSection(0, 321);
    // Column 0 is widened and column 2 is narrowed below its title's width. Both widths must
    // survive the reload that adds a row.
    header.resizeSection(2, 51);
    WriteVehicles({Vehicle("WX1"), Vehicle("WX2")});
    window.Timer1Timer();
    ASSERT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(header.sectionSize(0), 321);
    EXPECT_EQ(header.sectionSize(2), 51);
}

}  // namespace
}  // namespace serwer::test
