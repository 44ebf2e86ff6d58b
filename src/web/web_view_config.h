#pragma once
// What the web view is started with: the settings' WWW keys, the data directory (for the
// history), where Leaflet lies, and the limits that keep a flood of requests away from the
// units' server.
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/clock.h"
#include "register/settings.h"

namespace serwer {

inline constexpr char kLeafletDirectory[] = "/usr/share/javascript/leaflet";

struct WebLimits {
    // Requests served at once; further connections wait in a short queue, then in the kernel's.
    std::size_t threads = 4;
    std::size_t queuedConnections = 16;
    // For each read or write of a connection.
    std::chrono::milliseconds readTimeout{5000};
    std::chrono::milliseconds writeTimeout{10000};
    // A request body (only the login form has one).
    std::size_t bodyBytes = 4096;
    std::chrono::seconds sessionLifetime{std::chrono::hours(12)};
    // /api/pojazdy shared by the browsers that ask within this time (FleetViewCache).
    std::chrono::milliseconds fleetMaxAge{1000};
};

struct WebViewConfig {
    WebViewSettings settings;
    std::string dataDir = ".";
    std::string leafletDirectory = kLeafletDirectory;
    const Clock* clock = &SystemClock::Instance();
    WebLimits limits;
};

// 127.0.0.0/8, ::1 and "localhost": only this machine can connect.
bool IsLoopbackAddress(const std::string& address);

// Throws SerwerError with the Polish reason when the web view must not start as configured: a
// port outside 0..65535 (0: any free port; the settings' 0 turns the view off before this), an
// address other than loopback without a password (the fleet would be open to the network), a
// password entry that is no hash made by `serwer haslo`, or only one of the certificate and the
// key.
void CheckWebViewConfig(const WebViewConfig& config);

}  // namespace serwer
