#pragma once
// For the documentation: `serwer --screenshot <file.png> [milliseconds]` shows the window as
// usual, then after the pause (1500 ms by default) reloads the grid, saves a picture of the window
// and ends without the closing question and without writing the settings.
#include <QString>

class QWidget;

namespace serwer {

class TfrmMain;

inline constexpr char kScreenshotOption[] = "--screenshot";

struct ScreenshotRequest {
    QString file;
    int delayMs = 1500;
};

// The request when the first word is the option; nothing (an empty file) otherwise.
ScreenshotRequest ReadScreenshotRequest(int argc, char** argv);

// Exits the application with 0 once the picture is saved, 1 when it cannot be.
void ScheduleScreenshot(TfrmMain& window, const ScreenshotRequest& request);

}  // namespace serwer
