// The load of the soak run (scripts/soak.sh): many units that report again and again for a set
// time, all driven by one thread through epoll, plus one unit on a thread of its own whose first
// report brings a whole memory download (with a page repeat and the erase). Each unit carries
// the count of its reports in the mileage field, so once the load is over the current-state file
// can be checked: every unit's row must hold the last record it sent.
//
//   soak_load --port N --seconds S --units N --prefix P --download-unit REG --state FILE
//
// It prints one "key=value" line per figure and exits with 1 when a record is missing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "measure/process_status.h"
#include "register/current_state_file.h"
#include "unit-sim/load_run.h"
#include "unit-sim/simulated_unit.h"

namespace {

using namespace serwer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Units connect to 127.0.0.1 .. 127.0.0.16 (the server listens on all of them) so that the
// address pairs of one run do not run short while closed connections wait out TIME_WAIT.
constexpr int kLoopbackAddresses = 16;
// The first reports are spread over this time instead of arriving in one burst.
constexpr auto kRamp = 10s;
// A unit reports again this long (at random) after the server closed its connection.
constexpr int kMaxReportGapMs = 1000;
// A connection not made in this time is given up and tried again.
constexpr auto kConnectLimit = 60s;
// A session still open this long after its report counts as stuck.
constexpr auto kSessionLimit = 300s;
constexpr std::uint16_t kMileageLimit = 10000;  // four BCD digits of hundreds

struct Options {
    std::uint16_t port = unit_sim::kDefaultServerPort;
    int seconds = 600;
    int units = 10000;
    std::string prefix = "SK";
    std::string downloadUnit = "DL000001";
    int downloadAfter = 30;
    std::string stateFile;  // "Aktualne.txt" of the server, checked at the end
};

struct Figures {
    long sent = 0;            // status texts written whole
    long completed = 0;       // of those, sessions that the server closed
    long connectRetries = 0;  // connections that failed or took too long, tried again
    long failedSessions = 0;  // broke after the report was sent (no orderly close)
    long stuckSessions = 0;   // still open kSessionLimit after the report
};

enum class State { kIdle, kConnecting, kReported };

struct Unit {
    State state = State::kIdle;
    int fd = -1;
    unit_sim::StatusFields status;
    int reports = 0;  // status texts sent whole
    Clock::time_point since{};
};

class Load {
public:
    explicit Load(const Options& options) : options_(options), units_(std::size_t(options.units)) {
        for (int i = 0; i < options.units; ++i) {
            Unit& unit = units_[std::size_t(i)];
            unit.status.registration = unit_sim::LoadRegistration(options.prefix, i + 1);
            unit.status.unitId[5] = std::uint8_t(i >> 16);
            unit.status.unitId[6] = std::uint8_t(i >> 8);
            unit.status.unitId[7] = std::uint8_t(i);
        }
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    }
    ~Load() { ::close(epoll_); }

    Figures Run(Clock::time_point start, Clock::time_point end) {
        for (int i = 0; i < options_.units; ++i) {
            Schedule(i, start + kRamp * i / options_.units);
        }
        std::vector<epoll_event> events(1024);
        auto nextScan = Clock::now() + 5s;
        while (!timers_.empty() || open_ > 0) {
            const auto now = Clock::now();
            while (!timers_.empty() && timers_.top().first <= now) {
                const int index = timers_.top().second;
                timers_.pop();
                if (now < end) {
                    Connect(index);
                }
            }
            if (now >= nextScan) {
                ScanForStuck(now);
                nextScan = now + 5s;
            }
            if (now >= end + kSessionLimit) {
                break;
            }
            int wait = 100;
            if (!timers_.empty()) {
                const auto untilTimer =
                    std::chrono::ceil<std::chrono::milliseconds>(timers_.top().first - now);
                wait = int(std::clamp<long long>(untilTimer.count(), 0, 100));
            }
            const int ready = ::epoll_wait(epoll_, events.data(), int(events.size()), wait);
            for (int e = 0; e < ready; ++e) {
                Serve(int(events[std::size_t(e)].data.u32), events[std::size_t(e)].events);
            }
            if (Clock::now() >= end) {
                // No new reports; the ones in progress run to the server's close.
                while (!timers_.empty()) {
                    timers_.pop();
                }
            }
        }
        return figures_;
    }

    const std::vector<Unit>& Units() const { return units_; }

private:
    void Schedule(int index, Clock::time_point at) { timers_.emplace(at, index); }

    void Connect(int index) {
        Unit& unit = units_[std::size_t(index)];
        unit.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (unit.fd < 0) {
            ++figures_.connectRetries;
            Schedule(index, Clock::now() + 1s);
            return;
        }
        ++open_;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr =
            htonl(INADDR_LOOPBACK + std::uint32_t(index % kLoopbackAddresses));
        address.sin_port = htons(options_.port);
        if (::connect(unit.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            Retry(index);
            return;
        }
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        event.data.u32 = std::uint32_t(index);
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, unit.fd, &event);
        unit.state = State::kConnecting;
        unit.since = Clock::now();
    }

    void CloseUnit(Unit& unit) {
        if (unit.fd >= 0) {
            ::close(unit.fd);  // also leaves the epoll set
            unit.fd = -1;
            --open_;
        }
        unit.state = State::kIdle;
    }

    void Retry(int index) {
        CloseUnit(units_[std::size_t(index)]);
        ++figures_.connectRetries;
        Schedule(index, Clock::now() + 1s);
    }

    void ReportAgainLater(int index) {
        CloseUnit(units_[std::size_t(index)]);
        std::uniform_int_distribution<int> gap(0, kMaxReportGapMs);
        Schedule(index, Clock::now() + std::chrono::milliseconds(gap(random_)));
    }

    void Serve(int index, std::uint32_t events) {
        Unit& unit = units_[std::size_t(index)];
        if (unit.state == State::kConnecting) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(unit.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || (events & EPOLLOUT) == 0) {
                Retry(index);
                return;
            }
            unit.status.mileageHundreds = (unit.reports + 1) % kMileageLimit;
            const std::string wire = unit_sim::BuildStatusWire(unit.status);
            if (::send(unit.fd, wire.data(), wire.size(), MSG_NOSIGNAL) != ssize_t(wire.size())) {
                Retry(index);
                return;
            }
            ++unit.reports;
            ++figures_.sent;
            unit.state = State::kReported;
            unit.since = Clock::now();
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP;
            event.data.u32 = std::uint32_t(index);
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, unit.fd, &event);
            return;
        }
        if (unit.state != State::kReported) {
            return;
        }
        char sink[4096];
        const ssize_t got = ::recv(unit.fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) {
            return;  // a plain unit is told nothing; the server's close is what counts
        }
        if (got == 0 || errno == ECONNRESET) {
            ++figures_.completed;
        } else {
            ++figures_.failedSessions;
        }
        ReportAgainLater(index);
    }

    void ScanForStuck(Clock::time_point now) {
        for (int i = 0; i < options_.units; ++i) {
            Unit& unit = units_[std::size_t(i)];
            if (unit.state == State::kConnecting && now - unit.since > kConnectLimit) {
                Retry(i);
            } else if (unit.state == State::kReported && now - unit.since > kSessionLimit) {
                ++figures_.stuckSessions;
                ReportAgainLater(i);
            }
        }
    }

    const Options& options_;
    std::vector<Unit> units_;
    int epoll_ = -1;
    int open_ = 0;
    using Timer = std::pair<Clock::time_point, int>;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
    std::mt19937 random_{2011};
    Figures figures_;
};

// The downloading unit: its first report is answered by a download request (it is the one
// vehicle never read); after that it reports like the others until the end.
struct DownloadFigures {
    long sent = 0;
    long completed = 0;
    int lastMileage = 0;
    unit_sim::UnitResult first;
};

DownloadFigures RunDownloadUnit(const Options& options, Clock::time_point start,
                                Clock::time_point end) {
    DownloadFigures figures;
    std::this_thread::sleep_until(start + std::chrono::seconds(options.downloadAfter));
    unit_sim::UnitOptions unit;
    unit.port = options.port;
    unit.status.registration = options.downloadUnit;
    unit.status.unitId = {0xD0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    unit.download.damagedPages = {512};
    unit.connectTimeout = 60s;
    unit.sessionTimeout = 900s;
    for (int report = 1; Clock::now() < end; ++report) {
        unit.status.mileageHundreds = report % kMileageLimit;
        const unit_sim::UnitResult result = unit_sim::SimulatedUnit(unit).Run();
        figures.sent += result.statusSent;
        figures.completed += result.Completed();
        if (result.statusSent) {
            figures.lastMileage = unit.status.mileageHundreds;
        }
        if (report == 1) {
            figures.first = result;
        }
        std::this_thread::sleep_for(500ms);
    }
    return figures;
}

// Every unit's row holds the last record it sent. Prints the figures; false on any miss.
bool CheckState(const Options& options, const std::vector<Unit>& units,
                const DownloadFigures& download) {
    std::map<std::string, std::int32_t> mileage;
    const auto report = ReadCurrentStateFile(
        options.stateFile, VehicleTable::Working,
        [&mileage](VehicleRow&& row) { mileage[row.nazwa] = row.przebieg.value_or(-1); });
    long wrong = 0;
    const auto check = [&](const std::string& registration, int mileageHundreds) {
        const auto found = mileage.find(registration);
        if (found == mileage.end() || found->second != mileageHundreds * 100) {
            if (++wrong <= 5) {
                std::cout << "# " << registration << ": expected " << mileageHundreds * 100
                          << ", file has "
                          << (found == mileage.end() ? std::string("no row")
                                                     : std::to_string(found->second))
                          << "\n";
            }
        }
    };
    long checked = 0;
    for (const Unit& unit : units) {
        if (unit.reports > 0) {
            check(unit.status.registration, unit.reports % kMileageLimit);
            ++checked;
        }
    }
    if (download.sent > 0) {
        check(options.downloadUnit, download.lastMileage);
        ++checked;
    }
    std::cout << "state_file_whole=" << (report.Whole() ? "yes" : "no") << "\n"
              << "state_file_rows=" << report.rowsRead << "\n"
              << "rows_checked=" << checked << "\n"
              << "rows_wrong=" << wrong << "\n";
    return report.Whole() && wrong == 0;
}

int Usage() {
    std::cerr << "usage: soak_load --port N --seconds S --units N --prefix P --download-unit REG "
                 "[--download-after S] --state FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--port") {
            options.port = std::uint16_t(std::atoi(value.c_str()));
        } else if (key == "--seconds") {
            options.seconds = std::atoi(value.c_str());
        } else if (key == "--units") {
            options.units = std::atoi(value.c_str());
        } else if (key == "--prefix") {
            options.prefix = value;
        } else if (key == "--download-unit") {
            options.downloadUnit = value;
        } else if (key == "--download-after") {
            options.downloadAfter = std::atoi(value.c_str());
        } else if (key == "--state") {
            options.stateFile = value;
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || options.units < 1 || options.seconds < 1 || options.stateFile.empty()) {
        return Usage();
    }
    measure::RaiseFileLimit();

    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options.seconds);
    DownloadFigures download;
    std::thread downloader([&] { download = RunDownloadUnit(options, start, end); });
    Load load(options);
    const Figures figures = load.Run(start, end);
    downloader.join();

    const auto& first = download.first;
    std::cout << "units=" << options.units + 1 << "\n"
              << "seconds=" << options.seconds << "\n"
              << "records_sent=" << figures.sent + download.sent << "\n"
              << "sessions_closed_by_server=" << figures.completed + download.completed << "\n"
              << "connect_retries=" << figures.connectRetries << "\n"
              << "failed_sessions=" << figures.failedSessions << "\n"
              << "stuck_sessions=" << figures.stuckSessions << "\n"
              << "download_requested=" << (first.DownloadRequested() ? "yes" : "no") << "\n"
              << "download_page_repeats=" << first.repeatRequests.size() << "\n"
              << "download_erase_numbers=" << first.eraseNumbers.size() << "\n"
              << "download_session_ms=" << first.elapsed.count() << "\n";
    const bool stateOk = CheckState(options, load.Units(), download);
    const bool ok = stateOk && figures.failedSessions == 0 && figures.stuckSessions == 0 &&
                    first.DownloadRequested() && first.eraseNumbers.size() == 1;
    std::cout << "load_ok=" << (ok ? "yes" : "no") << std::endl;
    return ok ? 0 : 1;
}
