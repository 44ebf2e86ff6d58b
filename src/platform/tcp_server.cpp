#include "platform/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/system_error_text.h"

namespace serwer {
namespace {

void CloseDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Used when a start fails half way.
struct DescriptorGuard {
    int& fd;
    bool keep = false;
    ~DescriptorGuard() {
        if (!keep) {
            CloseDescriptor(fd);
        }
    }
};

}  // namespace

struct TcpServer::Session {
    Session(int fd, std::chrono::milliseconds idleLimit, std::string peer)
        : connection(fd, idleLimit, std::move(peer)) {}
    Connection connection;
    pthread_t thread{};
};

namespace {

struct SessionStart {
    TcpServer* server;
    std::shared_ptr<void> session;  // keeps the session alive until the thread has it
};

}  // namespace

TcpServer::TcpServer(TcpServerHandlers handlers, std::chrono::milliseconds idleLimit,
                     std::size_t threadStackSize)
    : handlers_(std::move(handlers)), idleLimit_(idleLimit), threadStackSize_(threadStackSize) {}

TcpServer::~TcpServer() {
    Stop();
}

void TcpServer::Start(int port) {
    std::lock_guard control(controlMutex_);
    if (listening_.load()) {
        return;
    }
    if (port < 0 || port > 65535) {
        throw SerwerError("Nieprawidłowy numer portu: " + std::to_string(port));
    }
    const auto fail = [port](const char* what, int error) {
        return SerwerError(std::string(what) + " " + std::to_string(port) + ": " +
                           SystemErrorText(error));
    };

    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        throw fail("Nie można otworzyć portu", errno);
    }
    DescriptorGuard listenGuard{listenFd_};
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw fail("Nie można otworzyć portu", errno);
    }
    if (::listen(listenFd_, kListenBacklog) != 0) {
        throw fail("Nie można nasłuchiwać na porcie", errno);
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw fail("Nie można uruchomić serwera na porcie", errno);
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    DescriptorGuard readGuard{wakeRead_};
    DescriptorGuard writeGuard{wakeWrite_};

    {
        std::lock_guard lock(listMutex_);
        stopping_ = false;
    }
    try {
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    } catch (const std::system_error& error) {
        throw SerwerError("Nie można uruchomić serwera na porcie " + std::to_string(port) + ": " +
                          error.what());
    }
    listenGuard.keep = readGuard.keep = writeGuard.keep = true;
    port_.store(ntohs(address.sin_port));
    listening_.store(true);
}

void TcpServer::Stop() {
    std::lock_guard control(controlMutex_);
    if (!listening_.load()) {
        return;
    }
    {
        std::lock_guard lock(listMutex_);
        stopping_ = true;
    }
    WakeAcceptThread();
    acceptThread_.join();
    CloseDescriptor(listenFd_);

    // No session is added any more: close every connection, then wait for the threads.
    std::list<std::shared_ptr<Session>> remaining;
    {
        std::lock_guard lock(listMutex_);
        for (const auto& session : open_) {
            session->connection.Interrupt();
        }
        remaining = open_;
        // Threads that ended after the accept thread's last round still need their join.
        remaining.insert(remaining.end(), finished_.begin(), finished_.end());
    }
    for (const auto& session : remaining) {
        pthread_join(session->thread, nullptr);
    }
    {
        std::lock_guard lock(listMutex_);
        open_.clear();
        finished_.clear();
    }
    CloseDescriptor(wakeRead_);
    CloseDescriptor(wakeWrite_);
    port_.store(0);
    listening_.store(false);
}

bool TcpServer::IsListening() const {
    return listening_.load();
}

std::uint16_t TcpServer::Port() const {
    return port_.load();
}

int TcpServer::OpenConnectionCount() const {
    std::lock_guard lock(listMutex_);
    return static_cast<int>(open_.size());
}

void TcpServer::AcceptLoop() {
    for (;;) {
        // Nothing may leave this thread: a failure costs at most the connection at hand.
        try {
            pollfd entries[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            const int ready = ::poll(entries, 2, -1);
            if (ready < 0 && errno != EINTR) {
                // Should never happen; do not spin.
                ::poll(nullptr, 0, 100);
            }
            if (entries[1].revents != 0) {
                char sink[64];
                while (::read(wakeRead_, sink, sizeof sink) > 0) {
                }
            }
            ReapFinished();
            {
                std::lock_guard lock(listMutex_);
                if (stopping_) {
                    return;
                }
            }
            if (entries[0].revents != 0) {
                AcceptOne();
            }
        } catch (...) {
            // Only allocation can fail here; the next round tries again.
        }
    }
}

void TcpServer::AcceptOne() {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors or memory: the pending connection stays queued; wait a little
            // (or until told to stop) instead of spinning.
            pollfd wake{wakeRead_, POLLIN, 0};
            ::poll(&wake, 1, 100);
        }
        return;
    }
    try {
        StartSession(fd, AddressText(peer));
    } catch (...) {
        ::close(fd);
    }
}

void TcpServer::StartSession(int fd, std::string peerAddress) {
    auto session = std::make_shared<Session>(fd, idleLimit_, std::move(peerAddress));
    auto* start = new SessionStart{this, session};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, threadStackSize_);
    int error;
    {
        // Held across the creation, so the thread cannot finish before it is on the list.
        std::lock_guard lock(listMutex_);
        error = pthread_create(&session->thread, &attributes, &TcpServer::SessionThread, start);
        if (error == 0) {
            open_.push_back(session);
        }
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // No thread for it: this one connection is refused; the session's end closes it.
        delete start;
    }
}

void* TcpServer::SessionThread(void* argument) {
    std::unique_ptr<SessionStart> start(static_cast<SessionStart*>(argument));
    auto session = std::static_pointer_cast<Session>(start->session);
    start->server->Serve(*session);
    return nullptr;
}

void TcpServer::Serve(Session& session) {
    Connection& connection = session.connection;
    std::exception_ptr error;
    try {
        if (handlers_.onConnect) {
            handlers_.onConnect(connection);
        }
        while (connection.IsOpen() && handlers_.onExecute) {
            handlers_.onExecute(connection);
        }
    } catch (...) {
        error = std::current_exception();
    }
    connection.Close();
    if (error && handlers_.onError) {
        try {
            handlers_.onError(connection, error);
        } catch (...) {
            // The report of an error failed too; the thread must still end cleanly.
        }
    }
    if (Finish(session) && handlers_.onFinish) {
        try {
            handlers_.onFinish();
        } catch (...) {
            // Only a report; the thread must still end cleanly.
        }
    }
}

bool TcpServer::Finish(Session& session) {
    std::lock_guard lock(listMutex_);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->get() == &session) {
            if (stopping_) {
                return false;  // Stop joins what is on open_
            }
            // The accept thread joins it. The session (and this thread's stack) stays valid
            // until then.
            finished_.splice(finished_.end(), open_, it);
            WakeAcceptThread();
            return true;
        }
    }
    return false;
}

void TcpServer::ReapFinished() {
    std::list<std::shared_ptr<Session>> done;
    {
        std::lock_guard lock(listMutex_);
        done.swap(finished_);
    }
    for (const auto& session : done) {
        pthread_join(session->thread, nullptr);
    }
}

void TcpServer::WakeAcceptThread() const {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

}  // namespace serwer
