#pragma once
// For the documentation: `serwer --screenshot <file.png> [milliseconds] [<history.png>]` shows the
// window as usual, then after the pause (1500 ms by default) reloads the grid, saves a picture of
// the window and ends without the closing question and without writing the settings. With a
// second file it also saves a picture of the "Historia" window over a sample drive through
// Warsaw, kept in a temporary directory: the operator's history is never touched.
#include <QString>

class QWidget;

namespace serwer {

class TfrmMain;

inline constexpr char kScreenshotOption[] = "--screenshot";

struct ScreenshotRequest {
    QString file;
    int delayMs = 1500;
    QString historyFile;  // empty: no picture of the history window
};

// The request when the first word is the option; nothing (an empty file) otherwise.
ScreenshotRequest ReadScreenshotRequest(int argc, char** argv);

// Exits the application with 0 once the picture is saved, 1 when it cannot be.
void ScheduleScreenshot(TfrmMain& window, const ScreenshotRequest& request);

}  // namespace serwer
