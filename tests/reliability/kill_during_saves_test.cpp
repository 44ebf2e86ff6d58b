// A server process killed outright (SIGKILL) in the middle of a storm of saves, fifty times over:
// "Aktualne.txt" must always be whole when the next run starts, and must hold every change that
// a writer had been told was saved. Each run is a child process that loads the file as the
// server does at start, then has several threads change rows and save them the two ways the
// server does (group-committed after a status record, under the lock after a reading); every
// save that returns is reported to the parent through a pipe before the next change.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "platform/safe_replace.h"
#include "register/current_state_file.h"
#include "register/current_state_saver.h"
#include "register/working_table_load.h"
#include "reliability_fixture.h"

namespace serwer::test {
namespace {

constexpr int kKills = 50;
constexpr int kStatusWriters = 4;
constexpr int kRowsPerWriter = 25;
constexpr int kReadingRows = 5;
// Texts that need the file's quoting and escapes, so a torn row would not pass for a whole one.
constexpr char kAwkwardText[] = "a;\"b\"\r\n%0 zażółć";

// One save that returned, as the child reports it: a row and the value its PRZEBIEG had.
struct Confirmation {
    std::array<char, 12> nazwa{};
    std::int32_t value = 0;
};
static_assert(sizeof(Confirmation) <= PIPE_BUF, "pipe writes of this size are atomic");

void Confirm(int fd, const std::string& nazwa, std::int32_t value) {
    Confirmation confirmation;
    std::memcpy(confirmation.nazwa.data(), nazwa.data(),
                std::min(nazwa.size(), confirmation.nazwa.size() - 1));
    confirmation.value = value;
    if (::write(fd, &confirmation, sizeof confirmation) != sizeof confirmation) {
        ::_exit(4);
    }
}

// prefix + number (appended: g++ 12 warns falsely, -Wrestrict, on a literal + a temporary).
std::string Name(std::string prefix, int number) {
    prefix += std::to_string(number);
    return prefix;
}

// Changes the row and returns its new PRZEBIEG; the caller holds the lock.
std::int32_t ChangeRow(WorkingTable& table, const std::string& nazwa) {
    VehicleRow& row = table.FindOrAppend(nazwa);
    row.przebieg = row.przebieg.value_or(0) + 1;
    row.opis = kAwkwardText;
    row.kierowca = nazwa + " " + std::to_string(*row.przebieg);
    return *row.przebieg;
}

// The child: loads the file, then saves until it is killed.
[[noreturn]] void SaveStorm(const std::string& dataDir, int generation, int confirmFd) {
    ::alarm(60);  // never outlives a parent that failed to kill it
    TableLock lock;
    const auto loaded = LoadWorkingTable(lock, dataDir, Timings{}, SystemClock::Instance());
    if (loaded.outcome != WorkingTableLoadOutcome::Loaded &&
        loaded.outcome != WorkingTableLoadOutcome::NoFile) {
        ::_exit(3);
    }
    CurrentStateSaver saver(lock, dataDir);
    {
        const std::string nazwa = Name("GEN", generation);
        std::int32_t value = 0;
        {
            TableGuard guard = lock.TakeForWriting();
            value = ChangeRow(guard.Table(), nazwa);
        }
        saver.SaveChanges();
        Confirm(confirmFd, nazwa, value);
    }

    std::vector<std::thread> writers;
    for (int writer = 0; writer < kStatusWriters; ++writer) {
        writers.emplace_back([&, writer] {
            for (int n = 0;; ++n) {
                const std::string nazwa = Name(Name("T", writer) + "-", n % kRowsPerWriter);
                std::int32_t value = 0;
                {
                    TableGuard guard = lock.TakeForWriting();
                    value = ChangeRow(guard.Table(), nazwa);
                }
                saver.SaveChanges();
                Confirm(confirmFd, nazwa, value);
            }
        });
    }
    writers.emplace_back([&] {
        for (int n = 0;; ++n) {
            const std::string nazwa = Name("R-", n % kReadingRows);
            TableGuard guard = lock.TakeForWriting();
            const std::int32_t value = ChangeRow(guard.Table(), nazwa);
            saver.SaveLocked(guard.Table());
            Confirm(confirmFd, nazwa, value);
        }
    });
    for (auto& writer : writers) {
        writer.join();
    }
    ::_exit(0);
}

// Reads what the pipe holds, waiting at most `wait`; false once the writer's end is closed.
bool ReadConfirmations(int fd, std::chrono::milliseconds wait, std::vector<Confirmation>& out) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, int(wait.count())) <= 0) {
        return true;
    }
    std::array<Confirmation, 256> batch;
    const ssize_t n = ::read(fd, batch.data(), sizeof batch);
    if (n <= 0) {
        return false;
    }
    for (ssize_t i = 0; i < n / ssize_t(sizeof(Confirmation)); ++i) {
        out.push_back(batch[std::size_t(i)]);
    }
    return true;
}

TEST(KillDuringSaves, CurrentStateFileStaysWholeThroughFiftyKills) {
    ScratchDir scratch;
    CurrentDirectory cwd(scratch.path());  // where the load would log a damaged file
    const std::string dataDir = scratch.path().string();
    std::mt19937 random(20110315);
    std::uniform_int_distribution<int> killAfterMs(0, 40);

    std::map<std::string, std::int32_t> knownSaved;
    std::size_t confirmationsTotal = 0;
    for (int generation = 0; generation < kKills; ++generation) {
        SCOPED_TRACE(Name("kill ", generation + 1));
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ends[0]);
            SaveStorm(dataDir, generation, ends[1]);
        }
        ::close(ends[1]);

        // Kill at a random moment once the storm is under way.
        std::vector<Confirmation> confirmations;
        const auto start = std::chrono::steady_clock::now();
        while (confirmations.empty() && std::chrono::steady_clock::now() - start < 20s &&
               ReadConfirmations(ends[0], 10ms, confirmations)) {
        }
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs(random));
        while (std::chrono::steady_clock::now() < killAt &&
               ReadConfirmations(ends[0], 1ms, confirmations)) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // What reached the pipe before the kill was confirmed before it.
        while (ReadConfirmations(ends[0], 1000ms, confirmations)) {
        }
        ::close(ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself with status " << status
            << " (3: the file it loaded was not whole)";
        ASSERT_FALSE(confirmations.empty()) << "the child saved nothing before the kill";

        for (const Confirmation& confirmation : confirmations) {
            ++confirmationsTotal;
            std::int32_t& known = knownSaved[confirmation.nazwa.data()];
            known = std::max(known, confirmation.value);
        }

        std::map<std::string, std::int32_t> onDisk;
        const auto report = ReadCurrentStateFile(
            CurrentStateFilePath(dataDir), VehicleTable::Working, [&onDisk](VehicleRow&& row) {
                EXPECT_EQ(row.opis, kAwkwardText);
                onDisk[row.nazwa] = row.przebieg.value_or(-1);
            });
        ASSERT_TRUE(report.Whole())
            << "rows read " << report.rowsRead << ", bad lines " << report.badLines.size();
        for (const auto& [nazwa, value] : knownSaved) {
            const auto found = onDisk.find(nazwa);
            ASSERT_NE(found, onDisk.end()) << nazwa << " was saved but is gone";
            ASSERT_GE(found->second, value) << nazwa << " went back to an older value";
        }
    }
    // Temporary files of saves that a kill cut short are left beside the file; count them.
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        leftovers += entry.path().filename().string().rfind(
                         "Aktualne.txt" + std::string(kReplacementMarker), 0) == 0;
    }
    RecordProperty("confirmed_saves", int(confirmationsTotal));
    RecordProperty("temporary_files_left", int(leftovers));
    std::cout << kKills << " kills, " << confirmationsTotal << " confirmed saves, "
              << knownSaved.size() << " rows, " << leftovers
              << " temporary files left by cut saves\n";
}

}  // namespace
}  // namespace serwer::test
