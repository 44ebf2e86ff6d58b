// The web view over real HTTP: the API and the page, the answers to what it does not serve, and
// the headers every answer carries.
#include "web/web_server.h"

#include <gtest/gtest.h>

#include "history/history_store.h"
#include "platform/errors.h"
#include "web_fixture.h"

namespace serwer::test {
namespace {

using WebServerTest = WebFixture;

// The fixture's hostile registration must come out as escaped JSON text. The damaged row must
// still appear, with no position.
TEST_F(WebServerTest, VehiclesAreGeoJsonWithEveryRowAndHostileTextsEscaped) {
    Start();
    const auto answer = Client().Get("/api/pojazdy");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/geo+json; charset=utf-8");
    const std::string& body = answer->body;
    EXPECT_TRUE(Contains(body, "\"type\":\"FeatureCollection\"")) << body;
    // Quote and backslash escaped; the markup characters are plain text inside a JSON string.
    EXPECT_TRUE(Contains(body, "\"nazwa\":\"<i>X</i>\\\"\\\\\"")) << body;
    // Longitude comes first, as GeoJSON orders it, taken from the fields 21.0122000E and
    // 52.2057500N.
    EXPECT_TRUE(Contains(body, "\"coordinates\":[21.0122000,52.2057500]")) << body;
    // The row whose latitude is "0" gets a null geometry but keeps its properties.
    EXPECT_TRUE(Contains(body, "\"geometry\":null,\"properties\":{\"nazwa\":\"WX 2\"")) << body;
    for (const char* member : {"\"czas\":\"2024.05.06-11:58\"", "\"predkosc\":\"54.20 Km/h\"",
                               "\"licznik\":3", "\"przebieg\":123456", "\"stan\":\"jazda\""}) {
        EXPECT_TRUE(Contains(body, member)) << member;
    }
}

// Changes made under the table lock after Start show in the next answer, so each request reads the
// table as it is then.
TEST_F(WebServerTest, VehiclesShowTheTableAsItIsNow) {
    Start();
    {
        // The guard goes out of scope at the end of the block, before the request, so the server
        // can take the lock.
        TableGuard guard = lock_.Take();
        guard->Find("WX 2")->predkosc = "0.00 Km/h";
        guard->Append(MovingVehicle("WX 3"));
    }
    const auto answer = Client().Get("/api/pojazdy");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(Contains(answer->body, "\"nazwa\":\"WX 3\""));
    EXPECT_TRUE(Contains(answer->body, "\"predkosc\":\"0.00 Km/h\""));
}

// Each case checks the status, the Allow header (empty unless the status is 405) and a Polish
// fragment of the body. API paths answer in JSON and pages answer in text.
TEST_F(WebServerTest, WhatTheViewDoesNotServeIsRefusedInPolish) {
    Start();
    const struct {
        const char* legend;
        const char* method;
        const char* path;
        int status;
        const char* allow;
        const char* message;  // part of the body
    } cases[] = {
        {"POST to the API", "POST", "/api/pojazdy", 405, "GET, HEAD", "{\"blad\":\"Niedozwolona"},
        {"DELETE of the page", "DELETE", "/", 405, "GET, HEAD", "Niedozwolona metoda"},
        {"PUT to the history", "PUT", "/api/historia", 405, "GET, HEAD", "tylko do odczytu"},
        {"OPTIONS of Leaflet", "OPTIONS", "/leaflet/leaflet.js", 405, "GET, HEAD", "Niedozwolona"},
        {"PATCH of the login", "PATCH", "/logowanie", 405, "GET, HEAD, POST", "Niedozwolona"},
        {"unknown page", "GET", "/admin", 404, "", "Nie ma takiej strony"},
        {"unknown API", "GET", "/api/kierowcy", 404, "", "{\"blad\":\"Nie ma takiej strony\"}"},
        {"a path out of Leaflet's folder", "GET", "/leaflet/../../etc/passwd", 404, "", "Nie ma"},
        {"history without a vehicle", "GET", "/api/historia", 400, "",
         "{\"blad\":\"Brak parametru pojazd"},
        {"history with a bad time", "GET", "/api/historia?pojazd=WX&od=2024-05-06%2012:00", 400, "",
         "Błędny czas od"},
        {"history ending before it begins", "GET",
         "/api/historia.gpx?pojazd=WX&od=2024-05-06T12:00&do=2024-05-06T11:00", 400, "",
         "wcześniejszy"},
        {"a parameter twice", "GET", "/api/historia?pojazd=A&pojazd=B", 400, "", "więcej niż raz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // A Request built by hand lets every case, whatever its method, go through the same send
        // call.
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        const auto answer = Client().send(request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->get_header_value("Allow"), c.allow);
        EXPECT_TRUE(Contains(answer->body, c.message)) << answer->body;
    }
}

// The tile host must be allowed in img-src on every answer, error pages included, with its {s}
// subdomain turned into a wildcard and its port kept.
TEST_F(WebServerTest, EveryAnswerCarriesTheSecurityHeaders) {
    WebViewSettings settings;
    settings.tileUrl = "https://{s}.tile.example.org:8443/{z}/{x}/{y}.png";
    Start(settings);
    for (const char* path : {"/", "/api/pojazdy", "/mapa.js", "/nie-ma", "/api/historia"}) {
        SCOPED_TRACE(path);
        const auto answer = Client().Get(path);
        ASSERT_TRUE(answer);
        const std::string policy = answer->get_header_value("Content-Security-Policy");
        EXPECT_TRUE(Contains(policy, "default-src 'none'")) << policy;
        EXPECT_TRUE(Contains(policy, "script-src 'self';")) << policy;
        EXPECT_TRUE(Contains(policy, "style-src 'self';")) << policy;
        EXPECT_TRUE(Contains(policy, "img-src 'self' data: https://*.tile.example.org:8443;"))
            << policy;
        EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(answer->get_header_value("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(answer->get_header_value("X-Frame-Options"), "DENY");
    }
}

TEST_F(WebServerTest, PageHasTheGridColumnsAndNoInlineScript) {
    WebViewSettings settings;
    // The tile URL carries markup, which must reach the page escaped inside an attribute value.
    settings.tileUrl = "https://tiles.example.org/{z}/{x}/{y}.png?\"><script>";
    Start(settings);
    const auto answer = Client().Get("/");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const std::string& page = answer->body;
    EXPECT_TRUE(Contains(page, "<th data-pole=\"nazwa\">Nazwa</th><th data-pole=\"czas\">"));
    EXPECT_TRUE(Contains(page, "<th data-pole=\"przebieg\">Przebieg</th></tr>"));
    // "punkty" must not be one of the table's columns.
    EXPECT_FALSE(Contains(page, "data-pole=\"punkty\""));
    EXPECT_TRUE(Contains(page, "{y}.png?&quot;&gt;&lt;script&gt;\"")) << page;
    // Every script comes from a file of its own.
    for (std::size_t at = page.find("<script"); at != std::string::npos;
         at = page.find("<script", at + 1)) {
        // Each script tag must load a file through src.
        EXPECT_EQ(page.compare(at, 13, "<script src=\""), 0) << page.substr(at, 40);
        // The first '>' after the tag must belong to "></script>", so no code sits between the
        // tags.
        EXPECT_EQ(page.find("></script>", at), page.find('>', at));
    }
    const auto script = Client().Get("/mapa.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_FALSE(Contains(script->body, "innerHTML ="));
}

TEST_F(WebServerTest, LeafletComesFromTheDebianPackage) {
    // Skipped unless the packaged Leaflet files exist under kLeafletDirectory.
    if (!std::filesystem::exists(std::string(kLeafletDirectory) + "/leaflet.js")) {
        GTEST_SKIP() << "libjs-leaflet is not installed";
    }
    Start();
    const auto answer = Client().Get("/leaflet/leaflet.js");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(Contains(answer->body, "Leaflet"));
    const auto icon = Client().Get("/leaflet/images/marker-icon.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
}

// Places a point the given number of minutes after 10:00 on kNow's day. Latitude grows by 0.01 per
// minute, so minute 5 gives 52.05 and each point can be told apart in the output.
Position RoutePoint(const std::string& registration, int minute) {
    Position p;
    p.registration = registration;
    p.positionTime = kNow - std::chrono::hours(2) + std::chrono::minutes(minute);
    p.unitTime = p.positionTime;
    p.receivedAt = *p.positionTime;
    p.latitude = 52.0 + minute / 100.0;
    p.longitude = 21.0;
    p.gpsFix = true;
    return p;
}

TEST_F(WebServerTest, RouteOfTodayAsGeoJsonAndGpx) {
    {
        // The store goes out of scope at the end of the block, before the server starts.
        HistoryStore store = HistoryStore::Open(dir_.path(), kNow).store;
        const std::vector<Position> positions = {RoutePoint(kHostile, 0), RoutePoint(kHostile, 5),
                                                 RoutePoint("WX 2", 1)};
        store.Append(positions);
    }
    Start();
    const std::string query = "?pojazd=" + httplib::detail::encode_query_param(kHostile);
    const auto today = Client().Get("/api/historia" + query);
    ASSERT_TRUE(today);
    EXPECT_EQ(today->status, 200);
    EXPECT_TRUE(Contains(today->body, "\"type\":\"LineString\"")) << today->body;
    // Minute 5 of the hostile vehicle, at latitude 52.05, is on today's route.
    EXPECT_TRUE(Contains(today->body, "[21.0000000,52.0500000]"));
    // The point at latitude 52.01 is WX 2's minute 1, which must not join this vehicle's route.
    EXPECT_FALSE(Contains(today->body, "52.0100000")) << "another vehicle's position";

    // Starting at 10:01 leaves only the point at 10:05, and one point makes no LineString.
    const auto earlier = Client().Get("/api/historia" + query + "&od=2024-05-06T10:01");
    ASSERT_TRUE(earlier);
    EXPECT_FALSE(Contains(earlier->body, "LineString")) << "one point left, no line";

    // Ending at 10:05 still takes in the point at 10:05:00, because the end becomes 10:05:59.
    const auto gpx = Client().Get("/api/historia.gpx" + query + "&do=2024-05-06T10:05");
    ASSERT_TRUE(gpx);
    EXPECT_EQ(gpx->get_header_value("Content-Type"), "application/gpx+xml; charset=utf-8");
    // XML escapes '<', '>' and '"', and the backslash stays as it is.
    EXPECT_TRUE(Contains(gpx->body, "<name>&lt;i&gt;X&lt;/i&gt;&quot;\\</name>")) << gpx->body;
    EXPECT_TRUE(Contains(gpx->body, "lat=\"52.0500000\"")) << "the last minute is included whole";
}

TEST_F(WebServerTest, NoHistoryYetIsAnEmptyRoute) {
    Start();
    const auto answer = Client().Get("/api/historia?pojazd=WX");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // With no history stored yet, the answer is status 200 and an empty FeatureCollection.
    EXPECT_EQ(answer->body, "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
}

TEST_F(WebServerTest, ABusyPortIsReportedAndAnotherServerKeepsIt) {
    Start();
    WebViewConfig config;
    config.settings.port = web_->Port();
    // A second server asks for the port the first one already holds.
    WebServer second(config, lock_);
    try {
        second.Start();
        FAIL() << "a second server opened a busy port";
    } catch (const SerwerError& error) {
        EXPECT_TRUE(
            Contains(error.what(), "Nie można otworzyć portu WWW " + std::to_string(web_->Port())))
            << error.what();
    }
    // After the failed start, the second server is not running, and the first one still answers.
    EXPECT_FALSE(second.IsRunning());
    const auto answer = Client().Get("/api/pojazdy");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

}  // namespace
}  // namespace serwer::test
