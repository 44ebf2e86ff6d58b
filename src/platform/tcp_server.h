#pragma once
// The TCP server of the tracking units: listens on every local IPv4 address and gives each
// accepted connection a thread of its own, which runs the connect handler once and then the
// execute handler again and again while it returns normally and the connection stays open.
// An error leaving a handler ends that connection only: the thread closes it and finishes.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/tcp_connection.h"
#include "platform/timings.h"

namespace serwer {

struct TcpServerHandlers {
    // Runs first on the new connection's thread. Optional.
    std::function<void(Connection&)> onConnect = {};
    // The connection's work; called again while it returns normally and the connection is open.
    std::function<void(Connection&)> onExecute = {};
    // Told of the error that ended a connection (after the connection is closed). Optional;
    // nothing is shown or logged without it.
    std::function<void(Connection&, std::exception_ptr)> onError = {};
    // Runs last on the connection's thread, once the connection no longer counts as open.
    // Optional; not called for connections that Stop ends.
    std::function<void()> onFinish = {};
};

class TcpServer {
public:
    // Small, so that ten thousand held connections fit in memory.
    static constexpr std::size_t kDefaultThreadStack = 256 * 1024;
    static constexpr int kListenBacklog = 150;

    explicit TcpServer(TcpServerHandlers handlers,
                       std::chrono::milliseconds idleLimit = Timings::Production().idleLimit,
                       std::size_t threadStackSize = kDefaultThreadStack);
    // Stops the server.
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Starts listening on `port` (0 picks a free one, see Port()). Throws SerwerError with the
    // system's reason when the port is out of range or cannot be opened; the server then stays
    // stopped. A server that already listens keeps listening where it does.
    void Start(int port);
    // Closes every connection, wakes their blocked reads and pauses, stops listening and joins
    // every thread. Does nothing on a stopped server. Not to be called from a connection thread.
    void Stop();

    bool IsListening() const;
    // The port actually bound; 0 while stopped.
    std::uint16_t Port() const;
    // Connections held at this moment; a connection counts until its thread has closed it.
    int OpenConnectionCount() const;

private:
    struct Session;

    void AcceptLoop();
    void AcceptOne();
    void StartSession(int fd, std::string peerAddress);
    void Serve(Session& session);
    // Takes the session off the open list; false when Stop is under way and takes care of it.
    bool Finish(Session& session);
    void ReapFinished();
    void WakeAcceptThread() const;
    static void* SessionThread(void* argument);

    const TcpServerHandlers handlers_;
    const std::chrono::milliseconds idleLimit_;
    const std::size_t threadStackSize_;

    // Start and Stop, one at a time.
    std::mutex controlMutex_;
    int listenFd_ = -1;
    // The accept thread sleeps in poll() on the listener and on this pipe; writing a byte wakes
    // it to stop or to join finished connection threads.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread acceptThread_;
    std::atomic<bool> listening_{false};
    std::atomic<std::uint16_t> port_{0};

    // The server's list lock: guards the lists below and stopping_.
    mutable std::mutex listMutex_;
    bool stopping_ = false;
    std::list<std::shared_ptr<Session>> open_;      // threads serving a connection
    std::list<std::shared_ptr<Session>> finished_;  // threads done, to be joined
};

}  // namespace serwer
