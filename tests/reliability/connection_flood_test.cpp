// A crowd of bad connections at once: 1,000 that send random bytes, 1,000 that send nothing and
// 1,000 that trickle a valid status text in slow pieces, while 100 good units report. Every good
// and every slow record is stored, the silent ones are closed by the idle limit, random bytes
// are at worst rejected texts, and afterwards the server holds nothing and serves as before.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "reliability_fixture.h"
#include "unit-sim/load_run.h"

namespace serwer::test {
namespace {

constexpr int kRandomSenders = 1000;
constexpr int kSilentClients = 1000;
constexpr int kSlowSenders = 1000;
constexpr int kGoodUnits = 100;
constexpr int kSlowPieces = 8;
constexpr auto kSlowPieceDelay = 500ms;
// Far above the pause between slow pieces, so that a crowd thread slowed down (by a sanitizer)
// still keeps its slow senders inside the limit.
constexpr auto kIdleLimit = 3000ms;
constexpr auto kCrowdLimit = 60s;
// Connections of the crowd started but not yet accepted, at most. Far more than the listen
// queue (150) would overflow it: a connection whose handshake the kernel then completes by a
// SYN cookie, and drops, is one the server never sees, and a silent client never finds out.
constexpr int kMaxUnaccepted = 100;

enum class Kind { kRandom, kSilent, kSlow };

// One bad connection, driven by the Crowd below without a thread of its own.
struct Peer {
    Kind kind = Kind::kSilent;
    int fd = -1;
    bool connected = false;
    bool done = false;
    bool closedByServer = false;
    std::string pending;        // bytes still to send
    std::size_t pieceSize = 0;  // sent at most this many at a time (0: all at once)
    std::chrono::steady_clock::time_point nextSend{};
    bool closeAfterSending = false;
};

// All bad connections in one thread: non-blocking sockets and poll().
class Crowd {
public:
    Crowd(std::uint16_t port, std::mt19937& random) {
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> length(1, 600);
        for (int i = 0; i < kRandomSenders; ++i) {
            Peer peer;
            peer.kind = Kind::kRandom;
            for (int n = length(random); n > 0; --n) {
                peer.pending += char(byte(random));
            }
            peer.closeAfterSending = i % 2 == 0;
            peers_.push_back(std::move(peer));
        }
        for (int i = 0; i < kSilentClients; ++i) {
            peers_.push_back(Peer{});
        }
        for (int i = 1; i <= kSlowSenders; ++i) {
            Peer peer;
            peer.kind = Kind::kSlow;
            peer.pending = unit_sim::BuildStatusWire(SlowStatus(i));
            peer.pieceSize = (peer.pending.size() + kSlowPieces - 1) / kSlowPieces;
            peers_.push_back(std::move(peer));
        }
        std::shuffle(peers_.begin(), peers_.end(), random);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address_.sin_port = htons(port);
    }
    ~Crowd() {
        for (Peer& peer : peers_) {
            Finish(peer);
        }
    }

    static unit_sim::StatusFields SlowStatus(int index) {
        unit_sim::StatusFields status;
        status.registration = unit_sim::LoadRegistration("SL", index);
        status.unitId[7] = std::uint8_t(index);
        status.unitId[6] = std::uint8_t(index >> 8);
        return status;
    }

    // Connects every peer, as fast as the server accepts them (`accepted` counts the server's
    // accepted connections), calls `allStarted` once all are on their way, and runs until every
    // connection has ended or `limit` passes.
    void Run(std::chrono::milliseconds limit, const std::function<int()>& accepted,
             const std::function<void()>& allStarted) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::vector<pollfd> entries;
        std::vector<Peer*> polled;
        std::size_t started = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::size_t before = started;
            while (started < peers_.size() && int(started) - accepted() < kMaxUnaccepted) {
                Start(peers_[started++]);
            }
            if (started == peers_.size() && before < started) {
                allStarted();
            }
            entries.clear();
            polled.clear();
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < started; ++i) {
                Peer& peer = peers_[i];
                if (peer.done) {
                    continue;
                }
                short events = POLLIN;
                if (!peer.connected || (!peer.pending.empty() && peer.nextSend <= now)) {
                    events |= POLLOUT;
                }
                entries.push_back({peer.fd, events, 0});
                polled.push_back(&peer);
            }
            if (entries.empty() && started == peers_.size()) {
                return;
            }
            ::poll(entries.data(), entries.size(), entries.empty() ? 1 : 20);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].revents != 0) {
                    Serve(*polled[i], entries[i].revents);
                }
            }
        }
    }

    int Count(Kind kind, bool (*test)(const Peer&)) const {
        int count = 0;
        for (const Peer& peer : peers_) {
            count += peer.kind == kind && test(peer);
        }
        return count;
    }

private:
    void Start(Peer& peer) {
        peer.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (peer.fd < 0 || (::connect(peer.fd, reinterpret_cast<const sockaddr*>(&address_),
                                      sizeof address_) != 0 &&
                            errno != EINPROGRESS)) {
            Finish(peer);
        }
    }

    void Serve(Peer& peer, short revents) {
        if (!peer.connected) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(peer.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                Finish(peer);
                return;
            }
            if ((revents & POLLOUT) == 0) {
                return;
            }
            peer.connected = true;
        }
        if ((revents & POLLOUT) != 0 && !peer.pending.empty() &&
            peer.nextSend <= std::chrono::steady_clock::now()) {
            const std::size_t size = peer.pieceSize == 0
                                         ? peer.pending.size()
                                         : std::min(peer.pieceSize, peer.pending.size());
            const ssize_t sent = ::send(peer.fd, peer.pending.data(), size, MSG_NOSIGNAL);
            if (sent > 0) {
                peer.pending.erase(0, std::size_t(sent));
                peer.nextSend = std::chrono::steady_clock::now() + kSlowPieceDelay;
            }
            if (peer.pending.empty() && peer.closeAfterSending) {
                Finish(peer);
                return;
            }
        }
        if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char sink[4096];
            const ssize_t got = ::recv(peer.fd, sink, sizeof sink, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                peer.closedByServer = true;
                Finish(peer);
            }
        }
    }

    static void Finish(Peer& peer) {
        if (peer.fd >= 0) {
            ::close(peer.fd);
            peer.fd = -1;
        }
        peer.done = true;
    }

    std::vector<Peer> peers_;
    sockaddr_in address_{};
};

TEST(ConnectionFlood, EveryGoodRecordIsStoredAmidBadConnections) {
    constexpr int kConnections = kRandomSenders + kSilentClients + kSlowSenders + kGoodUnits;
    // Both ends of every connection live in this process, and the logs and saves need some.
    if (!RaiseDescriptorLimit(2 * kConnections + 1000)) {
        GTEST_SKIP() << "cannot raise the descriptor limit to " << 2 * kConnections + 1000;
    }
    ServerConfig config;
    config.timings = FaultTimings();
    config.timings.idleLimit = kIdleLimit;
    FaultServer server(std::move(config));
    std::mt19937 random(4500);

    Crowd crowd(server.Core().Port(), random);
    unit_sim::LoadResult good;
    std::thread goodUnits;
    int peak = 0;  // connections the server held at once
    // The good units report once the whole crowd is connecting.
    crowd.Run(
        kCrowdLimit,
        [&] {
            peak = std::max(peak, server.Core().OpenConnectionCount());
            return server.Accepted();
        },
        [&] {
            goodUnits = std::thread([&] {
                unit_sim::LoadOptions load;
                load.unit = server.Unit("");
                load.unit.connectTimeout = 30s;
                load.unit.sessionTimeout = 60s;
                load.units = kGoodUnits;
                load.concurrent = kGoodUnits;
                load.registrationPrefix = "GD";
                good = unit_sim::RunLoad(load);
            });
        });
    ASSERT_TRUE(goodUnits.joinable());
    goodUnits.join();

    EXPECT_EQ(good.completed, kGoodUnits) << (good.errors.empty() ? "" : good.errors.front());
    const auto connected = [](const Peer& peer) { return peer.connected; };
    const auto closedByServer = [](const Peer& peer) { return peer.closedByServer; };
    EXPECT_EQ(crowd.Count(Kind::kRandom, connected), kRandomSenders);
    EXPECT_EQ(crowd.Count(Kind::kSilent, closedByServer), kSilentClients);
    EXPECT_EQ(crowd.Count(Kind::kSlow, closedByServer), kSlowSenders);
    const auto sentWhole = [](const Peer& peer) { return peer.pending.empty(); };
    EXPECT_EQ(crowd.Count(Kind::kSlow, sentWhole), kSlowSenders);
    ASSERT_TRUE(server.Settled());

    // Every good and every slow record is in the table with its values.
    int stored = 0;
    for (int i = 1; i <= kGoodUnits; ++i) {
        const VehicleRow row = server.Row(unit_sim::LoadRegistration("GD", i));
        stored += row.licencja.size() == 16 && row.opis == "2011.03.15-15:05";
    }
    for (int i = 1; i <= kSlowSenders; ++i) {
        const auto status = Crowd::SlowStatus(i);
        const VehicleRow row = server.Row(status.registration);
        stored += row.licencja == unit_sim::FormatUnitId(status.unitId);
    }
    EXPECT_EQ(stored, kGoodUnits + kSlowSenders);
    const std::size_t rows = server.Core().Lock().Take()->Size();
    const int counted = server.Core().PacketCount() - 1;
    EXPECT_GE(counted, kGoodUnits + kSlowSenders);
    std::cout << "at most " << peak
              << " connections at once; random senders: " << counted - kGoodUnits - kSlowSenders
              << " texts of the right length counted, " << long(rows) - (kGoodUnits + kSlowSenders)
              << " rows made of random bytes\n";

    // Afterwards the server serves as before.
    EXPECT_TRUE(server.Send(server.Unit("AFTER")).Completed());
    EXPECT_EQ(server.Row("AFTER").nazwa, "AFTER");
}

}  // namespace
}  // namespace serwer::test
