// The login form: shown by GET /logowanie, checked by POST /logowanie. Only when WWWHaslo is set;
// without a password both lead to the page.
#include <chrono>

#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/log_files.h"
#include "web/page.h"
#include "web/password_hash.h"
#include "web/web_routes.h"

namespace serwer {
namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";

void RedirectToPage(httplib::Response& response) {
    // 303 makes the browser follow with a GET of the page, whether it sent a GET or the form's
    // POST.
    response.status = 303;
    response.set_header("Location", "/");
}

void LogFailedLogin(const std::string& address, int failures) {
    try {
        // The text is converted to CP1250 before it goes to the errors log. On the third miss in a
        // row it reads "(3. z rzędu)".
        AppendLog(Utf8ToCp1250("WWW: nieudane logowanie z adresu " + address + " (" +
                               std::to_string(failures) + ". z rzędu)"),
                  log_file::kErrors);
    } catch (const std::exception&) {
        // The refusal stands even when the log cannot be written.
    }
}

// Max-Age is the store's session lifetime, so the cookie ends when the server-side expiry does.
// Secure is added only when serving HTTPS, and HttpOnly keeps the token away from page scripts.
std::string SessionCookieHeader(const WebContext& context, const std::string& token) {
    return std::string(kSessionCookieName) + "=" + token +
           "; Path=/; Max-Age=" + std::to_string(context.sessions.Lifetime().count()) +
           "; HttpOnly; SameSite=Strict" + (context.https ? "; Secure" : "");
}

}  // namespace

void ShowLogin(WebContext& context, const httplib::Request&, httplib::Response& response) {
    if (!context.NeedsLogin()) {
        RedirectToPage(response);
        return;
    }
    response.set_content(LoginPage(""), kHtml);
}

void TryLogin(WebContext& context, const httplib::Request& request, httplib::Response& response) {
    if (!context.NeedsLogin()) {
        RedirectToPage(response);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const std::string& address = request.remote_addr;
    // A throttled address gets 429 before its password is even checked. Tries during the wait
    // therefore cost no hashing and do not count as failures.
    if (const auto wait = context.throttle.WaitFor(address, now)) {
        response.status = 429;
        // Retry-After gives the same rounded-up seconds as the message.
        response.set_header("Retry-After", std::to_string(wait->count()));
        response.set_content(LoginPage("Zbyt wiele nieudanych prób. Spróbuj ponownie za " +
                                       std::to_string(wait->count()) + " s."),
                             kHtml);
        return;
    }
    if (!CheckPassword(request.get_param_value("haslo"), context.config.settings.passwordHash)) {
        // Failed records the miss, which lengthens the next wait, and returns the length of the
        // run for the log line.
        LogFailedLogin(address, context.throttle.Failed(address, now));
        response.status = 401;
        response.set_content(LoginPage("Nieprawidłowe hasło."), kHtml);
        return;
    }
    // Success clears the address's failures. The plain token goes only into the cookie.
    context.throttle.Succeeded(address);
    response.set_header("Set-Cookie", SessionCookieHeader(context, context.sessions.Open(now)));
    RedirectToPage(response);
}

}  // namespace serwer
