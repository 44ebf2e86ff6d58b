#pragma once
// The least a server can do per unit on loopback: accept, read the 128 bytes, close. One thread,
// one connection after the other. It gives the bound the real server is compared with.
#include <atomic>
#include <cstdint>
#include <thread>

namespace serwer::bench {

class TrivialServer {
public:
    // Listens on a free loopback port with the real server's listen queue length.
    TrivialServer();
    ~TrivialServer();
    TrivialServer(const TrivialServer&) = delete;
    TrivialServer& operator=(const TrivialServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Connections that delivered their 128 bytes.
    long Served() const { return served_.load(); }

private:
    void Loop();

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<long> served_{0};
    std::thread thread_;
};

}  // namespace serwer::bench
