// The two windows that force readings: their texts, "Wykonaj" under TableLock without blocking
// the window, the vehicle that is not found, and the grid reload after they close.
#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <future>

#include "app/confirmation_window.h"
#include "app/odpytaj_jeden_window.h"
#include "app/odpytaj_wszystkie_window.h"
#include "app/vehicle_grid.h"
#include "main_window_fixture.h"

namespace serwer::test {
namespace {

// A vehicle whose reading time, attempt time and a count of 5 are all set, so that a reset can be
// seen. The time 15-03-2011 10:20:30 is the one the read-one window quotes back as the last
// reading.
VehicleRow ReadVehicle(const std::string& nazwa) {
    VehicleRow row = Vehicle(nazwa);
    row.odczyt = MakeDateTime(2011, 3, 15, 10, 20, 30);
    row.probaOdczytu = MakeDateTime(2011, 3, 15, 10, 20, 30);
    row.licznikOdczytow = 5;
    return row;
}

// A row counts as reset only when both times are empty and the counter is zero. Both confirmation
// windows leave rows in this state.
bool IsReset(const VehicleRow& row) {
    return !row.odczyt && !row.probaOdczytu && row.licznikOdczytow == 0;
}

// The rows as saved in "Aktualne.txt".
std::vector<VehicleRow> SavedRows(const std::filesystem::path& dataDir) {
    // Reads the file back through the same loader the grid uses, so the checks see what is on disk
    // and not the working table in memory.
    DisplayTable table;
    ReloadDisplayTable(table, dataDir.string());
    return table.Rows();
}

// Looks the name up under the given window only. That way "Button1" of one dialog is never taken
// for another dialog's button of the same name.
QAbstractButton& ButtonOf(QWidget& window, const char* name) {
    return *window.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

using ConfirmationWindowsTest = MainWindowTest;

TEST_F(ConfirmationWindowsTest, WindowsLookAsDesigned) {
    WriteSettings();
    TfrmMain& window = Open();
    // Both dialogs go through the same checks. SCOPED_TRACE names the dialog that failed.
    for (QDialog* dialog : {static_cast<QDialog*>(&window.FrmOdpytajWszystkie()),
                            static_cast<QDialog*>(&window.FrmOdpytajJeden())}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_EQ(dialog->size(), QSize(461, 192));
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->findChild<QLabel*>("lbUwaga")->text(), "Uwaga !");
        EXPECT_EQ(ButtonOf(*dialog, "Button1").text(), "Wykonaj");
        EXPECT_EQ(ButtonOf(*dialog, "Button2").text(), "Anuluj");
        // "Anuluj" is the default button, so pressing Enter cancels instead of forcing a reading.
        EXPECT_TRUE(dynamic_cast<QPushButton&>(ButtonOf(*dialog, "Button2")).isDefault());
    }
    EXPECT_EQ(window.FrmOdpytajWszystkie().findChild<QLabel*>("Label1")->text().toStdString(),
              kOdpytajWszystkieText);
}

TEST_F(ConfirmationWindowsTest, ReadOneResetsTheSelectedVehicleAndSaves) {
    WriteSettings();
    WriteVehicles({ReadVehicle("WX1"), ReadVehicle("WX2")});
    TfrmMain& window = Open();
    // The second row is selected, so the test can tell that only the selected vehicle is reset and
    // its neighbour is left alone.
    ASSERT_TRUE(window.Grid().SelectNazwa("WX2"));
    Click("Button3");
    TfrmOdpytajJeden& jeden = window.FrmOdpytajJeden();
    ASSERT_TRUE(jeden.isVisible());
    EXPECT_EQ(jeden.findChild<QLabel*>("Label1")->text().toStdString(),
              "Wybrana opcja spowoduje odczytanie danych WX2\nw możliwie najkrótszym czasie , "
              "ostatni odczyt WX2 miał miejsce 15-03-2011 10:20:30");

    ButtonOf(jeden, "Button1").click();
    // The work behind "Wykonaj" may finish after click() returns, so the event loop keeps running
    // until the window hides.
    ASSERT_TRUE(WaitFor([&jeden]() { return !jeden.isVisible(); }));
    // The guard from Take() lives until the end of the full expression, so the lookup runs under
    // the lock.
    EXPECT_TRUE(IsReset(*window.Core().Lock().Take()->Find("WX2")));
    EXPECT_FALSE(IsReset(*window.Core().Lock().Take()->Find("WX1")));
    // Saved, and the grid reloaded when the window closed.
    const auto saved = SavedRows(DataPath());
    // Index 1 is WX2, because WriteVehicles appended WX1 first.
    EXPECT_TRUE(IsReset(saved[1]));
    // The grid matching the file shows that it was reloaded after the save.
    EXPECT_EQ(window.Display().Rows(), saved);
    EXPECT_TRUE(prompter_.errors.empty());
}

TEST_F(ConfirmationWindowsTest, ReadOneOfAMissingVehicleShowsTheErrorAndStaysOpen) {
    WriteSettings();
    WriteVehicles({ReadVehicle("WX1")});
    TfrmMain& window = Open();
    // The grid still lists WX1 from the file, but the working table no longer has it, so the
    // lookup by name fails.
    window.Core().Lock().Take()->Clear();  // gone from the working table since the last reload
    Click("Button3");
    TfrmOdpytajJeden& jeden = window.FrmOdpytajJeden();
    ButtonOf(jeden, "Button1").click();
    // The error reaches the prompter through the event loop, so the test waits for it instead of
    // checking right after the click.
    ASSERT_TRUE(WaitFor([this]() { return !prompter_.errors.empty(); }));
    EXPECT_EQ(prompter_.errors, std::vector<std::string>{"Nie moge znalezc samochodu : WX1"});
    // After the failure the window stays open, "Wykonaj" is enabled again and the lock is free, so
    // the operator can retry or cancel.
    EXPECT_TRUE(jeden.isVisible());
    EXPECT_TRUE(ButtonOf(jeden, "Button1").isEnabled());
    EXPECT_FALSE(window.Core().Lock().LockBusy());

    // "Anuluj" closes; an empty grid names no vehicle.
    ButtonOf(jeden, "Button2").click();
    EXPECT_FALSE(jeden.isVisible());
    // With the file gone, the reload leaves the grid empty. The second error then carries an empty
    // name after ": ".
    std::filesystem::remove(CurrentStateFilePath(DataPath().string()));
    window.ReloadDisplay();
    Click("Button3");
    ButtonOf(jeden, "Button1").click();
    ASSERT_TRUE(WaitFor([this]() { return prompter_.errors.size() == 2; }));
    EXPECT_EQ(prompter_.errors[1], "Nie moge znalezc samochodu : ");
}

TEST_F(ConfirmationWindowsTest, ReadAllResetsEveryVehicleAndSavesTheFile) {
    WriteSettings();
    WriteVehicles({ReadVehicle("WX1"), ReadVehicle("WX2"), ReadVehicle("WX3")});
    TfrmMain& window = Open();
    // "btOdczytajTeraz" opens the read-all confirmation, just as "Button3" opens the read-one
    // window.
    Click("btOdczytajTeraz");
    TfrmOdpytajWszystkie& wszystkie = window.FrmOdpytajWszystkie();
    ASSERT_TRUE(wszystkie.isVisible());
    ButtonOf(wszystkie, "Button1").click();
    ASSERT_TRUE(WaitFor([&wszystkie]() { return !wszystkie.isVisible(); }));

    // Every row of the working table is checked, not only the rows the grid shows.
    for (const VehicleRow& row : window.Core().Lock().Take()->Rows()) {
        EXPECT_TRUE(IsReset(row)) << row.nazwa;
    }
    // On disk at once, so the reset outlives the program; the grid shows it.
    const auto saved = SavedRows(DataPath());
    // All three vehicles must still be in the file, and each one reset.
    ASSERT_EQ(saved.size(), 3u);
    for (const VehicleRow& row : saved) {
        EXPECT_TRUE(IsReset(row)) << row.nazwa;
    }
    EXPECT_EQ(window.Display().Rows(), saved);
}

TEST_F(ConfirmationWindowsTest, WaitingForTheLockKeepsTheWindowResponsive) {
    WriteSettings();
    WriteVehicles({ReadVehicle("WX1")});
    TfrmMain& window = Open();

    // A connection thread holds the lock (a download can hold it for minutes).
    std::promise<void> taken;
    std::promise<void> release;
    // The holder thread takes the table guard and keeps it until `release` is set. Setting `taken`
    // tells the test that the lock is really held.
    std::thread holder([&]() {
        TableGuard guard = window.Core().Lock().Take();
        taken.set_value();
        release.get_future().wait();
    });
    // Waiting here guarantees that the click below finds the lock already taken.
    taken.get_future().wait();

    Click("btOdczytajTeraz");
    TfrmOdpytajWszystkie& wszystkie = window.FrmOdpytajWszystkie();
    ButtonOf(wszystkie, "Button1").click();
    // While the lock is awaited, lbCzekam shows the waiting text and both buttons are disabled, so
    // the request can be neither repeated nor cancelled.
    EXPECT_TRUE(wszystkie.findChild<QLabel*>("lbCzekam")->isVisible());
    EXPECT_EQ(wszystkie.findChild<QLabel*>("lbCzekam")->text().toStdString(), kWaitingForTableText);
    EXPECT_FALSE(ButtonOf(wszystkie, "Button1").isEnabled());
    EXPECT_FALSE(ButtonOf(wszystkie, "Button2").isEnabled());

    // The event loop runs on: timers fire and labels posted by connections change.
    bool fired = false;
    // A 20 ms timer and a posted packet count both have to take effect. This can only happen if
    // the GUI thread is not blocked waiting for the lock.
    QTimer::singleShot(20, [&fired]() { fired = true; });
    window.ShowPacketCount("7");
    EXPECT_TRUE(WaitFor([&]() { return fired && Text("lbIlosc") == "7"; }));
    wszystkie.reject();  // the change is on its way: the window stays
    EXPECT_TRUE(wszystkie.isVisible());
    // Nothing has been saved yet, because the change still waits for the lock.
    EXPECT_FALSE(IsReset(SavedRows(DataPath())[0]));

    // Releasing lets the window's pending take go ahead. The thread is joined before the test
    // waits for the save and the close.
    release.set_value();
    holder.join();
    ASSERT_TRUE(WaitFor([&wszystkie]() { return !wszystkie.isVisible(); }));
    // Once the work is done, the waiting label is hidden again and the lock is no longer busy.
    EXPECT_TRUE(wszystkie.findChild<QLabel*>("lbCzekam")->isHidden());
    EXPECT_FALSE(window.Core().Lock().LockBusy());
    EXPECT_TRUE(IsReset(SavedRows(DataPath())[0]));
    EXPECT_TRUE(IsReset(window.Display().Rows()[0]));
}

}  // namespace
}  // namespace serwer::test
