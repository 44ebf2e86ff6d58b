#pragma once
// The read-only web view: the fleet page, its API and Leaflet, served over HTTP (HTTPS with a
// certificate) by cpp-httplib on a few threads of its own. It reads the working table under
// TableLock only to copy the rows and the history through its own read-only connection, so it
// never holds anything a unit waits for while it formats or sends.
//
// Every path has one entry in the route table (web_server.cpp): its methods, whether it needs a
// login, and its handler. A path the table does not know is 404; a known path asked with another
// method is 405 with Allow; a login is needed only when WWWHaslo is set.
#include <cstdint>
#include <memory>
#include <string>

#include "register/table_lock.h"
#include "web/web_view_config.h"

namespace serwer {

class WebServer {
public:
    WebServer(WebViewConfig config, TableLock& lock);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Checks the configuration (CheckWebViewConfig), loads the certificate and starts listening.
    // Throws SerwerError with the Polish reason; the view then does not run.
    void Start();
    // Stops listening and waits for the requests under way.
    void Stop();

    bool IsRunning() const;
    std::uint16_t Port() const;
    // "http://127.0.0.1:8045/": where the page is, for the window's button and the log.
    std::string Url() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace serwer
