/*
 * Tests AppendLog, which adds one entry per call to a text file: a stamp line from the given
 * clock, the message bytes unchanged, then CR LF. A ManualClock fixes the stamps, so whole files
 * can be compared byte for byte. The tests cover what happens when the directory is missing and
 * check that entries written from many threads at once come out whole, both in a shared file and
 * in each thread's own file.
 */
#include "platform/append_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/errors.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory under the system temp directory, named by process id, and the
// directory is removed with everything in it after the test.
class AppendLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("append_log_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir_;
};

TEST_F(AppendLogTest, EntriesAreByteExact) {
    ManualClock clock(*MakeDateTime(2011, 3, 14, 9, 5, 7));
    const std::string file = Path("log.txt");
    // The length 6 is given so the NUL byte stays in the string; CR LF, NUL and 0xFF must all be
    // written as they are.
    const std::string raw("a\r\nb\0\xFF", 6);
    AppendLog(raw, file, clock);
    AppendLog("", file, clock);
    clock.Set(*MakeDateTime(2011, 3, 15));  // exactly midnight: the date stands alone
    AppendLog("przychodzi pozycja ", file, clock);
    // An empty message still makes a full entry: the stamp line, then only CR LF.
    EXPECT_EQ(Read(file), "14-03-2011 09:05:07\n" + raw + "\r\n" +
                              "14-03-2011 09:05:07\n\r\n"
                              "15-03-2011\nprzychodzi pozycja \r\n");
}

TEST_F(AppendLogTest, FailureReachesTheCaller) {
    // The missing directory is not created. The error reaches the caller as SerwerError.
    EXPECT_THROW(AppendLog("x", Path("missing-dir/log.txt")), SerwerError);
    EXPECT_FALSE(fs::exists(Path("missing-dir")));
}

TEST_F(AppendLogTest, ConcurrentEntriesStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    const std::string shared = Path("log.txt");
    const ManualClock clock(*MakeDateTime(2011, 3, 14, 9, 5, 7));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends to the shared file and to a file of its own, so the two results can
        // be checked separately.
        threads.emplace_back([&, t] {
            // A long message makes a split entry likely if entries were not serialised.
            const std::string message(3000, static_cast<char>('A' + t));
            for (int i = 0; i < kEntries; ++i) {
                AppendLog(message, shared, clock);
                AppendLog(message, Path("own" + std::to_string(t) + ".txt"), clock);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::istringstream in(Read(shared));
    std::string stamp;
    std::string body;
    int entries = 0;
    // Each entry should be two lines, a stamp and a body. The body is the 3000-letter message plus
    // the CR before the LF. find_first_not_of returning 3000 means the first 3000 bytes are one
    // thread's letter and byte 3000 is the CR.
    while (std::getline(in, stamp, '\n') && std::getline(in, body, '\n')) {
        ASSERT_EQ(body.size(), 3001u);  // message + CR
        ASSERT_EQ(body.find_first_not_of(body[0]), 3000u);
        ++entries;
    }
    EXPECT_EQ(entries, kThreads * kEntries);
    for (int t = 0; t < kThreads; ++t) {
        // Each entry takes 20 bytes for "14-03-2011 09:05:07\n", 3000 for the message and 2 for CR
        // LF. With 200 entries that is 200 × 3022 = 604400 bytes per file.
        EXPECT_EQ(fs::file_size(Path("own" + std::to_string(t) + ".txt")),
                  static_cast<std::uintmax_t>(kEntries * (20 + 3000 + 2)))
            << "thread " << t;
    }
}

}  // namespace
}  // namespace serwer
