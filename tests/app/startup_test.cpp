// Start-up from "serwer.ini" and the command line, the first showing of the window, and the
// settings written back at close.
#include <QCheckBox>
#include <QLineEdit>

#include "app/hour_radio_group.h"
#include "app/vehicle_grid.h"
#include "main_window_fixture.h"
#include "platform/cp1250.h"
#include "platform/ini_file.h"
#include "register/data_dir.h"

#include <unistd.h>

namespace serwer::test {
namespace {

using StartupTest = MainWindowTest;

// The second argument of WriteSettings is the port text. Godzina=30 is past the last item and
// lands on index 23, which gives readingHour 0. Index 0 gives readingHour 1 in the next test, so
// the items run from hour 1 up to midnight.
TEST_F(StartupTest, ServiceModeTakesItsSettingsAndShowsItsLabel) {
    WriteSettings("Kasowac=1\r\nOdpytywac=1\r\nGodzina=30\r\n", "4700");
    TfrmMain& window = Open("sv", /*show=*/false);
    // The version label keeps its placeholder until the window is first shown.
    EXPECT_EQ(Text("lbWersja"), "?");

    EXPECT_TRUE(Get<QCheckBox>("cbKasuj").isChecked());
    EXPECT_TRUE(Get<QCheckBox>("cbKasuj").isEnabled());
    EXPECT_TRUE(Get<QCheckBox>("cbOdbieraj").isChecked());
    EXPECT_EQ(Get<THourRadioGroup>("rgGodzina").ItemIndex(), 23);  // above 23: "00"
    EXPECT_EQ(Get<QLineEdit>("edPort").text().toStdString(), "4700");
    EXPECT_TRUE(window.Core().Config().serviceMode);
    EXPECT_TRUE(window.Core().Options().receiveData);
    EXPECT_TRUE(window.Core().Options().eraseAfterRead);
    EXPECT_EQ(window.Core().Options().readingHour, 0);

    // Showing the window fills the version and service labels. No "start" word was given, so the
    // server stays stopped and no question is asked.
    window.show();
    EXPECT_EQ(Text("lbWersja"), "2.5");
    EXPECT_EQ(Text("lbSerwisowa"), "Tryb serwisowy !");
    EXPECT_TRUE(Get<QLabel>("lbSerwisowa").font().bold());
    EXPECT_FALSE(window.Core().IsListening());
    EXPECT_TRUE(Get<QLabel>("lbNieaktywny").isVisible());
    EXPECT_FALSE(Get<QLabel>("lbAktywny").isVisible());
    EXPECT_TRUE(prompter_.questions.empty());
}

// Kasowac=0 in the file is overridden in normal mode: the box is ticked and disabled. A
// non-numeric Godzina falls back to index 0, which is hour 1. Neither "SV" nor "parametr=Start"
// leads to an automatic start here.
TEST_F(StartupTest, OtherWordsGiveNormalModeWithKasujTickedAndLocked) {
    // Case matters: "SV" is no service mode.
    WriteSettings("Kasowac=0\r\nGodzina=abc\r\nparametr=Start\r\n");
    TfrmMain& window = Open("SV");
    EXPECT_TRUE(Get<QCheckBox>("cbKasuj").isChecked());
    EXPECT_FALSE(Get<QCheckBox>("cbKasuj").isEnabled());
    EXPECT_FALSE(Get<QCheckBox>("cbOdbieraj").isChecked());
    EXPECT_EQ(Get<THourRadioGroup>("rgGodzina").ItemIndex(), 0);  // not a number: the default
    EXPECT_EQ(window.Core().Options().readingHour, 1);
    EXPECT_FALSE(window.Core().Config().serviceMode);
    EXPECT_EQ(Text("lbSerwisowa"), "");
    EXPECT_FALSE(window.AutoStart());
    EXPECT_FALSE(window.Core().IsListening());
}

// Both ways of asking for an automatic start, by the word alone or by "sv" together with
// parametr=start, listen at once. While listening, the controls that change the reading plan are
// disabled.
TEST_F(StartupTest, AutomaticStartAtShowAsksNothing) {
    struct Case {
        const char* legend;
        const char* word;
        const char* lines;
        bool serviceMode;
    };
    const Case cases[] = {
        {"word start", "start", "", false},
        {"sv with parametr=start", "sv", "parametr=start\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        WriteSettings(c.lines);
        TfrmMain& window = Open(c.word);
        EXPECT_TRUE(window.Core().IsListening());
        EXPECT_EQ(window.Core().PacketCount(), 1);
        EXPECT_EQ(window.Core().Config().serviceMode, c.serviceMode);
        EXPECT_TRUE(Get<QLabel>("lbAktywny").isVisible());
        EXPECT_FALSE(Get<QLabel>("lbNieaktywny").isVisible());
        EXPECT_FALSE(Get<QCheckBox>("cbKasuj").isEnabled());
        EXPECT_FALSE(Get<QWidget>("btOdczytajTeraz").isEnabled());
        EXPECT_FALSE(Get<QWidget>("rgGodzina").isEnabled());
        EXPECT_EQ(Text("lbPlanOdczytu"), window.Core().PlannedReadingText());
        EXPECT_TRUE(prompter_.questions.empty());
        // Drops the fixture's window so that the next case can Open a fresh one.
        window_.reset();
    }
}

TEST_F(StartupTest, DataDirectoryThatCannotBeMadeEndsTheProgram) {
    // An empty Katalog and a path two levels below a directory that does not exist are both
    // treated as directories that cannot be made.
    for (const std::string& katalog : {std::string(), (dir_.path() / "a" / "b").string()}) {
        SCOPED_TRACE(katalog);
        // The prompter is shared by every case, so its errors are cleared to keep the single-error
        // check per case.
        prompter_.errors.clear();
        WriteFileBytes(SettingsPath(), "[Ustawienia]\r\nKatalog=" + katalog + "\r\n");
        TfrmMain& window = Open("start");
        EXPECT_TRUE(window.StartupFailed());
        ASSERT_EQ(prompter_.errors.size(), 1u);
        EXPECT_EQ(prompter_.errors[0], DataDirErrorMessage(katalog));
        window_.reset();
        // Nothing is written back when the program ends this way.
        EXPECT_EQ(ReadFileBytes(SettingsPath()), "[Ustawienia]\r\nKatalog=" + katalog + "\r\n");
    }
}

// One case makes the data directory unwritable. The other keeps a good data directory but moves
// the current directory, where the logs go, to /proc. Each case is matched by the prefix of the
// message, because the system's error text follows the " : ".
TEST_F(StartupTest, DirectoriesThatCannotBeWrittenKeepTheServerStopped) {
    // Not even root may create files in /proc.
    struct Case {
        const char* legend;
        std::string katalog;
        std::filesystem::path currentDir;
        const char* message;
    } const cases[] = {
        {"data directory", "/proc", dir_.path(), "Nie można zapisywać w katalogu danych /proc : "},
        {"log directory", DataPath().string(), "/proc",
         "Nie można zapisywać logów w bieżącym katalogu /proc : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        prompter_.errors.clear();
        WriteFileBytes(SettingsPath(), "[Ustawienia]\r\nPort=0\r\nKatalog=" + c.katalog + "\r\n");
        // Keeps the working directory at c.currentDir for as long as this guard lives.
        CurrentDirectory cwd(c.currentDir);
        TfrmMain& window = Open("start");
        // The window shows the error and the vehicles, but does not start the server, not even
        // with "start"; a click on Start says the same again.
        EXPECT_FALSE(window.StartupFailed());
        ASSERT_EQ(prompter_.errors.size(), 1u);
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(prompter_.errors[0].rfind(c.message, 0), 0u) << prompter_.errors[0];
        EXPECT_FALSE(window.Core().IsListening());
        // A manual start repeats the same check and reports it a second time, so the error count
        // goes from 1 to 2.
        EXPECT_FALSE(window.StartServer());
        ASSERT_EQ(prompter_.errors.size(), 2u);
        EXPECT_EQ(prompter_.errors[1].rfind(c.message, 0), 0u) << prompter_.errors[1];
        EXPECT_FALSE(window.Core().IsListening());
        window_.reset();
    }
}

// The second window is built directly from a MainWindowSetup inside a block, so it does not
// replace window_ and is destroyed before the first one. Both windows run in this test process, so
// the holder named in the message is this process's own pid.
TEST_F(StartupTest, SecondProgramOnTheSameDataDirectoryEnds) {
    WriteSettings();
    TfrmMain& first = Open("start");
    ASSERT_FALSE(first.StartupFailed());
    WriteVehicles({Vehicle("WX1")});

    MainWindowSetup setup;
    setup.settingsPath = SettingsPath();
    setup.firstWord = "start";
    setup.prompter = &prompter_;
    setup.timings = ShortTimings();
    {
        TfrmMain second(setup);
        EXPECT_TRUE(second.StartupFailed());
        ASSERT_EQ(prompter_.errors.size(), 1u);
        EXPECT_NE(prompter_.errors[0].find("jest używany przez inny program serwer (proces " +
                                           std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << prompter_.errors[0];
    }
    // The second one touched nothing; once the first has ended, a new one starts.
    EXPECT_NE(ReadFileBytes(DataPath() / "Aktualne.txt").find("WX1"), std::string::npos);
    EXPECT_TRUE(first.Core().IsListening());
    window_.reset();
    // Once the first window is gone, the data directory is free again and a new window starts
    // normally.
    EXPECT_FALSE(Open("start").StartupFailed());
}

TEST_F(StartupTest, SettingsThatCannotBeWrittenBackAreReported) {
    WriteSettings();
    TfrmMain& window = Open();
    // A link into a directory that is gone: no replacement, no rewrite in place.
    std::filesystem::remove(SettingsPath());
    // Replaces the settings file with a dangling link into the missing directory "brak", so
    // writing back at close fails.
    std::filesystem::create_symlink(dir_.path() / "brak" / "serwer.ini", SettingsPath());
    window.CloseConfirmed();
    EXPECT_TRUE(window.SettingsLost());
    ASSERT_EQ(prompter_.errors.size(), 1u);
    const std::string expected = "Nie można zapisać pliku " + SettingsPath().string() + " : ";
    EXPECT_EQ(prompter_.errors[0].rfind(expected, 0), 0u) << prompter_.errors[0];
    // The prompter gets the UTF-8 text while err.txt holds it converted to CP1250, so the expected
    // text is converted before searching.
    EXPECT_NE(ReadFileBytes(dir_.path() / "err.txt").find(Utf8ToCp1250(expected)),
              std::string::npos);
}

TEST_F(StartupTest, TablesAreLoadedFromTheCurrentStateFile) {
    WriteSettings();
    WriteVehicles({Vehicle("WX1"), Vehicle("WX2")});
    TfrmMain& window = Open();
    // The core's table and the grid's model both hold the two rows from the current-state file.
    EXPECT_EQ(window.Core().Lock().Take()->Size(), 2u);
    EXPECT_EQ(window.Grid().model()->rowCount(), 2);
}

TEST_F(StartupTest, HousekeepingRunsWhenShownAndTimerReloadsTheGrid) {
    WriteSettings();
    std::filesystem::create_directories(DataPath());
    const auto old = DataPath() / "WX12342011_01_05_10_00_00.svi";
    const auto newer = DataPath() / "WX12342011_02_05_10_00_00.svi";
    WriteFileBytes(old, "x");
    WriteFileBytes(newer, "x");
    // With the fixed clock in mid-March 2011, the January file is removed and the February file is
    // kept.
    clock_.Set(*MakeDateTime(2011, 3, 15, 12, 0, 0));

    // Passing clock_ makes the window use the fixed time. The window is not shown yet, so no
    // housekeeping has run.
    TfrmMain& window = Open("", /*show=*/false, &clock_);
    EXPECT_TRUE(std::filesystem::exists(old));
    window.show();
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(newer));
    EXPECT_NE(ReadFileBytes(dir_.path() / "log.txt").find("Usuwamy stare pliki svi 2011_01_"),
              std::string::npos);

    // Timer1: the grid follows the file.
    EXPECT_EQ(window.Grid().model()->rowCount(), 0);
    WriteVehicles({Vehicle("WX1")});
    // Calling the timer handler directly rereads the file into the grid.
    window.Timer1Timer();
    EXPECT_EQ(window.Grid().model()->rowCount(), 1);
}

// The file carries a comment line, Pojazdy, an out-of-range Godzina and a foreign section. Only
// Odpytywac, Kasowac, Godzina and Port are rewritten, and everything else is kept.
TEST_F(StartupTest, ClosingWithYesWritesFourSettingsAndKeepsTheRest) {
    WriteFileBytes(SettingsPath(), "; notatka\r\n[Ustawienia]\r\nPojazdy=WX1,WX2\r\nKatalog=" +
                                       DataPath().string() +
                                       "\r\nGodzina=-3\r\nPort=0\r\n[Inne]\r\nKlucz=wartosc\r\n");
    TfrmMain& window = Open("sv");
    // Godzina=-3 matches no item, so no item is selected and the reading hour becomes midnight.
    EXPECT_EQ(Get<THourRadioGroup>("rgGodzina").ItemIndex(), kNoGodzinaItem);
    EXPECT_EQ(window.Core().Options().readingHour, 0);  // no item: midnight
    Get<QCheckBox>("cbOdbieraj").setChecked(true);
    Get<QLineEdit>("edPort").setText("4600");

    prompter_.answers = {true};
    EXPECT_TRUE(window.close());
    ASSERT_EQ(prompter_.questions.size(), 1u);
    EXPECT_EQ(prompter_.questions[0], "Czy napewno zamkąć program ?");

    const Settings written = ReadSettingsFile(SettingsPath());
    EXPECT_TRUE(written.odpytywac);
    // The file has no Kasowac line, so in service mode the box starts unticked and is written back
    // as false.
    EXPECT_FALSE(written.kasowac);
    EXPECT_EQ(written.godzinaItem, kNoGodzinaItem);
    EXPECT_EQ(written.port, "4600");
    const std::string text = ReadFileBytes(SettingsPath());
    EXPECT_NE(text.find("; notatka"), std::string::npos);
    EXPECT_NE(text.find("Pojazdy=WX1,WX2"), std::string::npos);
    // The missing item is written back as -1, not as the -3 that was read.
    EXPECT_NE(text.find("Godzina=-1"), std::string::npos);
    EXPECT_NE(text.find("[Inne]\r\nKlucz=wartosc"), std::string::npos);
}

TEST_F(StartupTest, EndOfWorkWithNoStopsTheServerAndKeepsTheWindow) {
    WriteSettings();
    TfrmMain& window = Open("start");
    const std::string before = ReadFileBytes(SettingsPath());
    // "No" to the closing question still stops the server but keeps the window, and the settings
    // file stays the same byte for byte.
    prompter_.answers = {false};
    Click("Button4");
    EXPECT_FALSE(window.Core().IsListening());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Get<QLabel>("lbNieaktywny").isVisible());
    EXPECT_EQ(prompter_.questions, std::vector<std::string>{kClosingQuestion});
    EXPECT_EQ(ReadFileBytes(SettingsPath()), before);

    // Yes the next time: normal mode writes "Kasowac" as 1.
    prompter_.answers = {true};
    Click("Button4");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(ReadSettingsFile(SettingsPath()).kasowac);
}

}  // namespace
}  // namespace serwer::test
