/*
 * Holds the web view's handlers and the constant table kRoutes. The table maps each path to its
 * access level and to its GET and POST handlers. WebRoutes hands the table to the server for
 * registration, and FindRoute looks a path up by exact match. Handlers draw on the shared
 * WebContext: the page and static files on its config, /api/pojazdy on the fleet cache, and the
 * route answers on ReadRouteRequest and LoadRoute. SetJsonError and SessionCookie are shared with
 * the server and the login handlers.
 */
#include "web/web_routes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "history/markup_escaping.h"
#include "history/route_export.h"
#include "web/embedded_files.h"
#include "web/fleet_view.h"
#include "web/page.h"
#include "web/route_view.h"

namespace serwer {
namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kGeoJson[] = "application/geo+json; charset=utf-8";

void Page(WebContext& context, const httplib::Request&, httplib::Response& response) {
    // The page is built anew at each request from the tile URL in the settings.
    response.set_content(FleetPage(context.config.settings.tileUrl), kHtml);
}

// Name and Type are template arguments, so each instance is a plain function that fits
// RouteHandler and can sit in the constant table.
template <const char* Name, const char* Type>
void Embedded(WebContext&, const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(FindEmbeddedFile(Name).value()), Type);
}

// Leaflet as Debian installs it, read at each request: only the files named in the table, so no
// path from a request ever reaches the file system.
template <const char* Name, const char* Type>
void Leaflet(WebContext& context, const httplib::Request&, httplib::Response& response) {
    // Name may hold a subdirectory ("images/layers.png"), which is joined under leafletDirectory.
    std::ifstream in(std::filesystem::path(context.config.leafletDirectory) / Name,
                     std::ios::binary);
    if (!in) {
        SetJsonError(response, 404, "Brak biblioteki Leaflet (pakiet libjs-leaflet)");
        return;
    }
    // The whole file is read into memory; binary mode keeps the PNG bytes unchanged.
    response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), Type);
}

void Vehicles(WebContext& context, const httplib::Request&, httplib::Response& response) {
    // Sent straight from the shared answer, without a copy of its megabytes per browser.
    std::shared_ptr<const std::string> json = context.fleet.Json();
    // The size is read before json is moved into the lambda, because after the move json is empty.
    const std::size_t size = json->size();
    response.set_content_provider(
        size, kGeoJson,
        [json = std::move(json)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // The lambda owns a shared_ptr, so the text stays alive until sending ends, even if
            // the cache makes a new answer meanwhile.
            return sink.write(json->data() + offset, length);
        });
}

// The route as `format` makes it, or 400 with the reason.
template <std::string (*Format)(std::string_view, const std::vector<Position>&)>
void Route(WebContext& context, const httplib::Request& request, httplib::Response& response,
           const char* contentType) {
    // "Today" comes from the configured clock, not from the system time directly.
    const auto read = ReadRouteRequest(request.params, context.config.clock->Now());
    if (const auto* problem = std::get_if<std::string>(&read)) {
        SetJsonError(response, 400, *problem);
        return;
    }
    const auto& route = std::get<RouteRequest>(read);
    // If LoadRoute throws for an unreadable history, the server's exception handler answers 500.
    response.set_content(Format(route.registration, LoadRoute(context.config.dataDir, route)),
                         contentType);
}

void RouteGeoJson(WebContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    Route<RouteToGeoJson>(context, request, response, kGeoJson);
}

void RouteGpx(WebContext& context, const httplib::Request& request, httplib::Response& response) {
    Route<RouteToGpx>(context, request, response, "application/gpx+xml; charset=utf-8");
    // The download name is set only on success, so a 400 reason stays a plain JSON answer.
    if (response.status < 400) {
        response.set_header("Content-Disposition", "attachment; filename=\"trasa.gpx\"");
    }
}

// These names are namespace-scope arrays so that they can serve as template arguments of Embedded
// and Leaflet.
constexpr char kIndexJs[] = "mapa.js";
constexpr char kIndexCss[] = "mapa.css";
constexpr char kLeafletJs[] = "leaflet.js";
constexpr char kLeafletCss[] = "leaflet.css";
constexpr char kMarkerIcon[] = "images/marker-icon.png";
constexpr char kMarkerIcon2x[] = "images/marker-icon-2x.png";
constexpr char kMarkerShadow[] = "images/marker-shadow.png";
constexpr char kLayers[] = "images/layers.png";
constexpr char kLayers2x[] = "images/layers-2x.png";
constexpr char kJs[] = "text/javascript; charset=utf-8";
constexpr char kCss[] = "text/css; charset=utf-8";
constexpr char kPng[] = "image/png";

// All paths are distinct, so FindRoute's first-match search finds the same entry whatever the
// order; only the login path takes POST.
constexpr WebRoute kRoutes[] = {
    {"/", Access::Page, &Page, nullptr},
    {"/mapa.js", Access::Open, &Embedded<kIndexJs, kJs>, nullptr},
    {"/mapa.css", Access::Open, &Embedded<kIndexCss, kCss>, nullptr},
    {kLoginPath, Access::Open, &ShowLogin, &TryLogin},
    {"/api/pojazdy", Access::Api, &Vehicles, nullptr},
    {"/api/historia", Access::Api, &RouteGeoJson, nullptr},
    {"/api/historia.gpx", Access::Api, &RouteGpx, nullptr},
    {"/leaflet/leaflet.js", Access::Open, &Leaflet<kLeafletJs, kJs>, nullptr},
    {"/leaflet/leaflet.css", Access::Open, &Leaflet<kLeafletCss, kCss>, nullptr},
    {"/leaflet/images/marker-icon.png", Access::Open, &Leaflet<kMarkerIcon, kPng>, nullptr},
    {"/leaflet/images/marker-icon-2x.png", Access::Open, &Leaflet<kMarkerIcon2x, kPng>, nullptr},
    {"/leaflet/images/marker-shadow.png", Access::Open, &Leaflet<kMarkerShadow, kPng>, nullptr},
    {"/leaflet/images/layers.png", Access::Open, &Leaflet<kLayers, kPng>, nullptr},
    {"/leaflet/images/layers-2x.png", Access::Open, &Leaflet<kLayers2x, kPng>, nullptr},
};

}  // namespace

std::span<const WebRoute> WebRoutes() {
    return kRoutes;
}

// Matching is exact: "/api/historia/" or "/API/pojazdy" is not found.
const WebRoute* FindRoute(std::string_view path) {
    for (const WebRoute& route : kRoutes) {
        if (route.path == path) {
            return &route;
        }
    }
    return nullptr;
}

void SetJsonError(httplib::Response& response, int status, std::string_view message) {
    response.status = status;
    // The message goes through JsonString, so it becomes a JSON string value inside the braces.
    response.set_content("{\"blad\":" + JsonString(message) + "}\n",
                         "application/json; charset=utf-8");
}

// The Cookie header is split at ';', and leading spaces are skipped; the first cookie named
// exactly "sesja" wins. For example, "a=1; sesja=abc" gives "abc", while "xsesja=abc" matches
// nothing.
std::string SessionCookie(const httplib::Request& request) {
    const std::string cookies = request.get_header_value("Cookie");
    const std::string wanted = std::string(kSessionCookieName) + "=";
    std::size_t start = 0;
    while (start < cookies.size()) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string::npos) {
            end = cookies.size();
        }
        std::size_t first = start;
        while (first < end && cookies[first] == ' ') {
            ++first;
        }
        if (cookies.compare(first, wanted.size(), wanted) == 0) {
            return cookies.substr(first + wanted.size(), end - first - wanted.size());
        }
        // After the last part, end is cookies.size(), so start passes the size and the loop ends.
        start = end + 1;
    }
    return {};
}

}  // namespace serwer
