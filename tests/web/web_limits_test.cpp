// Oversized, malformed and slow requests are refused by the web view while the units' server,
// in the same process, goes on storing status records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../connection/server_fixture.h"
#include "loopback_client.h"
#include "web/web_server.h"

namespace serwer::test {
namespace {

class WebLimitsTest : public ServerFixture {
protected:
    void StartBoth() {
        StartServer();
        WebViewConfig config;
        config.settings.port = 0;
        config.dataDir = dir_.path().string();
        config.limits.threads = 2;
        config.limits.queuedConnections = 2;
        config.limits.readTimeout = std::chrono::milliseconds(300);
        web_ = std::make_unique<WebServer>(std::move(config), core_->Lock());
        web_->Start();
    }

    // What the web view answers to `bytes` sent on a connection of their own.
    std::string Answer(const std::string& bytes) {
        LoopbackClient client(web_->Port());
        EXPECT_TRUE(client.Connected());
        client.Send(bytes);
        return client.ReceiveUntilClose();
    }

    std::unique_ptr<WebServer> web_;
};

TEST_F(WebLimitsTest, OversizedAndMalformedRequestsAreRefused) {
    StartBoth();
    const struct {
        const char* legend;
        std::string request;
        const char* status;
    } cases[] = {
        {"a body larger than the limit",
         "POST /logowanie HTTP/1.1\r\nHost: x\r\n"
         "Content-Length: 100000\r\nConnection: close\r\n\r\n" +
             std::string(100000, 'a'),
         "HTTP/1.1 413 "},
        {"a header line of 20 KB",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n",
         "HTTP/1.1 400 "},
        {"a request line of 20 KB", "GET /" + std::string(20000, 'c') + " HTTP/1.1\r\n\r\n",
         "HTTP/1.1 414 "},
        {"no HTTP at all", "\x16\x03\x01 hello\r\n\r\n", "HTTP/1.1 400 "},
        {"an unknown method", "BREW /api/pojazdy HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const std::string answer = Answer(c.request);
        EXPECT_EQ(answer.substr(0, 13), c.status) << answer.substr(0, 200);
        EXPECT_TRUE(answer.find("X-Content-Type-Options: nosniff") != std::string::npos);
    }
}

TEST_F(WebLimitsTest, SlowAndFloodingClientsLeaveTheUnitsServerAlone) {
    StartBoth();
    // More connections than the view has threads and queue (the rest wait in the kernel), each
    // sending half a request.
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(web_->Port()));
        if (slow.back()->Connected()) {
            slow.back()->Send("GET /api/pojazdy HTTP/1.1\r\nHost: x\r\n");
        }
    }
    auto unit = Unit("WX 7");
    unit.status.speedHundredths = 4200;
    const auto result = Send(unit);
    EXPECT_EQ(result.end, unit_sim::SessionEnd::kServerClosed) << result.error;
    EXPECT_EQ(Row("WX 7").predkosc, "42.00 Km/h");

    // The slow ones time out one by one, and the view serves again.
    slow.clear();
    LoopbackClient client(web_->Port());
    client.Send("GET /api/pojazdy HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string answer = client.ReceiveUntilClose();
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 200 ");
    EXPECT_TRUE(answer.find("\"nazwa\":\"WX 7\"") != std::string::npos);
}

}  // namespace
}  // namespace serwer::test
