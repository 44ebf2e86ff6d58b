// The login that a password in WWWHaslo asks for, over real HTTP (and HTTPS), and the refusals
// of a configuration that would open the fleet to the network.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/errors.h"
#include "web/password_hash.h"
#include "web_fixture.h"

namespace serwer::test {
namespace {

// Non-ASCII letters check that the form's encoding reaches the hash unchanged.
constexpr char kPassword[] = "Zażółć gęślą jaźń";

// A hash with a small work factor: the test checks the login, not the hash's cost.
WebViewSettings WithPassword() {
    WebViewSettings settings;
    settings.passwordHash = MakePasswordHash(kPassword, 1000);
    return settings;
}

template <typename HttpClient>
httplib::Result LogIn(HttpClient& client, const std::string& password) {
    return client.Post("/logowanie", httplib::Params{{"haslo", password}});
}

using Login = WebFixture;

TEST_F(Login, WithoutASessionThePageSendsToTheLoginAndTheApiSays401) {
    Start(WithPassword());
    auto client = Client();
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    // The page redirects with 303 to the login form, while the API paths answer 401 with a JSON
    // body.
    EXPECT_EQ(page->status, 303);
    EXPECT_EQ(page->get_header_value("Location"), "/logowanie");
    for (const char* path : {"/api/pojazdy", "/api/historia?pojazd=WX", "/api/historia.gpx"}) {
        SCOPED_TRACE(path);
        const auto api = client.Get(path);
        ASSERT_TRUE(api);
        EXPECT_EQ(api->status, 401);
        EXPECT_EQ(api->body, "{\"blad\":\"Wymagane logowanie\"}\n");
    }
    // A cookie of the right shape and length that the server never issued is refused.
    const auto forged = client.Get("/api/pojazdy", {{"Cookie", "sesja=" + std::string(64, 'a')}});
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 401);
    const auto form = client.Get("/logowanie");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_TRUE(Contains(form->body, "<input id=\"haslo\" name=\"haslo\" type=\"password\""));
}

TEST_F(Login, AWrongPasswordIsLoggedAndSlowsTheNextAttemptThenTheRightOneGetsACookie) {
    Start(WithPassword());
    auto client = Client();
    const auto wrong = LogIn(client, "haslo");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_TRUE(Contains(wrong->body, "Nieprawidłowe hasło."));
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));
    // A failed attempt is written to err.txt with the client's address and the count of failures
    // in a row.
    EXPECT_TRUE(Contains(ReadFileBytes(dir_.path() / "err.txt"),
                         "WWW: nieudane logowanie z adresu 127.0.0.1 (1. z rz\xEA"
                         "du)"));

    // Even the right password waits until the address's pause is over.
    const auto tooSoon = LogIn(client, kPassword);
    // Even the right password, sent within the pause after a failure, gets 429 with Retry-After of
    // one second and no cookie.
    ASSERT_TRUE(tooSoon);
    EXPECT_EQ(tooSoon->status, 429);
    EXPECT_EQ(tooSoon->get_header_value("Retry-After"), "1");
    EXPECT_TRUE(Contains(tooSoon->body, "Spróbuj ponownie za 1 s."));
    EXPECT_FALSE(tooSoon->has_header("Set-Cookie"));

    // Sleeping 1.1 s lets the one-second pause run out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto right = LogIn(client, kPassword);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 303);
    EXPECT_EQ(right->get_header_value("Location"), "/");
    const std::string cookie = right->get_header_value("Set-Cookie");
    // Max-Age 43200 is twelve hours; over plain HTTP the cookie is not marked Secure.
    EXPECT_TRUE(Contains(cookie, "; Path=/; Max-Age=43200; HttpOnly; SameSite=Strict")) << cookie;
    EXPECT_FALSE(Contains(cookie, "Secure"));
    const std::string session = cookie.substr(0, cookie.find(';'));
    // The session value is 64 characters after its name.
    EXPECT_EQ(session.size(), std::string("sesja=").size() + 64) << session;

    // Another cookie ahead of the session cookie shows that the header is read cookie by cookie.
    const auto api = client.Get("/api/pojazdy", {{"Cookie", "inne=1; " + session}});
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    EXPECT_TRUE(Contains(api->body, "\"nazwa\":\"WX 2\""));
}

TEST_F(Login, WithoutAPasswordLoopbackNeedsNoLogin) {
    // Without a password the view on loopback needs no login, and the login form redirects to the
    // start page.
    Start();
    auto client = Client();
    const auto api = client.Get("/api/pojazdy");
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    const auto form = client.Get("/logowanie");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 303);
    EXPECT_EQ(form->get_header_value("Location"), "/");
}

TEST_F(Login, AConfigurationThatWouldOpenTheFleetIsRefused) {
    const auto settings = [](std::string address, std::string hash, std::string cert = "",
                             std::string key = "") {
        WebViewSettings www;
        // Port 0 so that no fixed port is taken.
        www.port = 0;
        www.address = std::move(address);
        www.passwordHash = std::move(hash);
        www.certificateFile = std::move(cert);
        www.keyFile = std::move(key);
        return www;
    };
    const struct {
        const char* legend;
        WebViewSettings settings;
        const char* reason;
    } cases[] = {
        {"every address without a password", settings("0.0.0.0", ""),
         "Widok WWW na adresie 0.0.0.0 wymaga hasła (WWWHaslo"},
        {"a LAN address without a password", settings("192.0.2.7", ""), "wymaga hasła"},
        {"a password in the clear", settings("127.0.0.1", "tajne"), "nie jest skrótem"},
        {"a certificate without its key", settings("127.0.0.1", "", "cert.pem"),
         "oba klucze: WWWCert i WWWKlucz"},
        {"no certificate file", settings("127.0.0.1", "", "brak.pem", "brak.key"),
         "Brak pliku brak.pem"},
    };
    // Start must throw a SerwerError whose text names the reason, and the server must not be left
    // running.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        WebViewConfig config;
        config.settings = c.settings;
        WebServer server(config, lock_);
        try {
            server.Start();
            ADD_FAILURE() << "started";
        } catch (const SerwerError& error) {
            EXPECT_TRUE(Contains(error.what(), c.reason)) << error.what();
        }
        EXPECT_FALSE(server.IsRunning());
    }
    EXPECT_TRUE(IsLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(IsLoopbackAddress("::1"));
    // The any-address :: is not loopback, unlike ::1.
    EXPECT_FALSE(IsLoopbackAddress("::"));
}

TEST_F(Login, HttpsServesThePageAndMarksTheCookieSecure) {
    const std::string cert = (dir_.path() / "cert.pem").string();
    const std::string key = (dir_.path() / "key.pem").string();
    // A self-signed certificate valid for one day; the test is skipped where the openssl command
    // is missing or fails.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
        "/CN=127.0.0.1 -keyout " +
        key + " -out " + cert + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "no openssl command to make a certificate";
    }
    WebViewSettings settings = WithPassword();
    settings.certificateFile = cert;
    settings.keyFile = key;
    Start(settings);
    EXPECT_EQ(web_->Url(), "https://127.0.0.1:" + std::to_string(web_->Port()) + "/");

    httplib::SSLClient client("127.0.0.1", web_->Port());
    // The certificate is self-signed, so verification is turned off.
    client.enable_server_certificate_verification(false);
    const auto right = LogIn(client, kPassword);
    ASSERT_TRUE(right) << httplib::to_string(right.error());
    EXPECT_EQ(right->status, 303);
    const std::string cookie = right->get_header_value("Set-Cookie");
    EXPECT_TRUE(Contains(cookie, "; HttpOnly; SameSite=Strict; Secure")) << cookie;
    const auto api = client.Get("/api/pojazdy", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);

    httplib::Client plain("127.0.0.1", web_->Port());
    plain.set_read_timeout(std::chrono::seconds(5));
    const auto refused = plain.Get("/api/pojazdy");
    // Plain HTTP to the HTTPS port must either fail or get an error status; the read timeout
    // bounds the wait.
    EXPECT_TRUE(!refused || refused->status >= 400) << "plain HTTP on the HTTPS port";
}

}  // namespace
}  // namespace serwer::test
