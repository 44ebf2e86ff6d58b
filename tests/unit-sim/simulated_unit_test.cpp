// The simulator against a tiny server written here with plain sockets on loopback: the test plays
// the server's side of the dialogue byte by byte and checks what the unit answers.
#include "unit-sim/simulated_unit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <numeric>
#include <set>
#include <thread>

#include "protocol/byte_fields.h"
#include "protocol/escaping.h"
#include "unit-sim/load_run.h"

namespace serwer::unit_sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait of these tests ends by this limit at the latest.
constexpr auto kPatience = 5s;

// One accepted connection, seen from the server's side.
class Peer {
public:
    // Takes ownership of the descriptor; -1 stands for no connection, which Accept returns when
    // its wait runs out and which Valid reports.
    explicit Peer(int fd) : fd_(fd) {}
    ~Peer() { Close(); }
    // Moving leaves -1 in the source so only the new Peer closes the descriptor; copying is
    // deleted for the same reason.
    Peer(Peer&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Valid() const { return fd_ >= 0; }
    void Send(const std::string& bytes) {
        // MSG_NOSIGNAL makes a send to a connection the unit already closed return an error
        // instead of raising SIGPIPE, which would end the test process; the ASSERT also fails on a
        // short send.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Reads until `done` holds for what arrived, the unit closes, or kPatience passes.
    std::string ReadUntil(const std::function<bool(const std::string&)>& done) {
        std::string received;
        const auto deadline = Clock::now() + kPatience;
        // The condition is tested before any read, so a `done` that holds for the empty string
        // returns at once; the 50 ms poll lets the deadline be rechecked between waits, so a read
        // overruns kPatience by about that much at most.
        while (!done(received) && Clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Both an orderly close (0) and a receive error such as a reset (negative) count as
            // closed by the unit, and the read returns what arrived so far.
            if (n <= 0) {
                closedByUnit_ = true;
                break;
            }
            received.append(buffer, std::size_t(n));
        }
        return received;
    }
    // Everything until the unit closes.
    std::string ReadToClose() {
        // A predicate that never holds makes the read last until the unit closes or kPatience
        // passes; callers tell the two apart with ClosedByUnit.
        return ReadUntil([](const std::string&) { return false; });
    }
    bool ClosedByUnit() const { return closedByUnit_; }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
    bool closedByUnit_ = false;
};

class LoopbackServer {
public:
    LoopbackServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // The zeroed address leaves port 0, so bind takes a free port chosen by the kernel;
        // getsockname then reads which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(fd_, 64), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackServer() { ::close(fd_); }

    std::uint16_t Port() const { return port_; }
    Peer Accept() {
        pollfd entry{fd_, POLLIN, 0};
        // Waits at most kPatience for a connection; on timeout it returns Peer(-1), which callers
        // check with Valid before use.
        if (::poll(&entry, 1, int(std::chrono::milliseconds(kPatience).count())) <= 0) {
            return Peer(-1);
        }
        return Peer(::accept(fd_, nullptr, nullptr));
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// A port on which nothing listens.
std::uint16_t ClosedPort() {
    // The listener lives only inside this function and its destructor closes it on return, so the
    // port had a listener a moment ago and has none now; the refused-connection tests count on
    // that.
    LoopbackServer server;
    return server.Port();
}

bool IsStatusText(const std::string& received) {
    // The wire form is escaped, so it is at least kStatusTextSize bytes long, making the size
    // check a lower bound; reading stops once the last byte so far is the end byte.
    return received.size() >= kStatusTextSize && received.back() == char(kStatusTextEnd);
}

std::function<bool(const std::string&)> UnescapedAtLeast(std::size_t size) {
    // Unescapes the whole buffer on each call, so the target counts unescaped bytes, the sizes the
    // block constants give, even though the wire carries extra escape bytes.
    return [size](const std::string& received) { return UnescapeText(received).size() >= size; };
}

bool ChecksumOk(const std::string& block) {
    // Sums bytes 0 to 259 (marker, page number and 256 data bytes) and compares the low byte of
    // the sum with byte 260; callers pass a whole page block.
    const unsigned sum = std::accumulate(block.begin(), block.begin() + 260, 0u,
                                         [](unsigned s, char c) { return s + std::uint8_t(c); });
    return std::uint8_t(block[260]) == sum % 256;
}

UnitOptions ShortOptions(std::uint16_t port) {
    UnitOptions options;
    options.port = port;
    // Short limits keep the unit's own waits bounded, so Run returns even when a test stops
    // answering.
    options.connectTimeout = 2s;
    options.sessionTimeout = 10s;
    return options;
}

// Holds 0x10, 0x1B and 0x03, each of which is escaped, so the identifier grows on the wire both in
// the status text and in the download request sent back.
const UnitId kEscapedId = {0x01, 0x10, 0x1B, 0x03, 0x00, 0x00, 0x00, 0x07};

TEST(SimulatedUnit, ServesDownloadPageRepeatAndErase) {
    LoopbackServer server;
    UnitOptions options = ShortOptions(server.Port());
    options.status.unitId = kEscapedId;
    // The status goes out in three pieces 20 ms apart, so ReadUntil must gather it across several
    // receives.
    options.statusPieces = 3;
    options.pieceDelay = 20ms;
    options.download.lastPage = 9;
    options.download.damagedPages = {5};
    // Run blocks on the socket dialogue, so it runs on its own thread while this thread plays the
    // server; unit.get() later waits for it and yields the UnitResult.
    auto unit = std::async(std::launch::async, [options] { return SimulatedUnit(options).Run(); });

    Peer peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    const std::string status = peer.ReadUntil(IsStatusText);
    EXPECT_EQ(status, BuildStatusWire(options.status));
    // The identifier is taken from the received record rather than from options, so the request
    // echoes what the unit actually reported.
    const auto taken = TakeStatusRecord(UnescapeText(status));
    ASSERT_TRUE(taken);
    const auto id = taken->record.Field<status_field::kUnitId, 8>();
    const std::string idBytes(id.begin(), id.end());

    // The whole memory up to page 9, then the end block twice.
    const std::string request = "\xAD" + EscapeText(idBytes);
    peer.Send(request);
    // Pages 0 to 9 make ten page blocks; without an endBlocks list the download ends with two end
    // blocks.
    const std::size_t downloadSize = 10 * kPageBlockSize + 2 * kEndBlockSize;
    const std::string download = peer.ReadUntil(UnescapedAtLeast(downloadSize));
    const std::string plain = UnescapeText(download);
    ASSERT_EQ(plain.size(), downloadSize);
    for (int page = 0; page <= 9; ++page) {
        SCOPED_TRACE(page);
        const std::string block = plain.substr(std::size_t(page) * kPageBlockSize, kPageBlockSize);
        // The page number is BCD, and for 0 to 9 the BCD byte equals the number, so char(page) is
        // the expected fourth byte.
        EXPECT_EQ(block.substr(0, 4), std::string("\xAB\xCD\x00", 3) + char(page));
        // Only the page listed in damagedPages carries a wrong checksum.
        EXPECT_EQ(ChecksumOk(block), page != 5);
    }
    EXPECT_EQ(plain.substr(10 * kPageBlockSize),
              std::string("\xDC\xBA\x00\x09\xDC\xBA\x00\x09", 8));

    // Page 5 again, correct this time.
    const std::string repeatRequest("\xAC\x00\x05", 3);
    // The repeat names page 5 in BCD; without keepDamaged the unit sends it with the right
    // checksum.
    peer.Send(repeatRequest);
    const std::string repeat = UnescapeText(peer.ReadUntil(UnescapedAtLeast(kPageBlockSize)));
    ASSERT_EQ(repeat.size(), kPageBlockSize);
    EXPECT_TRUE(ChecksumOk(repeat));
    // Marker, number and data match the block from the download; only byte 260, the checksum,
    // differs.
    EXPECT_EQ(repeat.substr(0, 260), plain.substr(5 * kPageBlockSize, 260));

    // Erase 9: the unit confirms and closes.
    const std::string erase("\xDC\xBA\x00\x09", 4);
    // The erase command has the same four bytes as an end block for page 9.
    peer.Send(erase);
    EXPECT_EQ(peer.ReadToClose(), "KKKKKK");
    EXPECT_TRUE(peer.ClosedByUnit());

    const UnitResult result = unit.get();
    // Streaming result.error makes a failure show why the session ended.
    EXPECT_EQ(result.end, SessionEnd::kUnitClosed) << result.error;
    EXPECT_TRUE(result.Completed());
    // statusWireBytes counts the escaped bytes that went out, which equals what the server
    // received.
    EXPECT_EQ(result.statusWireBytes, status.size());
    ASSERT_EQ(result.downloadRequests.size(), 1u);
    // downloadRequests holds the unescaped identifier, while received keeps the raw, escaped bytes
    // the server sent.
    EXPECT_EQ(result.downloadRequests[0], kEscapedId);
    EXPECT_EQ(result.downloadsSent, 1);
    EXPECT_EQ(result.repeatRequests, std::vector<int>{5});
    EXPECT_EQ(result.eraseNumbers, std::vector<int>{9});
    EXPECT_EQ(result.received, request + repeatRequest + erase);
    EXPECT_EQ(result.unknownBytes, 0u);
}

TEST(SimulatedUnit, DamagedPageCanStayDamagedAndEraseAnswerIsConfigurable) {
    LoopbackServer server;
    UnitOptions options = ShortOptions(server.Port());
    options.download.lastPage = 6;
    options.download.damagedPages = {5};
    // A single end block carrying 6 replaces the default pair.
    options.download.endBlocks = std::vector<int>{6};
    // keepDamaged makes a repeated page keep its wrong checksum; with closeAfterErase false the
    // unit answers the erase with eraseAnswer and stays connected.
    options.keepDamaged = true;
    options.eraseAnswer = "NIE";
    options.closeAfterErase = false;
    auto unit = std::async(std::launch::async, [options] { return SimulatedUnit(options).Run(); });

    Peer peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    peer.ReadUntil(IsStatusText);
    const std::string id(options.status.unitId.begin(), options.status.unitId.end());
    peer.Send("\xAD" + EscapeText(id));
    const std::string plain =
        UnescapeText(peer.ReadUntil(UnescapedAtLeast(7 * kPageBlockSize + kEndBlockSize)));
    EXPECT_EQ(plain.substr(7 * kPageBlockSize), std::string("\xDC\xBA\x00\x06", 4));

    peer.Send(std::string("\xAC\x00\x05", 3));
    const std::string repeat = UnescapeText(peer.ReadUntil(UnescapedAtLeast(kPageBlockSize)));
    ASSERT_EQ(repeat.size(), kPageBlockSize);
    EXPECT_FALSE(ChecksumOk(repeat));

    peer.Send(std::string("\xDC\xBA\x00\x06", 4));
    EXPECT_EQ(peer.ReadUntil([](const std::string& r) { return r.size() >= 3; }), "NIE");
    EXPECT_FALSE(peer.ClosedByUnit());
    peer.Close();  // the unit kept the connection open: the server ends it

    const UnitResult result = unit.get();
    // A close by the server side is reported as kServerClosed, and the session still counts as
    // completed.
    EXPECT_EQ(result.end, SessionEnd::kServerClosed) << result.error;
    EXPECT_TRUE(result.Completed());
    EXPECT_EQ(result.eraseNumbers, std::vector<int>{6});
}

TEST(SimulatedUnit, ClosesAfterTheEndBlocksWhenTold) {
    LoopbackServer server;
    UnitOptions options = ShortOptions(server.Port());
    options.download.lastPage = 0;
    // With closeAfterEndBlocks the unit closes right after the download, so reading to the close
    // gives the block for page 0 and the two end blocks.
    options.closeAfterEndBlocks = true;
    auto unit = std::async(std::launch::async, [options] { return SimulatedUnit(options).Run(); });

    Peer peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    peer.ReadUntil(IsStatusText);
    const std::string id(options.status.unitId.begin(), options.status.unitId.end());
    peer.Send("\xAD" + EscapeText(id));
    EXPECT_EQ(UnescapeText(peer.ReadToClose()).size(), kPageBlockSize + 2 * kEndBlockSize);
    EXPECT_TRUE(peer.ClosedByUnit());
    EXPECT_EQ(unit.get().end, SessionEnd::kUnitClosed);
}

// Bounded waits: a silent server, a server that is not there, neither throws nor hangs.
TEST(SimulatedUnit, EndsByItsDeadlineOrReportsNoConnection) {
    LoopbackServer server;
    UnitOptions options = ShortOptions(server.Port());
    // The peer accepted below is never read or written and stays open until the test ends, so only
    // the 300 ms session limit ends the unit's run.
    options.sessionTimeout = 300ms;
    auto unit = std::async(std::launch::async, [options] { return SimulatedUnit(options).Run(); });
    Peer peer = server.Accept();
    const UnitResult silent = unit.get();
    // statusSent reports that the status went out on the connection, not that the server read it.
    EXPECT_TRUE(silent.statusSent);
    EXPECT_EQ(silent.end, SessionEnd::kTimedOut);
    EXPECT_FALSE(silent.Completed());

    // Runs on this thread: with nothing listening the connect fails, and the result carries a
    // non-empty error.
    const UnitResult refused = SimulatedUnit(ShortOptions(ClosedPort())).Run();
    EXPECT_FALSE(refused.connected);
    EXPECT_EQ(refused.end, SessionEnd::kNotConnected);
    EXPECT_FALSE(refused.error.empty());

    UnitOptions invalid = ShortOptions(server.Port());
    // A negative speed cannot be encoded; Run reports kFailed without having connected, even
    // though the server is still listening.
    invalid.status.speedHundredths = -1;
    const UnitResult failed = SimulatedUnit(invalid).Run();
    EXPECT_EQ(failed.end, SessionEnd::kFailed);
    EXPECT_FALSE(failed.connected);
}

// A server that takes each status text and closes at once, one connection after another.
TEST(LoadRun, EveryUnitSendsADistinctRecordAndSeesTheClose) {
    LoopbackServer server;
    constexpr int kUnits = 12;
    std::set<std::string> registrations;
    std::set<std::string> ids;
    // Takes connections one at a time; each Peer is destroyed at the end of its iteration, which
    // closes the connection, and the unit sees that as the server's close. The thread returns
    // early if an accept waits out kPatience.
    std::thread serving([&] {
        for (int i = 0; i < kUnits; ++i) {
            Peer peer = server.Accept();
            if (!peer.Valid()) {
                return;
            }
            const auto taken = TakeStatusRecord(UnescapeText(peer.ReadUntil(IsStatusText)));
            if (taken) {
                // The sets are written only by this thread and read only after join, so they need
                // no lock.
                registrations.insert(
                    BytesToText(taken->record.Field<status_field::kRegistration, 8>()));
                ids.insert(BytesToHex(taken->record.Field<status_field::kUnitId, 8>(), 1, 16));
            }
        }
    });
    LoadOptions options;
    options.unit = ShortOptions(server.Port());
    options.units = kUnits;
    // Twelve units, four at a time; result.threads reports the four.
    options.concurrent = 4;
    int progressCalls = 0;
    options.onProgress = [&](int, int) { ++progressCalls; };
    const LoadResult result = RunLoad(options);
    // RunLoad returns once every unit has ended; join then waits until the serving thread has
    // finished its last connection.
    serving.join();

    EXPECT_EQ(result.threads, 4);
    EXPECT_EQ(result.connected, kUnits);
    EXPECT_EQ(result.sent, kUnits);
    EXPECT_EQ(result.completed, kUnits);
    EXPECT_EQ(result.serverClosed, kUnits);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(progressCalls, kUnits);
    // Twelve distinct registrations and identifiers show that each unit's record differs;
    // numbering runs from SIM00001 to SIM00012.
    EXPECT_EQ(registrations.size(), std::size_t(kUnits));
    EXPECT_TRUE(registrations.contains("SIM00001"));
    EXPECT_TRUE(registrations.contains("SIM00012"));
    EXPECT_EQ(ids.size(), std::size_t(kUnits));
}

TEST(LoadRun, CountsUnitsThatCannotConnect) {
    LoadOptions options;
    options.unit = ShortOptions(ClosedPort());
    options.units = 3;
    options.concurrent = 2;
    const LoadResult result = RunLoad(options);
    EXPECT_EQ(result.connected, 0);
    // Each unit that cannot connect counts as failed, and errors keeps at least one message.
    EXPECT_EQ(result.failed, 3);
    ASSERT_FALSE(result.errors.empty());
    // A number of six digits is refused; SIM00001 already fills the eight registration bytes with
    // five.
    EXPECT_THROW(LoadRegistration("SIM", 100000), std::invalid_argument);
}

}  // namespace
}  // namespace serwer::unit_sim
