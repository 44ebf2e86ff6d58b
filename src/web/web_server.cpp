/*
 * Runs the web view on cpp-httplib. WebServer forwards to Impl, which owns the WebContext, the
 * server object and the thread that listens. Start checks the configuration, makes a plain or TLS
 * server and sets limits and default security headers. It registers one literal pattern per table
 * entry, then binds and listens on its own thread; Stop stops the server and joins that thread.
 * Each request first passes CheckLogin, then its handler; answers of 400 or more pass
 * DescribeError, and exceptions are logged and answered 500.
 */
#include "web/web_server.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/log_files.h"
#include "platform/system_error_text.h"
#include "web/bounded_task_queue.h"
#include "web/security_headers.h"
#include "web/web_routes.h"

namespace serwer {
namespace {

// The table's get handler serves HEAD as well, so both count as reading.
bool IsRead(const std::string& method) {
    return method == "GET" || method == "HEAD";
}

// POST is allowed only where the table has a post handler; any other method is never allowed.
bool Allows(const WebRoute& route, const std::string& method) {
    return IsRead(method) || (method == "POST" && route.post != nullptr);
}

std::string AllowedMethods(const WebRoute& route) {
    return route.post != nullptr ? "GET, HEAD, POST" : "GET, HEAD";
}

bool IsApiPath(const std::string& path) {
    // rfind from position 0 is a prefix test: "/api/pojazdy" matches, "/x/api/" does not.
    return path.rfind("/api/", 0) == 0;
}

// The message of an error answer that no handler wrote.
std::string_view ErrorText(int status) {
    // Any status not listed, 500 included, gets the general message.
    switch (status) {
        case 400:
            return "Błędne żądanie";
        case 401:
            return "Wymagane logowanie";
        case 404:
            return "Nie ma takiej strony";
        case 405:
            return "Niedozwolona metoda: widok WWW służy tylko do odczytu";
        case 413:
            return "Żądanie jest za duże";
        case 414:
            return "Adres jest za długi";
        default:
            return "Błąd serwera WWW";
    }
}

// A regular expression that matches `path` only (httplib routes by regular expressions).
std::string LiteralPattern(std::string_view path) {
    std::string pattern;
    for (const char c : path) {
        // Each regex special character is escaped; "/mapa.js" becomes "/mapa\.js", so the dot
        // matches only a dot.
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

void LogError(const std::string& text) {
    try {
        // The text is converted to CP1250 before it is appended. LogError runs inside the
        // exception handler, so a logging failure is swallowed rather than allowed to escape
        // there.
        AppendLog(Utf8ToCp1250(text), log_file::kErrors);
    } catch (const std::exception&) {
        // Nowhere else to tell; the answer still says that something failed.
    }
}

}  // namespace

class WebServer::Impl {
public:
    // The session store, login throttle and fleet cache inside context_ live as long as Impl.
    Impl(WebViewConfig config, TableLock& lock) : context_(std::move(config), lock) {}

    // Stop joins the listening thread before any member is destroyed, so no handler can still be
    // using context_.
    ~Impl() { Stop(); }

    void Start() {
        // The configuration is checked before any socket or certificate is touched; a throw here
        // leaves server_ null.
        CheckWebViewConfig(context_.config);
        const WebViewSettings& www = context_.config.settings;
        server_ = MakeServer();
        Configure(*server_);
        port_ = Bind(*server_, www.address, www.port);
        // listening_ is set before the thread starts. The thread clears it when listen_after_bind
        // returns, so the wait below also ends if listening fails at once.
        listening_ = true;
        thread_ = std::thread([this] {
            server_->listen_after_bind();
            listening_ = false;
        });
        // stop() only reaches a server that runs; wait until it does, so Stop cannot miss it.
        while (listening_ && !server_->is_running()) {
            // Polls every millisecond until the server reports that it runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Stop() {
        if (server_) {
            // stop must come before join, because listen_after_bind blocks the thread until it is
            // stopped. A second call finds server_ null and does nothing.
            server_->stop();
            thread_.join();
            server_.reset();
        }
    }

    // True from a successful Start until Stop; it does not follow the listening thread itself.
    bool IsRunning() const { return server_ != nullptr; }
    std::uint16_t Port() const { return port_; }

    std::string Url() const {
        std::string address = context_.config.settings.address;
        if (address == "0.0.0.0" || address == "::") {
            address = address == "::" ? "::1" : "127.0.0.1";  // every address: this machine's
        }
        const bool v6 = address.find(':') != std::string::npos;
        return std::string(context_.https ? "https" : "http") + "://" +
               (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port_) + "/";
    }

private:
    // The port listened on; `port` 0 takes any free one.
    std::uint16_t Bind(httplib::Server& server, const std::string& address, int port) {
        // errno is cleared first, so the error reported is the one left by this bind, not an older
        // one.
        errno = 0;
        const int bound = port == 0 ? server.bind_to_any_port(address)
                                    : (server.bind_to_port(address, port) ? port : -1);
        if (bound <= 0) {
            const int error = errno;
            // server_ is reset, so a failed Start leaves IsRunning false and Stop never joins a
            // thread that was never started.
            server_.reset();
            throw SerwerError("Nie można otworzyć portu WWW " + std::to_string(port) +
                              " na adresie " + address +
                              (error != 0 ? " : " + SystemErrorText(error) : std::string()));
        }
        return static_cast<std::uint16_t>(bound);
    }

    std::unique_ptr<httplib::Server> MakeServer() {
        const WebViewSettings& www = context_.config.settings;
        // HTTPS follows from the certificate alone; CheckWebViewConfig has already required the
        // key along with it.
        context_.https = !www.certificateFile.empty();
        if (!context_.https) {
            return std::make_unique<httplib::Server>();
        }
        // Each file is checked first, so the message names the missing file.
        for (const std::string& file : {www.certificateFile, www.keyFile}) {
            if (!std::filesystem::is_regular_file(file)) {
                throw SerwerError("Brak pliku " + file + " (WWWCert, WWWKlucz)");
            }
        }
        auto server =
            std::make_unique<httplib::SSLServer>(www.certificateFile.c_str(), www.keyFile.c_str());
        if (!server->is_valid()) {
            throw SerwerError("Nie można wczytać certyfikatu " + www.certificateFile +
                              " lub klucza " + www.keyFile + " (WWWCert, WWWKlucz)");
        }
        return server;
    }

    void Configure(httplib::Server& server) {
        const WebLimits& limits = context_.config.limits;
        // limits is captured by value; each queue allows `threads` requests at once and
        // `queuedConnections` waiting.
        server.new_task_queue = [limits] {
            return new BoundedTaskQueue(limits.threads, limits.queuedConnections);
        };
        // httplib's default adds SO_REUSEPORT, which would let a second program share the port
        // and take part of the browsers; SO_REUSEADDR alone allows only a quick restart.
        server.set_socket_options([](socket_t socket) {
            const int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server.set_read_timeout(limits.readTimeout);
        server.set_write_timeout(limits.writeTimeout);
        server.set_payload_max_length(limits.bodyBytes);
        // A connection idle between requests holds one of the few threads: short.
        server.set_keep_alive_timeout(1);
        // A connection carries at most 20 requests before it is closed.
        server.set_keep_alive_max_count(20);

        httplib::Headers headers;
        // Default headers go on every answer, error answers included.
        for (const auto& [name, value] : SecurityHeaders(context_.config.settings.tileUrl)) {
            headers.emplace(name, value);
        }
        server.set_default_headers(std::move(headers));

        for (const WebRoute& route : WebRoutes()) {
            const std::string pattern = LiteralPattern(route.path);
            // &route points into the static table, so it stays valid for the server's whole life.
            // Every entry gets a GET pattern.
            server.Get(pattern, [this, &route](const auto& request, auto& response) {
                route.get(context_, request, response);
            });
            if (route.post != nullptr) {
                server.Post(pattern, [this, &route](const auto& request, auto& response) {
                    route.post(context_, request, response);
                });
            }
        }
        // This runs before route matching, for every request.
        server.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                return CheckLogin(request, response);
            });
        server.set_error_handler(httplib::Server::HandlerWithResponse(&DescribeError));
        server.set_exception_handler([](const httplib::Request& request,
                                        httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                LogError("WWW: " + request.path + " : " + e.what());
            } catch (...) {
                LogError("WWW: " + request.path + " : nieznany błąd");
            }
            // The client gets only the general 500 text; the details go to the error log alone.
            SetJsonError(response, 500, ErrorText(500));
        });
    }

    // Before the route: a page or API that needs a login and has none gets the login page or
    // 401. Requests with another method go on to their 405 untouched.
    httplib::Server::HandlerResponse CheckLogin(const httplib::Request& request,
                                                httplib::Response& response) {
        // Passes the request on when the path is unknown, the route is open, no password is set,
        // the method is not a read, or the session cookie is valid. For example, a POST to
        // /api/pojazdy passes here and later becomes 405.
        const WebRoute* route = FindRoute(request.path);
        if (route == nullptr || route->access == Access::Open || !context_.NeedsLogin() ||
            !IsRead(request.method) ||
            context_.sessions.IsValid(SessionCookie(request), std::chrono::steady_clock::now())) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (route->access == Access::Api) {
            SetJsonError(response, 401, ErrorText(401));
        } else {
            // A page without a login is sent to the login page with 303.
            response.status = 303;
            response.set_header("Location", std::string(kLoginPath));
        }
        return httplib::Server::HandlerResponse::Handled;
    }

    // Every answer of 400 or more passes here: a known path asked with another method becomes
    // 405, and an answer without a body gets the Polish message (JSON under /api/).
    static httplib::Server::HandlerResponse DescribeError(const httplib::Request& request,
                                                          httplib::Response& response) {
        if (const WebRoute* route = FindRoute(request.path);
            route != nullptr && response.status == 404 && !Allows(*route, request.method)) {
            response.status = 405;
            response.set_header("Allow", AllowedMethods(*route));
        }
        // A body that a handler already wrote, such as SetJsonError's, is kept.
        if (!response.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (IsApiPath(request.path)) {
            SetJsonError(response, response.status, ErrorText(response.status));
        } else {
            response.set_content(std::string(ErrorText(response.status)) + "\n",
                                 "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    }

    WebContext context_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listening_{false};
    std::uint16_t port_ = 0;
};

// web_server.h includes no httplib header; everything that uses httplib lives in Impl.
WebServer::WebServer(WebViewConfig config, TableLock& lock)
    : impl_(std::make_unique<Impl>(std::move(config), lock)) {}

WebServer::~WebServer() = default;

void WebServer::Start() {
    impl_->Start();
}

void WebServer::Stop() {
    impl_->Stop();
}

bool WebServer::IsRunning() const {
    return impl_->IsRunning();
}

std::uint16_t WebServer::Port() const {
    return impl_->Port();
}

std::string WebServer::Url() const {
    return impl_->Url();
}

}  // namespace serwer
