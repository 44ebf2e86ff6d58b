// A unit that resets its connection at a chosen point of the dialogue, seen from a server side
// played here with plain sockets: up to that point it answers as usual, then the server's next
// receive fails with ECONNRESET.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

#include "protocol/escaping.h"
#include "unit-sim/simulated_unit.h"

namespace serwer::unit_sim {
namespace {

using namespace std::chrono_literals;

class Listener {
public:
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    std::uint16_t Port() const { return port_; }
    int Accept() const {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, 5000) == 1 ? ::accept(fd_, nullptr, nullptr) : -1;
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

struct Reception {
    std::string bytes;
    int error = 0;  // errno of the failed receive; 0 for an orderly close or the time limit
};

// Receives until `enough` bytes have come (then returns with error 0 and the socket open), the
// peer closes or resets, or 5 s pass.
Reception Receive(int fd, std::size_t enough = SIZE_MAX) {
    Reception got;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (got.bytes.size() < enough && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            got.error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        got.bytes.append(buffer, std::size_t(n));
    }
    return got;
}

TEST(UnitReset, ResetsWhereTold) {
    constexpr int kLastPage = 9;
    DownloadOptions download;
    download.lastPage = kLastPage;
    const std::size_t downloadWire =
        BuildDownload(UnitMemory::FromSeed(1, kLastPage), download).size();
    const struct {
        ResetPoint point;
        std::string command;  // sent after the whole download; empty for none
        const char* event;
    } cases[] = {
        {ResetPoint::kInDownload, "", "reset the connection half way through the download"},
        {ResetPoint::kOnPageRepeat, std::string("\xAC\x00\x05", 3),
         "reset the connection on the page repeat"},
        {ResetPoint::kOnErase, std::string("\xDC\xBA\x00\x09", 4),
         "reset the connection on the erase command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        Listener listener;
        UnitOptions options;
        options.port = listener.Port();
        options.sessionTimeout = 10s;
        options.download.lastPage = kLastPage;
        options.resetAt = c.point;
        auto unit =
            std::async(std::launch::async, [options] { return SimulatedUnit(options).Run(); });

        const int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        const std::string status = BuildStatusWire(options.status);
        EXPECT_EQ(Receive(fd, status.size()).bytes, status);
        const std::string id(options.status.unitId.begin(), options.status.unitId.end());
        const std::string request = "\xAD" + EscapeText(id);
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  ssize_t(request.size()));

        Reception got;
        if (c.point == ResetPoint::kInDownload) {
            got = Receive(fd);
            EXPECT_LT(got.bytes.size(), downloadWire);
        } else {
            EXPECT_EQ(Receive(fd, downloadWire).bytes.size(), downloadWire);
            ASSERT_EQ(::send(fd, c.command.data(), c.command.size(), MSG_NOSIGNAL),
                      ssize_t(c.command.size()));
            got = Receive(fd);
            EXPECT_EQ(got.bytes, "");  // no page, no "KKKKKK"
        }
        EXPECT_EQ(got.error, ECONNRESET);
        ::close(fd);

        const UnitResult result = unit.get();
        EXPECT_EQ(result.end, SessionEnd::kUnitClosed) << result.error;
        ASSERT_FALSE(result.events.empty());
        EXPECT_NE(result.events.back().text.find(c.event), std::string::npos)
            << result.events.back().text;
    }
}

}  // namespace
}  // namespace serwer::unit_sim
