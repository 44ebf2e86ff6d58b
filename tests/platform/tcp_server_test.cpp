/*
 * Tests TcpServer, which listens on a port and serves each accepted client on its own thread. For
 * each client it calls onConnect once and onExecute again and again. If the handler throws, it
 * calls onError and ends only that client. Stop closes blocked connections and joins their
 * threads, and Start may be called again. The tests also drive a single Connection over a real
 * loopback pair: buffered reads, waiting for bytes, peer close, local close and the idle limit.
 * Clients are LoopbackClient objects, and every wait is bounded by kPatience.
 */
#include "platform/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "loopback_client.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/tcp_connection.h"

namespace serwer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait of these tests ends by this limit at the latest.
constexpr auto kPatience = 5s;

// The condition is polled every 2 ms. Giving up after kPatience turns a condition that never comes
// true into a failed expectation instead of a hung test.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

using Client = test::LoopbackClient;

std::string AllByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// The handler echoes 64 bytes per call. The 256 byte values therefore take four calls, and a fifth
// may already be waiting for more. Start(0) lets the system pick a free port, which Port() then
// reports.
TEST(TcpServer, EchoesEveryByteValueCallingTheHandlerAgainAndAgain) {
    std::atomic<int> connects{0};
    std::atomic<int> calls{0};
    std::string peer;
    TcpServer server({.onConnect =
                          [&](Connection& connection) {
                              peer = connection.PeerAddress();
                              ++connects;
                          },
                      .onExecute =
                          [&](Connection& connection) {
                              ++calls;
                              connection.Write(connection.ReadExact(64));
                          }});
    server.Start(0);
    ASSERT_TRUE(server.IsListening());
    ASSERT_NE(server.Port(), 0);

    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    const std::string bytes = AllByteValues();
    client.Send(bytes);
    EXPECT_EQ(client.Receive(bytes.size()), bytes);
    EXPECT_EQ(connects.load(), 1);
    EXPECT_GE(calls.load(), 4);  // one call per 64 bytes, then one waiting for more
    EXPECT_EQ(peer.rfind("127.0.0.1:", 0), 0u) << peer;
}

// 4 MiB is far more than one send usually moves, so all of it arrives only if Write keeps sending
// until every byte is out.
TEST(TcpServer, LargeWriteArrivesWhole) {
    const std::string big(4 * 1024 * 1024, '\xA5');
    TcpServer server({.onExecute = [&](Connection& connection) {
        connection.ReadByte();
        connection.Write(big);
    }});
    server.Start(0);
    Client client(server.Port());
    client.Send("g");
    EXPECT_EQ(client.Receive(big.size()), big);
}

// The byte 'X' makes the handler throw. onError receives the exception through the exception_ptr,
// and only that client sees its connection close. The other client, the listener and later clients
// go on being served.
TEST(TcpServer, AnErrorInTheHandlerEndsOnlyItsOwnConnection) {
    std::promise<std::string> reported;
    TcpServer server({.onExecute =
                          [](Connection& connection) {
                              const char byte = connection.ReadByte();
                              if (byte == 'X') {
                                  throw SerwerError("nie doczekalismy sie pozycji");
                              }
                              connection.Write(std::string(1, byte));
                          },
                      .onError =
                          [&](Connection&, std::exception_ptr error) {
                              try {
                                  std::rethrow_exception(error);
                              } catch (const std::exception& e) {
                                  reported.set_value(e.what());
                              }
                          }});
    server.Start(0);
    Client failing(server.Port());
    Client healthy(server.Port());
    healthy.Send("a");
    ASSERT_EQ(healthy.Receive(1), "a");

    failing.Send("X");
    EXPECT_TRUE(failing.SeesClose());
    auto message = reported.get_future();
    ASSERT_EQ(message.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(message.get(), "nie doczekalismy sie pozycji");

    healthy.Send("b");
    EXPECT_EQ(healthy.Receive(1), "b");
    EXPECT_TRUE(server.IsListening());
    Client later(server.Port());
    later.Send("c");
    EXPECT_EQ(later.Receive(1), "c");
}

TEST(TcpServer, CountsOpenConnectionsUpAndDown) {
    // Each handler blocks in ReadByte until its client closes. ReadByte then throws, the handler
    // ends, and the count goes down.
    TcpServer server({.onExecute = [](Connection& connection) { connection.ReadByte(); }});
    server.Start(0);
    EXPECT_EQ(server.OpenConnectionCount(), 0);
    Client first(server.Port());
    Client second(server.Port());
    Client third(server.Port());
    EXPECT_TRUE(Eventually([&] { return server.OpenConnectionCount() == 3; }));
    second.Close();
    EXPECT_TRUE(Eventually([&] { return server.OpenConnectionCount() == 2; }));
    first.Close();
    third.Close();
    EXPECT_TRUE(Eventually([&] { return server.OpenConnectionCount() == 0; }));
}

TEST(TcpServer, StopClosesBlockedConnectionsAndJoinsTheirThreads) {
    std::atomic<int> ended{0};
    std::atomic<int> running{0};
    // The three clients block their handlers in three different ways: a 100-byte read that gets
    // one byte, a 10-minute Pause, and a read with nothing sent. The 10-minute argument is passed
    // to the server. Stop must still end all three well within kPatience, with each handler
    // catching ConnectionError and counting itself ended.
    TcpServer server({.onExecute =
                          [&](Connection& connection) {
                              ++running;
                              try {
                                  if (connection.ReadByte() == 'p') {
                                      connection.Pause(10min);  // the closing pause of a handler
                                  } else {
                                      connection.ReadExact(100);
                                  }
                              } catch (const ConnectionError&) {
                              }
                              ++ended;
                          }},
                     std::chrono::minutes(10));
    server.Start(0);
    Client reading(server.Port());
    Client pausing(server.Port());
    Client silent(server.Port());
    reading.Send("r");
    pausing.Send("p");
    ASSERT_TRUE(Eventually([&] { return running.load() == 3; }));

    const auto before = Clock::now();
    server.Stop();
    EXPECT_LT(Clock::now() - before, kPatience);
    EXPECT_EQ(ended.load(), 3);
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(server.OpenConnectionCount(), 0);
    EXPECT_TRUE(reading.SeesClose());
    EXPECT_TRUE(pausing.SeesClose());
    EXPECT_TRUE(silent.SeesClose());
    server.Stop();  // a second stop does nothing

    // Start after Stop serves again, as the operator's Start button does.
    server.Start(0);
    Client again(server.Port());
    again.Send("r");
    EXPECT_TRUE(Eventually([&] { return running.load() == 4; }));
}

TEST(TcpServer, StartFailsWithTheSystemReason) {
    TcpServer holder({.onExecute = [](Connection& connection) { connection.ReadByte(); }});
    holder.Start(0);
    TcpServer second({.onExecute = [](Connection& connection) { connection.ReadByte(); }});
    try {
        // The port is already held by the first server. The error must name the port, and the
        // server must stay closed.
        second.Start(holder.Port());
        FAIL() << "a port in use must not open";
    } catch (const SerwerError& error) {
        EXPECT_NE(std::string(error.what()).find(std::to_string(holder.Port())), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(second.IsListening());
    // Ports outside 0..65535 are refused with SerwerError.
    EXPECT_THROW(second.Start(-1), SerwerError);
    EXPECT_THROW(second.Start(65536), SerwerError);
    EXPECT_FALSE(second.IsListening());
}

TEST(TcpServer, RefusesAConnectionWhoseThreadCannotBeMadeAndGoesOn) {
    std::atomic<int> connects{0};
    // No machine grants a stack this large, so every thread creation fails.
    TcpServer server({.onConnect = [&](Connection&) { ++connects; },
                      .onExecute = [](Connection& connection) { connection.ReadByte(); }},
                     1min, std::size_t{1} << 62);
    server.Start(0);
    Client first(server.Port());
    EXPECT_TRUE(first.SeesClose());
    Client second(server.Port());
    EXPECT_TRUE(second.SeesClose());
    EXPECT_TRUE(server.IsListening());
    EXPECT_EQ(connects.load(), 0);
    EXPECT_EQ(server.OpenConnectionCount(), 0);
}

// A Connection over a real loopback TCP pair, driven from the test's own thread.
class ConnectionTest : public ::testing::Test {
protected:
    // A listener is bound to loopback port 0, and the port the system chose is read back with
    // getsockname. The client connects, and the listen backlog of 1 holds that one connection
    // until accept. The listener is closed once accepted, and the Connection takes the accepted
    // descriptor with the given idle limit.
    void Open(std::chrono::milliseconds idleLimit = 1min) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client_ = std::make_unique<Client>(ntohs(address.sin_port));
        const int fd = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        ASSERT_GE(fd, 0);
        connection_ = std::make_unique<Connection>(fd, idleLimit);
    }
    // Lets bytes that were sent reach the server side's socket.
    static void LetArrive() { std::this_thread::sleep_for(20ms); }

    std::unique_ptr<Client> client_;
    std::unique_ptr<Connection> connection_;
};

TEST_F(ConnectionTest, WaitTakeAndClearTheInputBuffer) {
    Open();
    Connection& connection = *connection_;
    EXPECT_TRUE(connection.InputBufferEmpty());
    // With nothing sent, the wait ends false after 30 ms.
    EXPECT_FALSE(connection.WaitForBytes(30ms));

    std::thread late([&] {
        std::this_thread::sleep_for(30ms);
        client_->Send("abc");
    });
    const auto before = Clock::now();
    EXPECT_TRUE(connection.WaitForBytes(kPatience));  // ends when the bytes come
    EXPECT_LT(Clock::now() - before, kPatience);
    late.join();
    EXPECT_FALSE(connection.InputBufferEmpty());
    EXPECT_EQ(connection.TakeInputBuffer(), "abc");
    EXPECT_TRUE(connection.InputBufferEmpty());

    // Emptying discards what was taken in, never what is still on its way.
    client_->Send("old");
    ASSERT_TRUE(connection.WaitForBytes(kPatience));
    client_->Send("new");
    LetArrive();
    connection.ClearInputBuffer();
    EXPECT_TRUE(connection.InputBufferEmpty());
    EXPECT_EQ(connection.ReadExact(3), "new");
}

TEST_F(ConnectionTest, ReadsServeTheBufferFirstAndSpanSmallPackets) {
    Open();
    Connection& connection = *connection_;
    // The wait buffers all three bytes. ReadExact and ReadByte are served from that buffer, in
    // order.
    client_->Send("ab$");
    ASSERT_TRUE(connection.WaitForBytes(kPatience));
    EXPECT_EQ(connection.ReadExact(2), "ab");
    EXPECT_EQ(connection.ReadByte(), '$');

    // Five bytes, including NUL and 0xFF, are sent one at a time 5 ms apart. ReadExact(5) must
    // gather them across separate packets.
    std::thread trickle([&] {
        for (const char byte : std::string("\x00\x10\x1b\x03\xff", 5)) {
            client_->Send(std::string(1, byte));
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_EQ(connection.ReadExact(5), std::string("\x00\x10\x1b\x03\xff", 5));
    trickle.join();
}

TEST_F(ConnectionTest, PeerCloseEndsReadsOnceTheBufferIsEmpty) {
    Open();
    Connection& connection = *connection_;
    // After the peer closes, IsOpen stays true while buffered bytes remain. It turns false once
    // they are read, and ReadByte then throws ConnectionError.
    EXPECT_TRUE(connection.IsOpen());
    client_->Send("xy");
    client_->Close();
    LetArrive();
    // Bytes that arrived before the close can still be read.
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.ReadExact(2), "xy");
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.WaitForBytes(kPatience));  // returns at once, nothing to wait for
    EXPECT_THROW(connection.ReadByte(), ConnectionError);
}

TEST_F(ConnectionTest, ClosedConnectionRefusesEverything) {
    Open();
    Connection& connection = *connection_;
    client_->Send("z");
    ASSERT_TRUE(connection.WaitForBytes(kPatience));
    // A second Close is allowed. After closing, both reads and writes throw ConnectionError, and
    // the peer sees the socket closed.
    connection.Close();
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_THROW(connection.ReadByte(), ConnectionError);
    EXPECT_THROW(connection.Write("a"), ConnectionError);
    EXPECT_TRUE(client_->SeesClose());
}

TEST_F(ConnectionTest, SilentPeerHitsTheIdleLimit) {
    // With a 100 ms idle limit, a read from a client that sends nothing throws no sooner than 100
    // ms, and the message states the limit as "100 ms".
    Open(100ms);
    const auto before = Clock::now();
    try {
        connection_->ReadExact(1);
        FAIL() << "a silent peer must not hold the read";
    } catch (const ConnectionError& error) {
        EXPECT_NE(std::string(error.what()).find("100 ms"), std::string::npos) << error.what();
    }
    EXPECT_GE(Clock::now() - before, 100ms);
    EXPECT_LT(Clock::now() - before, kPatience);
}

}  // namespace
}  // namespace serwer
