/*
 * Runs the operator window from start to close. The constructor reads the settings, prepares the
 * data directory and, where storage allows, its lock, then builds the ServerCore, the housekeeping
 * and the optional web view, and loads the working table; the first show runs the automatic start.
 * Stop runs the core's stop on a separate thread while a local event loop keeps the window
 * painting. Connection threads report through the ServerObserver methods, and those texts are
 * queued to labels on the window's thread. Every way of closing (the question, Zakończ pracę, a
 * termination signal) reaches FormClose once, guarded by formClosed_, and then programClosed.
 */
#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <array>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/history_window.h"
#include "app/hour_radio_group.h"
#include "app/odpytaj_jeden_window.h"
#include "app/odpytaj_wszystkie_window.h"
#include "app/report/summary_report_window.h"
#include "app/vehicle_grid.h"
#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/log_files.h"
#include "platform/writable_directory.h"
#include "register/data_dir.h"
#include "register/port_text.h"
#include "register/settings.h"
#include "register/working_table_load.h"
#include "schedule/reading_schedule.h"

namespace serwer {

namespace {

// Client size in pixels: 978 by 624 before centring.
constexpr int kClientWidth = 978;
constexpr int kClientHeight = 624;
// Timer intervals in milliseconds: 60000 is the one-minute display reload, 1000 the one-second
// clock.
constexpr int kTimer1Interval = 60000;
constexpr int kClockInterval = 1000;

}  // namespace

// prompter_ and clock_ bind to the pointers in setup_, so setup_ must be declared and initialised
// before them, and setup.prompter must not be null.
TfrmMain::TfrmMain(MainWindowSetup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      prompter_(*setup_.prompter),
      clock_(*setup_.clock) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Serwer pozycjonowania"));
    // Controls exist before FormCreate, which writes the settings into the check boxes, the radio
    // group and the port edit.
    BuildControls();
    resize(kClientWidth, kClientHeight);
    CentreOnScreen();
    FormCreate();
    // After a failed start-up core_ may be null, so no child windows, connections or timers are
    // made; main ends the program at once.
    if (startupFailed_) {
        return;
    }
    // Both forced-reading windows share the core's table lock and saver with the connection
    // threads.
    frmOdpytajJeden_ = new TfrmOdpytajJeden(core_->Lock(), prompter_, core_->Saver(), this);
    frmOdpytajWszystkie_ = new TfrmOdpytajWszystkie(core_->Lock(), prompter_, core_->Saver(), this);
    // Closing either forced-reading window reloads the grid, so it shows what was just read.
    connect(frmOdpytajJeden_, &QDialog::finished, this, &TfrmMain::ReloadDisplay);
    connect(frmOdpytajWszystkie_, &QDialog::finished, this, &TfrmMain::ReloadDisplay);

    connect(button1_, &QPushButton::clicked, this, &TfrmMain::StartServer);
    connect(button2_, &QPushButton::clicked, this, &TfrmMain::StopServer);
    connect(button4_, &QPushButton::clicked, this, &TfrmMain::EndOfWork);
    connect(buttonMapa_, &QPushButton::clicked, this, &TfrmMain::OpenMap);
    connect(btOdczytajTeraz_, &QPushButton::clicked, this, &TfrmMain::ShowOdpytajWszystkie);
    connect(button3_, &QPushButton::clicked, this, &TfrmMain::ShowOdpytajJeden);
    connect(buttonHistoria_, &QPushButton::clicked, this, &TfrmMain::ShowHistoria);
    connect(grid_, &VehicleGrid::doubleClicked, this, &TfrmMain::ShowHistoria);
    // The summary report takes the display table and the time as they are at the click.
    connect(button5_, &QPushButton::clicked, this,
            [this]() { ShowSummaryReport(this, prompter_, display_, clock_.Now()); });
    // Any of the three controls pushes all three live options into the core together.
    connect(cbKasuj_, &QCheckBox::toggled, this, &TfrmMain::WriteLiveOptions);
    connect(cbOdbieraj_, &QCheckBox::toggled, this, &TfrmMain::WriteLiveOptions);
    connect(rgGodzina_, &THourRadioGroup::itemIndexChanged, this, &TfrmMain::WriteLiveOptions);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kTimer1Interval);
    connect(timer1_, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    timer1_->start();
    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(kClockInterval);
    connect(clockTimer_, &QTimer::timeout, this, &TfrmMain::ShowClock);
    clockTimer_->start();
    // Filled once now so the clock is not blank for the first second.
    ShowClock();
}

TfrmMain::~TfrmMain() {
    // The web view reads the core's table: it ends first.
    web_.reset();
    // Connection threads end before the windows that show their reports, and a confirmation
    // window's wait for the lock ends once no download holds it.
    if (core_) {
        core_->StopServer();
    }
    // The forced-reading windows hold references to the core's lock and saver. Left to Qt, they
    // would be deleted only in QWidget's destructor, after core_ is gone, so they go explicitly
    // first.
    delete frmOdpytajJeden_;
    delete frmOdpytajWszystkie_;
    core_.reset();
}

void TfrmMain::FormCreate() {
    settings_ = ReadSettingsFile(setup_.settingsPath);
    startup_ = MakeStartupOptions(setup_.firstWord, settings_);
    cbKasuj_->setChecked(startup_.kasujChecked);
    cbKasuj_->setEnabled(startup_.kasujEnabled);
    cbOdbieraj_->setChecked(settings_.odpytywac);
    rgGodzina_->SetItemIndex(settings_.godzinaItem);
    edPort_->setText(QString::fromStdString(settings_.port));

    dataDir_ = settings_.dataDir;
    try {
        PrepareDataDir(dataDir_);
    } catch (const DataDirError& error) {
        startupFailed_ = true;
        prompter_.ShowError(error.what());
        return;
    }
    // A server that cannot write would hold every unit and store nothing, without a word. The
    // window still shows the vehicles; its server starts once the directories take writes.
    if (const std::string problem = StorageProblem(); !problem.empty()) {
        // With a screen the failure is only reported and the window goes on without the lock;
        // StartServer checks storage again and takes the lock at the first successful Start.
        ReportFailure(problem);
        if (setup_.endWhenAutoStartFails) {
            startupFailed_ = true;
            return;
        }
    } else if (!TakeDataDirLock()) {
        startupFailed_ = true;
        return;
    }

    ServerConfig config;
    config.dataDir = dataDir_;
    config.serviceMode = startup_.serviceMode;
    config.admissionList = settings_.admissionList;
    config.timings = setup_.timings;
    // The idle limit in the settings, in seconds, overrides the one in the given timings.
    config.timings.idleLimit = std::chrono::seconds(settings_.idleSeconds);
    config.clock = &clock_;
    config.historyDays = settings_.historyDays;
    core_ = std::make_unique<ServerCore>(std::move(config), *this);
    housekeeping_ = std::make_unique<SviHousekeeping>(dataDir_);
    // WriteLiveOptions returned early until now because core_ was null; this hands the core the
    // options just read.
    WriteLiveOptions();
    // The web view needs the core's lock, so it starts only after the core exists.
    StartWebView();

    // A damaged file is kept aside and logged by the load itself; no file or a busy lock leave
    // the grid empty until the first timer tick.
    const WorkingTableLoadReport load =
        LoadWorkingTable(core_->Lock(), dataDir_, setup_.timings, clock_);
    if (load.outcome == WorkingTableLoadOutcome::Loaded ||
        load.outcome == WorkingTableLoadOutcome::Damaged) {
        ReloadDisplay();
    }
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow runs on the first show only, and never after a failed start-up.
    if (!shown_ && !startupFailed_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    lbWersja_->setText(QString::fromLatin1(kProgramVersion));
    if (startup_.serviceMode) {
        lbSerwisowa_->setText(QString::fromUtf8(kServiceModeText));
    }
    // The archive library test: the ZIP writer is built in, so there is no library file whose
    // absence could stop the work.
    // After a failed start-up check, already reported, the operator starts the server.
    if (startup_.autoStart && dataDirLock_ && !StartServer() && setup_.endWhenAutoStartFails) {
        emit startFailed();
        return;
    }
    // Old SVI files are removed once at show, then every minute by Timer1Timer.
    housekeeping_->RemoveOldSviFiles(clock_.Now());
    grid_->setFocus();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (startupFailed_ || formClosed_) {
        event->accept();
        return;
    }
    // closeConfirmed_ set by CloseConfirmed skips the question; No leaves the window open and the
    // server as it was.
    if (!closeConfirmed_ && !prompter_.AskYesNo(kClosingQuestion)) {
        event->ignore();
        return;
    }
    event->accept();
    if (!formClosed_) {  // a termination signal may have ended the program meanwhile
        FormClose();
        // Queued in main, this ends the event loop with 1 when the settings could not be written,
        // else 0.
        emit programClosed();
    }
}

void TfrmMain::FormClose() {
    // Set first, so any later close or termination signal finds the closing already done and
    // writes nothing again.
    formClosed_ = true;
    ClosingSettings values;
    values.odpytywac = cbOdbieraj_->isChecked();
    values.kasowac = cbKasuj_->isChecked();
    values.godzinaItem = rgGodzina_->ItemIndex();
    values.port = edPort_->text().toStdString();
    try {
        WriteClosingSettings(setup_.settingsPath, values);
    } catch (const std::exception& error) {
        // The exit code becomes 1 through SettingsLost; the values the operator set are not kept.
        settingsLost_ = true;
        ReportFailure(error.what());
    }
}

void TfrmMain::CloseConfirmed() {
    if (startupFailed_ || formClosed_) {
        return;
    }
    StopServer();
    // Makes the closeEvent raised by close() accept without asking.
    closeConfirmed_ = true;
    close();
    if (!formClosed_) {
        // A close already under way (its question still open) swallows this one: end anyway.
        FormClose();
        hide();
        emit programClosed();
    }
}

bool TfrmMain::StartServer() {
    // Only a manual start asks the erase warning and stops a running server before restarting.
    // startup_.autoStart keeps its start-up value, so with it set a later Start click also skips
    // both. After No the result says whether the server still listens.
    if (!startup_.autoStart) {
        if (cbKasuj_->isChecked() && !prompter_.AskYesNo(kEraseWarning)) {
            return core_->IsListening();
        }
        StopServer();
    }
    try {
        // Taken here when start-up skipped the lock because of a storage problem; storage is
        // checked again first.
        if (!dataDirLock_) {
            if (const std::string problem = StorageProblem(); !problem.empty()) {
                throw SerwerError(problem);
            }
            dataDirLock_ = std::make_unique<DataDirLock>(dataDir_);
        }
        StartListening();
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        return false;
    }
    ShowListening(true);
    // While listening, the erase option, the read-all button and the hour cannot change;
    // StopServer enables them again.
    cbKasuj_->setEnabled(false);
    btOdczytajTeraz_->setEnabled(false);
    rgGodzina_->setEnabled(false);
    UpdatePlannedReadingLabel();
    return true;
}

bool TfrmMain::TakeDataDirLock() {
    try {
        dataDirLock_ = std::make_unique<DataDirLock>(dataDir_);
        return true;
    } catch (const SerwerError& error) {
        ReportFailure(error.what());
        return false;
    }
}

std::string TfrmMain::StorageProblem() const {
    // The current directory comes first because the logs are written there. current_path takes an
    // error_code, so a failure leaves an empty path in the message instead of throwing.
    if (const std::string reason = DirectoryWriteProblem("."); !reason.empty()) {
        std::error_code ignored;
        return "Nie można zapisywać logów w bieżącym katalogu " +
               std::filesystem::current_path(ignored).string() + " : " + reason +
               " ; serwer nie zostanie uruchomiony.";
    }
    if (const std::string reason = DirectoryWriteProblem(dataDir_); !reason.empty()) {
        return "Nie można zapisywać w katalogu danych " + dataDir_ + " : " + reason +
               " ; serwer nie zostanie uruchomiony.";
    }
    return {};
}

void TfrmMain::ReportFailure(const std::string& text) {
    try {
        // The log is written in CP1250, the message box text stays UTF-8.
        AppendLog(Utf8ToCp1250(text), log_file::kErrors);
    } catch (const std::exception&) {
        // The message box (or standard error) below still tells; the log may be what fails.
    }
    prompter_.ShowError(text);
}

void TfrmMain::StartListening() {
    const int port = IntegerFromText(edPort_->text().toStdString());
    core_->StartServer(port);
}

void TfrmMain::StartWebView() {
    // Mapa stays disabled unless the web view starts; a WWW port of 0 means no web view.
    buttonMapa_->setEnabled(false);
    if (settings_.www.port == 0) {
        return;
    }
    WebViewConfig config;
    config.settings = settings_.www;
    config.dataDir = dataDir_;
    config.clock = &clock_;
    try {
        web_ = std::make_unique<WebServer>(std::move(config), core_->Lock());
        web_->Start();
        AppendLog(Utf8ToCp1250("Widok WWW: " + web_->Url()), log_file::kMain);
        buttonMapa_->setEnabled(true);
    } catch (const std::exception& error) {
        // The units' server goes on without the view.
        web_.reset();
        try {
            AppendLog(Utf8ToCp1250(std::string("Widok WWW nie działa: ") + error.what()),
                      log_file::kErrors);
        } catch (const std::exception&) {
            // The log may be what fails; the window still works.
        }
    }
}

void TfrmMain::OpenMap() {
    if (web_) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(web_->Url())));
    }
}

void TfrmMain::StopServer() {
    // Thousands of connection threads take a while to end. The window keeps painting meanwhile
    // and takes no clicks; its buttons say so.
    const std::array<QWidget*, 6> buttons = {button1_, button2_,         button3_,
                                             button4_, btOdczytajTeraz_, button5_};
    // Each button's earlier state is saved, so a button disabled before the stop stays disabled
    // afterwards.
    std::array<bool, buttons.size()> wasEnabled{};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        wasEnabled[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(false);
    }
    QEventLoop loop;
    std::thread stopper([this, &loop]() {
        core_->StopServer();
        // A queued quit is held as an event until loop.exec runs, so it is not lost when the core
        // stops before the loop starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread has already queued its quit; join only reclaims it.
    stopper.join();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setEnabled(wasEnabled[i]);
    }
    ShowListening(false);
    // Unlike the saved buttons, these are enabled whatever they were; the erase option is enabled
    // again only in service mode.
    btOdczytajTeraz_->setEnabled(true);
    rgGodzina_->setEnabled(true);
    if (startup_.serviceMode) {
        cbKasuj_->setEnabled(true);
    }
}

void TfrmMain::EndOfWork() {
    // The server stays stopped even if the operator answers No to the closing question.
    StopServer();
    close();
}

void TfrmMain::ShowListening(bool listening) {
    lbNieaktywny_->setVisible(!listening);
    lbAktywny_->setVisible(listening);
}

void TfrmMain::UpdatePlannedReadingLabel() {
    lbPlanOdczytu_->setText(QString::fromStdString(core_->PlannedReadingText()));
}

void TfrmMain::WriteLiveOptions() {
    // Called by the control signals even before FormCreate has built the core.
    if (!core_) {
        return;
    }
    LiveOptions& options = core_->Options();
    options.receiveData = cbOdbieraj_->isChecked();
    options.eraseAfterRead = cbKasuj_->isChecked();
    options.readingHour = ReadingHourFromItemIndex(rgGodzina_->ItemIndex());
}

void TfrmMain::Timer1Timer() {
    housekeeping_->RemoveOldSviFiles(clock_.Now());
    ReloadDisplay();
}

void TfrmMain::ReloadDisplay() {
    // Reload keeps the selected vehicle while ReloadDisplayTable fills display_ from the data
    // directory.
    grid_->Reload([this]() { ReloadDisplayTable(display_, dataDir_); });
}

void TfrmMain::ShowOdpytajWszystkie() {
    frmOdpytajWszystkie_->show();
}

void TfrmMain::ShowOdpytajJeden() {
    // CurrentRow may be null when the grid is empty; PrepareFor receives it as it is.
    frmOdpytajJeden_->PrepareFor(grid_->CurrentRow());
    frmOdpytajJeden_->show();
}

HistoryWindow* TfrmMain::ShowHistoria() {
    const VehicleRow* row = grid_->CurrentRow();
    if (row == nullptr) {
        prompter_.ShowError(kNoVehicleSelectedText);
        return nullptr;
    }
    auto* window = new HistoryWindow(row->nazwa, dataDir_, prompter_, clock_.Now(), this);
    // The window deletes itself when closed, so the returned pointer is valid only until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

void TfrmMain::ShowClock() {
    jvClock1_->setText(QString::fromStdString(FormatClockTime(clock_.Now())));
}

void TfrmMain::PostText(QLabel* label, const std::string& text) {
    // Never waits: the connection thread may hold TableLock while this thread waits for it.
    QMetaObject::invokeMethod(
        label, [label, value = QString::fromStdString(text)]() { label->setText(value); },
        Qt::QueuedConnection);
}

void TfrmMain::ShowPacketCount(const std::string& text) {
    PostText(lbIlosc_, text);
}

void TfrmMain::ShowThreadCount(const std::string& text) {
    PostText(lbWontki_, text);
}

void TfrmMain::ShowPlannedReading(const std::string& text) {
    PostText(lbPlanOdczytu_, text);
}

void TfrmMain::CentreOnScreen() {
    // Centres using the size set by resize; without a primary screen the position stays where Qt
    // puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace serwer
