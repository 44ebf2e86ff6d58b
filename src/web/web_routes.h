#pragma once
// The route table of the web view: every path it answers, the methods it takes, whether it needs
// a login, and its handler. Used by WebServer only.
#include <httplib.h>

#include <span>
#include <string_view>

#include "register/table_lock.h"
#include "web/fleet_view.h"
#include "web/login_sessions.h"
#include "web/web_view_config.h"

namespace serwer {

// What the handlers share; lives as long as the server.
struct WebContext {
    WebContext(WebViewConfig viewConfig, TableLock& tableLock)
        : config(std::move(viewConfig)),
          lock(tableLock),
          sessions(config.limits.sessionLifetime),
          fleet(tableLock, *config.clock, config.limits.fleetMaxAge) {}

    WebViewConfig config;
    TableLock& lock;
    SessionStore sessions;
    LoginThrottle throttle;
    FleetViewCache fleet;
    bool https = false;

    bool NeedsLogin() const { return !config.settings.passwordHash.empty(); }
};

enum class Access {
    Open,  // anyone: the login page, the page's script and style, Leaflet
    Page,  // a login first: without one, the browser is sent to the login page
    Api,   // a login first: without one, 401
};

using RouteHandler = void (*)(WebContext& context, const httplib::Request& request,
                              httplib::Response& response);

struct WebRoute {
    std::string_view path;
    Access access;
    RouteHandler get;   // GET and HEAD
    RouteHandler post;  // nullptr: POST is not allowed
};

std::span<const WebRoute> WebRoutes();
const WebRoute* FindRoute(std::string_view path);

// The answer of an API error: {"blad": "<message>"}.
void SetJsonError(httplib::Response& response, int status, std::string_view message);

// The session token of the request's "sesja" cookie; empty when there is none.
std::string SessionCookie(const httplib::Request& request);
inline constexpr std::string_view kSessionCookieName = "sesja";
inline constexpr std::string_view kLoginPath = "/logowanie";

// The login form's handlers (login_handler.cpp).
void ShowLogin(WebContext& context, const httplib::Request& request, httplib::Response& response);
void TryLogin(WebContext& context, const httplib::Request& request, httplib::Response& response);

}  // namespace serwer
