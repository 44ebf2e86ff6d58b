#pragma once
// The operator's window on a real ServerCore in a scratch directory (also the current directory,
// where the logs go), with its "serwer.ini" written by the test and a prompter that answers the
// message boxes from a script.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/prompter.h"
#include "platform/clock.h"
#include "qt_application.h"
#include "register/current_state_file.h"
#include "scratch_dir.h"
#include "scripted_prompter.h"
#include "short_timings.h"
#include "wait_until.h"

namespace serwer::test {

// Runs the event loop until `condition` holds or the time is up.
[[nodiscard]] inline bool WaitFor(const std::function<bool()>& condition,
                                  std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return WaitUntil(condition, limit, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        SleepBriefly();
    });
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() { TestApplication(); }
    ~MainWindowTest() override {
        window_.reset();
        QCoreApplication::processEvents();
    }

    std::filesystem::path SettingsPath() const { return dir_.path() / "serwer.ini"; }
    std::filesystem::path DataPath() const { return dir_.path() / "dane"; }

    // "serwer.ini" with the data directory in the scratch directory, port 0 (any free port), the
    // given further lines of the section and then the web view off (a line of `lines` wins).
    void WriteSettings(const std::string& lines = "", const std::string& port = "0") {
        WriteFileBytes(SettingsPath(), "[Ustawienia]\r\nKatalog=" + DataPath().string() +
                                           "\r\nPort=" + port + "\r\n" + lines + "WWW=0\r\n");
    }

    // Vehicles in "Aktualne.txt", as the server would have saved them.
    void WriteVehicles(const std::vector<VehicleRow>& rows) {
        std::filesystem::create_directories(DataPath());
        WorkingTable table;
        for (const VehicleRow& row : rows) {
            table.Append(row);
        }
        SaveWorkingTable(table, DataPath().string());
    }

    TfrmMain& Open(const std::string& firstWord = "", bool show = true,
                   const Clock* clock = &SystemClock::Instance()) {
        MainWindowSetup setup;
        setup.settingsPath = SettingsPath();
        setup.firstWord = firstWord;
        setup.prompter = &prompter_;
        setup.clock = clock;
        setup.timings = ShortTimings();
        window_.reset();  // one program per data directory
        window_ = std::make_unique<TfrmMain>(setup);
        if (show && !window_->StartupFailed()) {
            window_->show();
        }
        return *window_;
    }

    template <typename T>
    T& Get(const char* name) {
        T* widget = window_->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            throw std::runtime_error(std::string("no control ") + name);
        }
        return *widget;
    }
    std::string Text(const char* label) { return Get<QLabel>(label).text().toStdString(); }
    void Click(const char* button) { Get<QAbstractButton>(button).click(); }

    ScratchDir dir_;
    CurrentDirectory cwd_{dir_.path()};
    ScriptedPrompter prompter_;
    // For tests that set the time; declared before the window, whose threads read it until the
    // window is gone.
    ManualClock clock_{*MakeDateTime(2011, 3, 15, 12, 0, 0)};
    std::unique_ptr<TfrmMain> window_;
};

inline VehicleRow Vehicle(const std::string& nazwa) {
    VehicleRow row;
    row.nazwa = nazwa;
    return row;
}

}  // namespace serwer::test
