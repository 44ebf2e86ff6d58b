// Program entry: the summary report without a screen ("raport"), or the operator's window with
// the server behind it. Without a display the window runs offscreen, as a service.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/main_window.h"
#include "app/polish_translations.h"
#include "app/prompter.h"
#include "app/report/report_command.h"
#include "app/termination_signals.h"
#include "app/window_screenshot.h"
#include "history/fleet_command.h"
#include "history/history_command.h"
#include "platform/number_format.h"
#include "register/command_line.h"
#include "register/program_dir.h"
#include "web/password_command.h"

int main(int argc, char** argv) {
    using namespace serwer;

    // The date and time texts shown and logged have fixed forms (date-time.h); only the decimal
    // separator comes from the environment, read once before any other thread exists.
    InitNumberFormatFromEnvironment();
    const std::string firstWord = FirstCommandWord(argc, argv);
    if (IsHelpWord(firstWord)) {
        std::fputs(UsageText(argv[0], SettingsFilePath().string()).c_str(), stdout);
        return 0;
    }
    if (IsVersionWord(firstWord)) {
        std::puts("serwer " SERWER_VERSION);
        return 0;
    }
    if (firstWord == kHistoryCommandWord) {
        return RunHistoryCommand(std::vector<std::string>(argv + 2, argv + argc), stderr);
    }
    if (firstWord == kFleetCommandWord) {
        return RunFleetCommand(std::vector<std::string>(argv + 2, argv + argc), stderr);
    }
    if (firstWord == kPasswordCommandWord) {
        return RunPasswordCommand(stdin, stdout, stderr);
    }
    if (firstWord == kReportWord) {
        return RunReportCommand(argc, argv);
    }

    const bool headless = PrepareHeadlessPlatform();
    QApplication app(argc, argv);
    InstallPolishTranslations(app);
    // The program ends when the main window closes after its question, not when the last
    // window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);

    auto messageBoxes = std::make_unique<MessageBoxPrompter>();
    ConsolePrompter console;
    Prompter& prompter = headless ? static_cast<Prompter&>(console) : *messageBoxes;

    MainWindowSetup setup;
    setup.settingsPath = SettingsFilePath();
    setup.firstWord = firstWord;
    setup.prompter = &prompter;
    setup.endWhenAutoStartFails = headless;
    TfrmMain frmMain(setup);
    if (frmMain.StartupFailed()) {
        return 1;
    }
    messageBoxes->SetParent(&frmMain);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &frmMain,
                     &TfrmMain::CloseConfirmed);
    QObject::connect(
        &frmMain, &TfrmMain::programClosed, &app,
        [&frmMain]() { QCoreApplication::exit(frmMain.SettingsLost() ? 1 : 0); },
        Qt::QueuedConnection);
    QObject::connect(
        &frmMain, &TfrmMain::startFailed, &app, []() { QCoreApplication::exit(1); },
        Qt::QueuedConnection);

    const ScreenshotRequest screenshot = ReadScreenshotRequest(argc, argv);
    if (!screenshot.file.isEmpty()) {
        ScheduleScreenshot(frmMain, screenshot);
    }

    frmMain.show();
    return app.exec();
}
