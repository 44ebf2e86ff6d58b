#pragma once
// bench_server in a child process, driven by lines on its standard input. The server gets a
// process of its own so that its memory, threads and CPU time are measured apart from those of
// the simulated units. It starts with the open-file soft limit of a plain shell (1,024), as an
// operator's server does; only the server itself may raise it.
//
// The child answers every command with one line "OK key=value ..."; it announces itself with
// "READY port=<n> dir=<data directory>".
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace serwer::bench {

using Figures = std::map<std::string, double>;

class ServerProcess {
public:
    // Starts bench_server with `arguments` and waits for its READY line; std::runtime_error when
    // it does not come.
    explicit ServerProcess(const std::vector<std::string>& arguments);
    // Quits the server if it still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t Port() const { return port_; }
    const std::string& DataDir() const { return dataDir_; }
    pid_t Pid() const { return pid_; }

    // Sends one command line and returns the figures of its answer.
    Figures Command(const std::string& line);
    // CPU time, memory, threads, connections and packets; never waits for the table lock.
    Figures Stats() { return Command("stats"); }
    // Waits until the server holds no connection; false when `limit` passes first.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    // Stops the server and returns its last figures, the table's row count included.
    Figures Quit();

private:
    pid_t pid_ = -1;
    std::FILE* toServer_ = nullptr;
    std::FILE* fromServer_ = nullptr;
    std::uint16_t port_ = 0;
    std::string dataDir_;
};

// The path of the bench_server program, known at build time.
std::string BenchServerPath();

}  // namespace serwer::bench
