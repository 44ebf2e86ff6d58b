/*
 * Serves units on a loopback port with one background thread that accepts a connection, reads up
 * to 128 bytes, closes it, and counts it when all 128 arrived. The constructor binds and listens
 * before it starts the thread. A pipe lets the destructor wake the thread out of poll, so the
 * thread can be joined before the descriptors are closed.
 */
#include "server/trivial_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/tcp_server.h"

namespace serwer::bench {
namespace {

constexpr std::size_t kRecordBytes = 128;

}  // namespace

TrivialServer::TrivialServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 from value-initialisation lets the kernel pick a free port, and getsockname reads it
    // back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, TcpServer::kListenBacklog) != 0) {
        throw std::runtime_error(std::string("trivial server: ") + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The wake pipe: a byte on its write end is the only thing that tells the blocked poll in Loop
    // to stop.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("trivial server: ") + std::strerror(errno));
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    thread_ = std::thread([this] { Loop(); });
}

TrivialServer::~TrivialServer() {
    const char byte = 1;
    // One byte is enough, since Loop returns on any event on the read end.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void TrivialServer::Loop() {
    for (;;) {
        pollfd entries[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // Checked before the listening socket so that a shutdown wins even with connections still
        // waiting; an EINTR leaves both revents at zero and simply polls again.
        if (entries[1].revents != 0) {
            return;
        }
        if (entries[0].revents == 0) {
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A unit that stalls must not stop the others for long.
        const timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[kRecordBytes];
        std::size_t received = 0;
        while (received < kRecordBytes) {
            const ssize_t n = ::recv(fd, buffer + received, kRecordBytes - received, 0);
            if (n <= 0) {
                break;
            }
            received += std::size_t(n);
        }
        ::close(fd);
        // A unit that stopped early, or hit the 5-second receive limit, is closed but not counted.
        if (received == kRecordBytes) {
            served_.fetch_add(1);
        }
    }
}

}  // namespace serwer::bench
