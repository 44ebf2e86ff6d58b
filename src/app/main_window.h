#pragma once
// TfrmMain, the operator's console: the server settings that can change while the program runs,
// Start and Stop, the counters, the planned reading, the vehicle grid, the forced readings, the
// summary report and the end of work. It owns the ServerCore and shows what the core's
// connection threads report, posted to its own thread.
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "app/prompter.h"
#include "connection/server_core.h"
#include "connection/server_observer.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "register/command_line.h"
#include "register/data_dir_lock.h"
#include "register/display_table.h"
#include "schedule/housekeeping.h"
#include "web/web_server.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class QLayout;

namespace serwer {

class HistoryWindow;
class THourRadioGroup;
class TfrmOdpytajJeden;
class TfrmOdpytajWszystkie;
class VehicleGrid;

inline constexpr char kProgramVersion[] = SERWER_VERSION;
inline constexpr char kServiceModeText[] = "Tryb serwisowy !";
inline constexpr char kClosingQuestion[] = "Czy napewno zamkąć program ?";
inline constexpr char kEraseWarning[] =
    "Uruchomienie serwera odczytów GPRS spowoduje odczyt danych z aut oraz ich skasowanie\r\n"
    "w samochodach ! Odczytane dane z samochodów należy zabezpieczyć w celu dalszego "
    "przetworzenia.\r\n"
    "W przeciwnym przypadku dane zostaną stracone !!\r\n"
    "Czy kontynuować ?";
inline constexpr char kNoVehicleSelectedText[] = "Nie wybrano pojazdu.";

struct MainWindowSetup {
    // "serwer.ini": beside the executable in the program, anywhere in tests.
    std::filesystem::path settingsPath;
    // The first command-line word ("sv", "start", anything else).
    std::string firstWord;
    Prompter* prompter = nullptr;
    const Clock* clock = &SystemClock::Instance();
    // The protocol's durations; the idle limit comes from the settings.
    Timings timings = Timings::Production();
    // Without a screen nobody sees the window: an automatic start that fails ends the program
    // (startFailed), so that a service manager notices.
    bool endWhenAutoStartFails = false;
};

class TfrmMain : public QWidget, public ServerObserver {
    Q_OBJECT

public:
    // FormCreate: reads the settings, prepares the data directory and loads the tables.
    explicit TfrmMain(MainWindowSetup setup, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The data directory could not be made, another program uses it, or (without a screen) the
    // logs or the data directory take no writes: the message has been shown and the program
    // ends.
    bool StartupFailed() const { return startupFailed_; }
    // The settings could not be written back at close (the failure has been reported): the
    // program ends with an error.
    bool SettingsLost() const { return settingsLost_; }

    // Button1 "Start" (and the automatic start, without the erase warning). False when the
    // server does not listen afterwards.
    bool StartServer();
    // Button2 "Stop".
    void StopServer();
    // Button4 "Zakończ pracę": stop the server, then ask to close.
    void EndOfWork();
    // Closing as a Yes at the closing question would: for SIGTERM and SIGINT.
    void CloseConfirmed();
    // Every 60 s: housekeeping, then the display reload.
    void Timer1Timer();
    // ReloadDisplayTable into the grid, the selected vehicle kept.
    void ReloadDisplay();
    // btOdczytajTeraz and Button3; the display is reloaded when the window closes.
    void ShowOdpytajWszystkie();
    void ShowOdpytajJeden();
    // ButtonHistoria and a double click on a grid row: the selected vehicle's history in a
    // window of its own; nullptr (an error shown) when the grid has no vehicle.
    HistoryWindow* ShowHistoria();

    ServerCore& Core() { return *core_; }
    DisplayTable& Display() { return display_; }
    VehicleGrid& Grid() { return *grid_; }
    TfrmOdpytajWszystkie& FrmOdpytajWszystkie() { return *frmOdpytajWszystkie_; }
    TfrmOdpytajJeden& FrmOdpytajJeden() { return *frmOdpytajJeden_; }
    const std::string& DataDir() const { return dataDir_; }
    // The web view; nullptr when WWW is 0 or it could not start (said in "err.txt").
    WebServer* WebView() { return web_.get(); }
    bool AutoStart() const { return startup_.autoStart; }

    // ServerObserver: called on connection threads, carried out on the window's thread.
    void ShowPacketCount(const std::string& text) override;
    void ShowThreadCount(const std::string& text) override;
    void ShowPlannedReading(const std::string& text) override;

signals:
    // The window has closed for good and its settings are written: the program ends.
    void programClosed();
    // The automatic start failed where endWhenAutoStartFails asks to end: the program ends with
    // an error.
    void startFailed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildSettingsGroup();
    QLayout* BuildServerControls(QWidget* settings);
    QLayout* BuildCounters(QWidget* settings);
    QLayout* BuildReadingControls(QWidget* settings);
    QWidget* BuildBottomPanel();
    void CentreOnScreen();
    void FormCreate();
    void FormShow();
    void FormClose();
    // The reason (UTF-8) why the logs (current directory) or DataDir cannot be written; empty
    // when both can.
    std::string StorageProblem() const;
    // One program per data directory; false (reported) when another one holds it.
    bool TakeDataDirLock();
    // A start-up or start failure: the message box (standard error without a screen) and a line
    // in "err.txt" where that can be written.
    void ReportFailure(const std::string& text);
    void StartListening();
    // Starts the web view beside the core, for window and service use alike.
    void StartWebView();
    // ButtonMapa: the web view's page in the system's browser.
    void OpenMap();
    void ShowListening(bool listening);
    void UpdatePlannedReadingLabel();
    void WriteLiveOptions();
    void ShowClock();
    void PostText(QLabel* label, const std::string& text);

    MainWindowSetup setup_;
    Prompter& prompter_;
    const Clock& clock_;
    Settings settings_;
    StartupOptions startup_;
    std::string dataDir_;
    bool startupFailed_ = false;
    bool shown_ = false;
    bool closeConfirmed_ = false;
    bool formClosed_ = false;
    bool settingsLost_ = false;

    std::unique_ptr<DataDirLock> dataDirLock_;
    std::unique_ptr<ServerCore> core_;
    DisplayTable display_;
    std::unique_ptr<SviHousekeeping> housekeeping_;
    std::unique_ptr<WebServer> web_;

    // Settings group.
    QLineEdit* edPort_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QCheckBox* cbKasuj_ = nullptr;
    QCheckBox* cbOdbieraj_ = nullptr;
    QLabel* lbIlosc_ = nullptr;
    QLabel* lbWontki_ = nullptr;
    THourRadioGroup* rgGodzina_ = nullptr;
    QPushButton* btOdczytajTeraz_ = nullptr;
    QPushButton* button3_ = nullptr;
    QPushButton* buttonHistoria_ = nullptr;
    QLabel* lbPlanOdczytu_ = nullptr;
    QLabel* jvClock1_ = nullptr;
    // The grid.
    VehicleGrid* grid_ = nullptr;
    // Bottom panel.
    QLabel* lbNieaktywny_ = nullptr;
    QLabel* lbAktywny_ = nullptr;
    QLabel* lbWersja_ = nullptr;
    QLabel* lbSerwisowa_ = nullptr;
    QPushButton* buttonMapa_ = nullptr;
    QPushButton* button5_ = nullptr;
    QPushButton* button4_ = nullptr;

    QTimer* timer1_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    TfrmOdpytajWszystkie* frmOdpytajWszystkie_ = nullptr;
    TfrmOdpytajJeden* frmOdpytajJeden_ = nullptr;
};

}  // namespace serwer
