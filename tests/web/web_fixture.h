#pragma once
// A real WebServer on a free loopback port, over a working table that holds a hostile
// registration, in a scratch directory that is also the current directory (where err.txt goes).
// Requests go through httplib's own client.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "register/table_lock.h"
#include "scratch_dir.h"
#include "web/web_server.h"

namespace serwer::test {

inline constexpr char kHostile[] = "<i>X</i>\"\\";
inline const DateTime kNow = *MakeDateTime(2024, 5, 6, 12, 0, 0);

inline VehicleRow MovingVehicle(const std::string& nazwa) {
    VehicleRow row;
    row.nazwa = nazwa;
    row.opis = "2024.05.06-11:58";
    row.predkosc = "54.20 Km/h";
    row.gps = "OK";
    row.szerokosc = "52.2057500N";
    row.dlugosc = "21.0122000E";
    row.licznikOdczytow = 3;
    row.przebieg = 123456;
    return row;
}

class WebFixture : public ::testing::Test {
protected:
    WebFixture() {
        TableGuard guard = lock_.Take();
        guard->Append(MovingVehicle(kHostile));
        VehicleRow lost = MovingVehicle("WX 2");
        lost.szerokosc = "0";  // a damaged field: no position
        guard->Append(lost);
    }

    // Starts the view with `settings` (port 0: a free one); the test's clock shows kNow.
    void Start(WebViewSettings settings = {}, WebLimits limits = {}) {
        settings.port = 0;
        WebViewConfig config;
        config.settings = std::move(settings);
        config.dataDir = dir_.path().string();
        config.clock = &clock_;
        config.limits = limits;
        web_ = std::make_unique<WebServer>(std::move(config), lock_);
        web_->Start();
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", web_->Port());
        client.set_read_timeout(std::chrono::seconds(10));
        return client;
    }

    ScratchDir dir_;
    CurrentDirectory cwd_{dir_.path()};
    ManualClock clock_{kNow};
    TableLock lock_;
    std::unique_ptr<WebServer> web_;
};

inline bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

}  // namespace serwer::test
