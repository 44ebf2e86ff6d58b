/*
 * Opens many loopback client sessions against a server from a pool of threads, each session
 * connecting, sending one record and reading until the server closes. Workers draw session numbers
 * from a shared atomic counter, so the total is fixed whatever the thread count. They tally
 * outcomes under one mutex. The elapsed time covers every session because the workers are joined
 * when their vector leaves scope, before it is read.
 */
#include "support/bare_sessions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace serwer::bench {
namespace {

// Empty on success, otherwise why not.
std::string OneSession(std::uint16_t port, const std::string& record) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::string("socket: ") + std::strerror(errno);
    }
    // A server that stalls must not hold the benchmark.
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string error;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = std::string("connect: ") + std::strerror(errno);
    } else if (::send(fd, record.data(), record.size(), MSG_NOSIGNAL) != ssize_t(record.size())) {
        error = std::string("send: ") + std::strerror(errno);
    } else {
        char sink[256];
        ssize_t n = 0;
        // Everything the server sends is thrown away; the loop ends at the server's close (0) or
        // at an error, the 10-second receive limit included.
        while ((n = ::recv(fd, sink, sizeof sink, 0)) > 0) {
        }
        // A server that closes with part of the record still unread resets the connection, so a
        // reset counts as a normal end.
        if (n < 0 && errno != ECONNRESET) {
            error = std::string("recv: ") + std::strerror(errno);
        }
    }
    ::close(fd);
    return error;
}

}  // namespace

BareSessionResult RunBareSessions(std::uint16_t port, const std::string& record, int sessions,
                                  int concurrent) {
    BareSessionResult result;
    std::mutex mutex;
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < concurrent; ++i) {
            workers.emplace_back([&] {
                // The post-increment hands each value below sessions to exactly one worker:
                // sessions 5 with 2 workers makes 5 sessions, split however the workers happen to
                // run.
                while (next++ < sessions) {
                    const std::string error = OneSession(port, record);
                    std::lock_guard lock(mutex);
                    if (error.empty()) {
                        ++result.completed;
                    } else {
                        ++result.failed;
                        if (result.firstError.empty()) {
                            result.firstError = error;
                        }
                    }
                }
            });
        }
    }
    result.elapsed = std::chrono::steady_clock::now() - start;
    return result;
}

}  // namespace serwer::bench
