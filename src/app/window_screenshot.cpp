/*
 * Reads the screenshot option from the command line and, after the chosen pause, reloads the main
 * window, saves a PNG of it and ends the application. With a second file it then writes a sample
 * drive into a history store in a temporary directory, opens a history window over it and saves
 * that window too after a fixed pause. ReadScreenshotRequest fills the request that
 * ScheduleScreenshot copies into its timer. Every path ends in QCoreApplication::exit: 0 once each
 * picture is saved, 1 otherwise.
 */
#include "app/window_screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/history_window.h"
#include "app/main_window.h"
#include "history/history_store.h"
#include "history/route_summary.h"

namespace serwer {

namespace {

// Time the history window is given to paint before it is grabbed.
constexpr int kHistoryPaintDelayMs = 500;
constexpr char kSampleRegistration[] = "WX12345";

// A morning's round through Warsaw: from a depot in the west along Aleje Jerozolimskie to the
// centre, north to a delivery stop, east over Trasa Toruńska and the S8, back through Praga to
// the centre, where the grid's WX12345 stands.
struct SampleLeg {
    double latitude;
    double longitude;
    double speedKmh;  // the cruising speed on the way here
    int stopMinutes;  // standing after arrival
};

constexpr SampleLeg kSampleStart = {52.1960, 20.9040, 0, 0};
constexpr SampleLeg kSampleLegs[] = {
    {52.2150, 20.9560, 48, 0},  {52.2290, 21.0030, 36, 0}, {52.2580, 21.0010, 45, 0},
    {52.2950, 20.9900, 52, 18}, {52.3100, 21.0300, 68, 0}, {52.2900, 21.0700, 92, 0},
    {52.2500, 21.0600, 58, 0},  {52.2380, 21.0300, 42, 0}, {52.2297, 21.0122, 28, 0},
};

// One position a minute while driving, one every six minutes while standing; the speed wanders
// around the leg's cruising speed. One position, in a tunnel, has no GPS fix.
std::vector<Position> SampleDrive(DateTime now) {
    std::vector<Position> drive;
    DateTime time = StartOfDay(now) + std::chrono::hours(7) + std::chrono::minutes(35);
    double mileage = 128360;
    const auto add = [&](double latitude, double longitude, double speed, bool engineOn) {
        Position& p = drive.emplace_back();
        p.registration = kSampleRegistration;
        p.unitId = "0011223344556677";
        p.positionTime = time;
        p.unitTime = time - std::chrono::hours(1);
        p.receivedAt = time;
        p.latitude = latitude;
        p.longitude = longitude;
        p.speedKmh = speed;
        p.gpsFix = true;
        p.engineOn = engineOn;
        // Fuel falls by one for every twelve positions already added, starting at 62.
        p.fuel = std::to_string(62 - int(drive.size()) / 12);
        p.mileage = std::int32_t(mileage);
        p.driver = "017";
        p.urz1 = engineOn;
    };
    SampleLeg from = kSampleStart;
    add(from.latitude, from.longitude, 0, true);
    for (const SampleLeg& leg : kSampleLegs) {
        const double km = GreatCircleKm(from.latitude, from.longitude, leg.latitude, leg.longitude);
        // Whole minutes needed at the leg's speed, at least one; 3 km at 36 km/h is 0.6 km a
        // minute, so 5 minutes.
        const int minutes = std::max(1, int(std::ceil(km / (leg.speedKmh / 60))));
        for (int minute = 1; minute <= minutes; ++minute) {
            time += std::chrono::minutes(1);
            mileage += km / minutes;
            const double f = double(minute) / minutes;
            // The last minute before a stop is at speed 0, so the standing positions start from a
            // standing vehicle.
            const bool arrivesToStop = minute == minutes && leg.stopMinutes > 0;
            const double speed =
                arrivesToStop ? 0 : leg.speedKmh * (0.85 + 0.3 * std::sin(minute * 1.7 + km));
            add(from.latitude + (leg.latitude - from.latitude) * f,
                from.longitude + (leg.longitude - from.longitude) * f, std::round(speed * 10) / 10,
                true);
        }
        // One position per six minutes of the stop; an 18-minute stop gives 6, 12 and 18, with the
        // engine off only at 18. Stops under six minutes add none.
        for (int stood = 6; stood <= leg.stopMinutes; stood += 6) {
            time += std::chrono::minutes(6);
            add(leg.latitude, leg.longitude, 0, stood + 6 > leg.stopMinutes);
        }
        from = leg;
    }
    // The position a fifth of the way into the drive is the one without a fix.
    drive[drive.size() / 5].gpsFix = false;
    drive.back().speedKmh = 0;
    return drive;
}

void SaveHistoryScreenshot(TfrmMain& window, const QString& file) {
    // Static, so the prompter handed to the window outlives this call.
    static ConsolePrompter prompter;
    // Shared with the timer's lambda, so the directory and the store in it stay until the picture
    // is taken.
    const auto directory = std::make_shared<QTemporaryDir>();
    const DateTime now = SystemClock::Instance().Now();
    try {
        const std::vector<Position> drive = SampleDrive(now);
        HistoryStore::Open(directory->path().toStdString(), now).store.Append(drive);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "serwer: cannot make the sample history: %s\n", error.what());
        QCoreApplication::exit(1);
        return;
    }
    auto* history = new HistoryWindow(kSampleRegistration, directory->path().toStdString(),
                                      prompter, now, &window);
    history->show();
    // With the history window as context, the lambda runs only while that window exists.
    QTimer::singleShot(kHistoryPaintDelayMs, history, [history, file, directory]() {
        const bool saved = history->grab().save(file, "PNG");
        if (!saved) {
            std::fprintf(stderr, "serwer: cannot write %s\n", file.toLocal8Bit().constData());
        }
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

}  // namespace

ScreenshotRequest ReadScreenshotRequest(int argc, char** argv) {
    ScreenshotRequest request;
    // Both the option and a file name are needed; otherwise the file stays empty.
    if (argc < 3 || std::string_view(argv[1]) != kScreenshotOption) {
        return request;
    }
    request.file = QString::fromLocal8Bit(argv[2]);
    if (argc > 3) {
        bool ok = false;
        const int delay = QString::fromLatin1(argv[3]).toInt(&ok);
        // A delay that is not a number or is negative keeps the 1500 ms default.
        if (ok && delay >= 0) {
            request.delayMs = delay;
        }
    }
    if (argc > 4) {
        request.historyFile = QString::fromLocal8Bit(argv[4]);
    }
    return request;
}

void ScheduleScreenshot(TfrmMain& window, const ScreenshotRequest& request) {
    // The request is copied into the lambda, so the caller's copy need not outlive the timer.
    QTimer::singleShot(request.delayMs, &window, [&window, request]() {
        window.ReloadDisplay();
        const bool saved = window.grab().save(request.file, "PNG");
        if (!saved) {
            std::fprintf(stderr, "serwer: cannot write %s\n",
                         request.file.toLocal8Bit().constData());
            QCoreApplication::exit(1);
            return;
        }
        // Without a history file the application ends here; with one, SaveHistoryScreenshot
        // decides the exit code.
        if (request.historyFile.isEmpty()) {
            QCoreApplication::exit(0);
            return;
        }
        SaveHistoryScreenshot(window, request.historyFile);
    });
}

}  // namespace serwer
