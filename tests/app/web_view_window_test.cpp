// The web view beside the window's server: started with the program, shown by the Mapa button,
// and a port that cannot be opened leaves the units' server working.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include "free_port.h"
#include "main_window_fixture.h"

namespace serwer::test {
namespace {

// Takes the URLs that QDesktopServices would give the system's browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Registers the slot by its name "Open" for http URLs, so the method must stay a slot with
    // that exact name. The destructor removes the handler again so that later tests are not
    // affected.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    // Every URL that QDesktopServices was asked to open, in the order received.
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

using WebViewWindow = MainWindowTest;

// The vehicle named "<i>X</i>" checks that the name comes back unaltered inside the JSON of
// /api/pojazdy. FreePort supplies a port for WWW, and err.txt is printed if the view did not
// start.
TEST_F(WebViewWindow, StartsWithTheProgramAndTheMapButtonOpensIt) {
    WriteVehicles({Vehicle("WX1"), Vehicle("<i>X</i>")});
    const std::uint16_t port = FreePort();
    WriteSettings("WWW=" + std::to_string(port) + "\r\n");
    TfrmMain& window = Open();
    ASSERT_NE(window.WebView(), nullptr) << ReadFileBytes(dir_.path() / "err.txt");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(window.WebView()->Url(), url);
    EXPECT_NE(ReadFileBytes(dir_.path() / "log.txt").find("Widok WWW: " + url), std::string::npos);

    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Get("/api/pojazdy");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find("\"nazwa\":\"<i>X</i>\""), std::string::npos);

    UrlCatcher browser;
    ASSERT_TRUE(Get<QPushButton>("ButtonMapa").isEnabled());
    // The Mapa button goes through QDesktopServices, so the catcher receives the view's URL
    // instead of a browser.
    Click("ButtonMapa");
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.front().toString().toStdString(), url);
}

// HeldPort keeps the WWW port occupied. The view then fails, but the server for the units still
// starts listening.
TEST_F(WebViewWindow, APortThatCannotBeOpenedIsLoggedAndTheUnitsServerRuns) {
    const HeldPort busy;
    WriteSettings("WWW=" + std::to_string(busy.Port()) + "\r\n");
    TfrmMain& window = Open("start");
    ASSERT_TRUE(WaitFor([&] { return window.Core().IsListening(); }));
    EXPECT_EQ(window.WebView(), nullptr);
    EXPECT_FALSE(Get<QPushButton>("ButtonMapa").isEnabled());
    const std::string err = ReadFileBytes(dir_.path() / "err.txt");
    // err.txt holds bytes in its own single-byte encoding, so the expected message is spelled with
    // byte escapes.
    EXPECT_NE(err.find("Widok WWW nie dzia\xB3"
                       "a: Nie mo\xBF"
                       "na otworzy\xE6 portu WWW " +
                       std::to_string(busy.Port())),
              std::string::npos)
        << err;
}

TEST_F(WebViewWindow, WwwZeroTurnsTheViewOff) {
    WriteSettings();
    TfrmMain& window = Open();
    EXPECT_EQ(window.WebView(), nullptr);
    EXPECT_FALSE(Get<QPushButton>("ButtonMapa").isEnabled());
    EXPECT_EQ(ReadFileBytes(dir_.path() / "err.txt"), "");
}

}  // namespace
}  // namespace serwer::test

#include "web_view_window_test.moc"
