/*
 * Runs bench_server as a child process whose standard input and output are pipes, and speaks its
 * line protocol. The constructor waits for the READY line and keeps its port and directory.
 * Command sends one line and turns the OK answer's key=value words into numbers. Quit sends quit,
 * closes the input and reaps the child, and the destructor quits a child that is still running and
 * reaps it in any case.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace serwer::bench {
namespace {

// The soft open-file limit a login shell gives its programs.
constexpr rlim_t kShellOpenFiles = 1024;

std::string ReadLine(std::FILE* in) {
    std::string line;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        line += char(c);
    }
    // A last line without a newline is still returned; only end of input before any character
    // throws.
    if (c == EOF && line.empty()) {
        throw std::runtime_error("bench_server ended unexpectedly");
    }
    return line;
}

// "WORD key=value key=value": the words after the first, split at "=".
std::map<std::string, std::string> Pairs(const std::string& line) {
    std::map<std::string, std::string> pairs;
    std::istringstream words(line);
    std::string word;
    words >> word;
    // The first word (READY, OK) is skipped, words without "=" are dropped, and a repeated key
    // keeps its last value: "OK open=3 rows=10" gives open → 3, rows → 10.
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals != std::string::npos) {
            pairs[word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    return pairs;
}

}  // namespace

std::string BenchServerPath() {
    return SERWER_BENCH_SERVER;
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments) {
    // A server that has ended must show as an error on the next command, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const std::string path = BenchServerPath();
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // The server gets the signal dispositions and the open-file soft limit of a program
        // started from a plain shell, whatever this process raised its own limit to.
        ::signal(SIGPIPE, SIG_DFL);
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
            files.rlim_cur = std::min<rlim_t>(kShellOpenFiles, files.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // With the child's ends closed above, reading fromServer_ reaches end of input once the child
    // exits, for example with 127 after a failed execv, and ReadLine then throws.
    toServer_ = ::fdopen(toChild[1], "w");
    fromServer_ = ::fdopen(fromChild[0], "r");

    const std::string ready = ReadLine(fromServer_);
    if (ready.rfind("READY", 0) != 0) {
        throw std::runtime_error("bench_server did not start: " + ready);
    }
    const auto pairs = Pairs(ready);
    // at throws std::out_of_range when the READY line lacks port or dir.
    port_ = std::uint16_t(std::stoi(pairs.at("port")));
    dataDir_ = pairs.at("dir");
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        // Quit throws when the child has already ended; a successful Quit sets pid_ to -1 and
        // toServer_ to null, so nothing below is done twice.
        try {
            Quit();
        } catch (...) {
            // Already gone; only reap it.
        }
    }
    if (toServer_ != nullptr) {
        std::fclose(toServer_);
    }
    if (fromServer_ != nullptr) {
        std::fclose(fromServer_);
    }
    if (pid_ > 0) {
        ::waitpid(pid_, nullptr, 0);
    }
}

Figures ServerProcess::Command(const std::string& line) {
    std::fputs((line + "\n").c_str(), toServer_);
    std::fflush(toServer_);
    const std::string answer = ReadLine(fromServer_);
    // Any other answer, such as bench_server's ERROR line, becomes an exception carrying that
    // line.
    if (answer.rfind("OK", 0) != 0) {
        throw std::runtime_error("bench_server: " + answer);
    }
    Figures figures;
    for (const auto& [key, value] : Pairs(answer)) {
        figures[key] = std::stod(value);
    }
    return figures;
}

bool ServerProcess::WaitUntilIdle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls the open-connection figure every 5 ms and returns false once the deadline has passed
    // with connections still open.
    while (Stats().at("open") > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Figures ServerProcess::Quit() {
    Figures figures = Command("quit");
    std::fclose(toServer_);
    toServer_ = nullptr;
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return figures;
}

}  // namespace serwer::bench
