#include "app/window_screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string_view>

#include "app/main_window.h"

namespace serwer {

ScreenshotRequest ReadScreenshotRequest(int argc, char** argv) {
    ScreenshotRequest request;
    if (argc < 3 || std::string_view(argv[1]) != kScreenshotOption) {
        return request;
    }
    request.file = QString::fromLocal8Bit(argv[2]);
    if (argc > 3) {
        bool ok = false;
        const int delay = QString::fromLatin1(argv[3]).toInt(&ok);
        if (ok && delay >= 0) {
            request.delayMs = delay;
        }
    }
    return request;
}

void ScheduleScreenshot(TfrmMain& window, const ScreenshotRequest& request) {
    QTimer::singleShot(request.delayMs, &window, [&window, file = request.file]() {
        window.ReloadDisplay();
        const bool saved = window.grab().save(file, "PNG");
        if (!saved) {
            std::fprintf(stderr, "serwer: cannot write %s\n", file.toLocal8Bit().constData());
        }
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

}  // namespace serwer
