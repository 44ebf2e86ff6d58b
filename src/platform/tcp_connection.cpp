#include "platform/tcp_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#include "platform/system_error_text.h"

namespace serwer {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bytes asked of the socket per receive call.
constexpr std::size_t kReceiveChunk = 4096;
// At most this much is taken in by one wait, so a peer that sends without pause cannot make a
// single call hold an unbounded amount before the caller looks at it.
constexpr std::size_t kMaxDrain = 256 * 1024;

int PollMilliseconds(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// poll() on one descriptor until it reports `events` or the deadline passes; EINTR resumes the
// wait. Returns the revents seen, 0 on time-out.
short WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, PollMilliseconds(deadline));
        if (ready > 0) {
            return entry.revents;
        }
        if (ready == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return POLLERR;
        }
    }
}

}  // namespace

Connection::Connection(int fd, milliseconds idleLimit, std::string peerAddress)
    : fd_(fd), idleLimit_(idleLimit), peerAddress_(std::move(peerAddress)) {}

Connection::~Connection() {
    Close();
}

std::string Connection::ReadExact(std::size_t n) {
    FillTo(n);
    std::string bytes = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return bytes;
}

char Connection::ReadByte() {
    FillTo(1);
    const char byte = buffer_.front();
    buffer_.erase(0, 1);
    return byte;
}

bool Connection::IsOpen() {
    if (closed_ || interrupted_.load()) {
        return false;
    }
    if (!ended_) {
        DrainAvailable();
    }
    return !ended_ || !buffer_.empty();
}

bool Connection::WaitForBytes(milliseconds timeout) {
    if (closed_ || ended_ || interrupted_.load()) {
        return false;
    }
    return TakeIn(timeout) == Arrival::kBytes;
}

std::string Connection::TakeInputBuffer() {
    std::string bytes;
    bytes.swap(buffer_);
    return bytes;
}

void Connection::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (closed_ || interrupted_.load()) {
            ThrowEnded();
        }
        const auto deadline = Clock::now() + idleLimit_;
        const short events = WaitFor(fd_, POLLOUT, deadline);
        if (events == 0) {
            throw ConnectionError("Nie można wysłać danych: druga strona nie odbiera przez " +
                                  std::to_string(idleLimit_.count()) + " ms");
        }
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            throw ConnectionError("Nie można wysłać danych: " + SystemErrorText(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void Connection::Close() {
    std::lock_guard lock(stateMutex_);
    if (fd_ < 0) {
        return;
    }
    // Unread input makes close() answer with a reset instead of an orderly end; what has
    // already arrived is of no use any more. Bounded, so a peer that never stops sending cannot
    // keep the close going: it gets the reset.
    char sink[512];
    for (std::size_t drained = 0;
         drained<kMaxDrain&& ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT)> 0;
         drained += sizeof sink) {
    }
    ::close(fd_);
    fd_ = -1;
    closed_ = true;
    buffer_.clear();
}

void Connection::Pause(milliseconds duration) {
    std::unique_lock lock(stateMutex_);
    wake_.wait_for(lock, duration, [this] { return interrupted_.load(); });
}

void Connection::Interrupt() {
    {
        std::lock_guard lock(stateMutex_);
        interrupted_.store(true);
        if (fd_ >= 0) {
            // Wakes a poll() or recv() of the own thread at once; the descriptor stays valid
            // until that thread closes it.
            ::shutdown(fd_, SHUT_RDWR);
        }
    }
    wake_.notify_all();
}

Connection::Arrival Connection::TakeIn(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const short events = WaitFor(fd_, POLLIN, deadline);
        if (events == 0) {
            return Arrival::kNothing;
        }
        const Arrival arrival = DrainAvailable();
        if (arrival != Arrival::kNothing || Clock::now() >= deadline) {
            return arrival;
        }
        // Readable without bytes (a spurious wake-up): wait on for the rest of the time.
    }
}

Connection::Arrival Connection::DrainAvailable() {
    bool any = false;
    std::size_t taken = 0;
    while (!ended_ && taken < kMaxDrain) {
        // Received through a small stack chunk, so an idle connection's buffer holds no spare
        // capacity (thousands of connections are held at once).
        char chunk[kReceiveChunk];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        const int error = errno;
        if (got > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(got));
            taken += static_cast<std::size_t>(got);
            any = true;
            if (static_cast<std::size_t>(got) < sizeof chunk) {
                break;  // drained; a fast sender cannot keep this loop going
            }
            continue;
        }
        if (got == 0) {
            ended_ = true;
        } else if (error == EINTR) {
            continue;
        } else if (error != EAGAIN && error != EWOULDBLOCK) {
            ended_ = true;
            endError_ = SystemErrorText(error);
        }
        break;
    }
    if (any) {
        return Arrival::kBytes;
    }
    return ended_ ? Arrival::kEnded : Arrival::kNothing;
}

void Connection::FillTo(std::size_t n) {
    while (buffer_.size() < n) {
        if (closed_ || ended_ || interrupted_.load()) {
            ThrowEnded();
        }
        if (TakeIn(idleLimit_) == Arrival::kNothing) {
            throw ConnectionError("Brak danych od drugiej strony przez " +
                                  std::to_string(idleLimit_.count()) + " ms");
        }
    }
}

void Connection::ThrowEnded() const {
    if (closed_ || interrupted_.load()) {
        throw ConnectionError("Połączenie zostało zamknięte");
    }
    if (!endError_.empty()) {
        throw ConnectionError("Połączenie zerwane: " + endError_);
    }
    throw ConnectionError("Druga strona zamknęła połączenie");
}

}  // namespace serwer
