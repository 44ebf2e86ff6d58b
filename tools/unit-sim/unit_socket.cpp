/*
 * Implements UnitSocket on a non-blocking TCP socket, with every blocking step bounded by a
 * steady-clock deadline. Connect resolves the host and tries each resolved address in turn under
 * one shared deadline, keeping the first one that connects. SendAll and Receive retry the raw
 * calls, and when the kernel would block they poll until the socket is ready or the deadline
 * passes. The only state is fd_, which is -1 whenever no socket is held.
 */
#include "unit-sim/unit_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace serwer::unit_sim {
namespace {

// Truncates to whole milliseconds, then clamps to 0..60000. For example, 250.7 ms left gives 251,
// and a deadline already past gives 0, so poll returns at once.
int MillisecondsUntil(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    // Rounded up so a wait never ends just before the deadline and spins.
    return int(std::clamp<std::int64_t>(left.count() + 1, 0, 60'000));
}

std::string SystemError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Waits until the socket is ready for `events` or the deadline passes; the poll result.
int WaitFor(int fd, short events, SteadyClock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0 && SteadyClock::now() < deadline) {
            continue;  // a wait capped at one minute
        }
        return ready;
    }
}

// Connects one resolved address; the socket (non-blocking) or -1 with `error` set.
int ConnectAddress(const addrinfo& address, SteadyClock::time_point deadline, std::string& error) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) {
        error = SystemError("socket", errno);
        return -1;
    }
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        return fd;
    }
    if (errno != EINPROGRESS) {
        error = SystemError("connect", errno);
        ::close(fd);
        return -1;
    }
    // A non-blocking connect reports completion by becoming writable, whether it succeeded or
    // failed.
    const int ready = WaitFor(fd, POLLOUT, deadline);
    if (ready <= 0) {
        error = ready == 0 ? "connect: timed out" : SystemError("connect", errno);
        ::close(fd);
        return -1;
    }
    // SO_ERROR holds the outcome of the pending connect, and zero means it succeeded.
    int result = 0;
    socklen_t length = sizeof result;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length);
    if (result != 0) {
        error = SystemError("connect", result);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

UnitSocket::~UnitSocket() {
    Close();
}

UnitSocket::UnitSocket(UnitSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Without the self-check, a self-move would close the descriptor and then keep the dead number.
UnitSocket& UnitSocket::operator=(UnitSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string UnitSocket::Connect(const std::string& host, std::uint16_t port,
                                std::chrono::milliseconds timeout) {
    // Any earlier connection is dropped first, so a failed Connect leaves the object closed.
    Close();
    // The deadline is computed once, so all addresses share one timeout. An address that hangs can
    // use up the time left for the ones after it.
    const auto deadline = SteadyClock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        return "cannot resolve " + host + ": " + ::gai_strerror(status);
    }
    // Frees the address list on every return path below.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    // Each failed address overwrites this text, so the caller sees the last address's reason. This
    // initial text survives only if the list is empty.
    std::string error = "no address for " + host;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        fd_ = ConnectAddress(*address, deadline, error);
        if (fd_ >= 0) {
            return {};
        }
    }
    return error;
}

std::string UnitSocket::SendAll(std::string_view bytes, SteadyClock::time_point deadline) {
    if (fd_ < 0) {
        return "send: not connected";
    }
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            // A partial send advances the view, and the loop sends the rest.
            bytes.remove_prefix(std::size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = WaitFor(fd_, POLLOUT, deadline);
            if (ready == 0) {
                return "send: timed out with " + std::to_string(bytes.size()) + " bytes left";
            }
            if (ready < 0) {
                return SystemError("send", errno);
            }
            continue;
        }
        return SystemError("send", errno);
    }
    return {};
}

UnitSocket::Arrival UnitSocket::Receive(std::string& out, SteadyClock::time_point deadline,
                                        std::string& error) {
    if (fd_ < 0) {
        error = "receive: not connected";
        return Arrival::kError;
    }
    for (;;) {
        // Returns after the first chunk of up to 16 KiB, so a caller wanting more must call again.
        char buffer[16384];
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received > 0) {
            out.append(buffer, std::size_t(received));
            return Arrival::kBytes;
        }
        if (received == 0) {
            return Arrival::kClosed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == ECONNRESET) {
            return Arrival::kReset;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = SystemError("receive", errno);
            return Arrival::kError;
        }
        // Polls only after recv would block, and then loops back to read what arrived.
        const int ready = WaitFor(fd_, POLLIN, deadline);
        if (ready == 0) {
            return Arrival::kTimeout;
        }
        if (ready < 0) {
            error = SystemError("poll", errno);
            return Arrival::kError;
        }
    }
}

void UnitSocket::Reset() {
    if (fd_ >= 0) {
        // An on-linger time of zero makes close discard unsent data and send a reset instead of an
        // orderly end.
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    Close();
}

void UnitSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace serwer::unit_sim
