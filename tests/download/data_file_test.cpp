/*
 * Checks StoreDataFile, which writes a unit's memory image as a one-entry zip archive in the given
 * directory, names it from the registration and the clock, and logs the write in the vehicle's log
 * file in the current directory. It also checks SafeFileNamePart and VehicleLogFileName. Each test
 * runs in a fresh temporary directory that SetUp makes current and TearDown leaves and removes,
 * with a fixed clock of 2011-03-15 14:05:09.
 */
#include "download/data_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>
#include "scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/errors.h"
#include "platform/log_files.h"
#include "platform/safe_file_name.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;

using test::ReadFileBytes;

// The one entry of an archive: its name and its content.
std::pair<std::string, std::string> ReadOnlyEntry(const std::string& path) {
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's internal consistency as it opens it.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << error;
        // Returns an empty pair after recording the failure, so the caller's comparisons fail
        // instead of reading a null archive.
        return {};
    }
    EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
    zip_stat_t stat;
    zip_stat_index(archive, 0, 0, &stat);
    // The buffer is sized from the entry's stat, so one read should fill it; a short read fails
    // the check below.
    std::string content(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive, 0, 0);
    EXPECT_EQ(zip_fread(entry, content.data(), content.size()), zip_int64_t(content.size()));
    zip_fclose(entry);
    std::string name = zip_get_name(archive, 0, 0);
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
    return {name, content};
}

// Log files lie in the current directory, so each test runs in a directory of its own.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs, and the tests within one run, in
        // separate directories.
        dir_ = fs::temp_directory_path() /
               ("data_file_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left over from an earlier run with the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    std::vector<std::string> FilesIn(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted, so the comparisons do not depend on directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    fs::path previous_;
    ManualClock clock_{*MakeDateTime(2011, 3, 15, 14, 5, 9)};
    std::unique_ptr<TMemoryImage> image_ = std::make_unique<TMemoryImage>();
};

TEST_F(DataFileTest, WritesTheImageAsOneEntryAndLogsIt) {
    image_->Slots[0].Data.fill(0x11);
    // A filled first slot and a changed last byte make the archive's content differ from a blank
    // image at both ends.
    image_->Slots[1023].Data[255] = 0x00;
    // The trailing slash is needed because the directory text is joined directly to the file name.
    const std::string data = (dir_ / "data").string() + "/";

    const std::string written = StoreDataFile(*image_, data, "WX12345", clock_);

    // The name is the registration followed by year_month_day_hour_minute_second from the clock,
    // then .sve.
    EXPECT_EQ(written, data + "WX123452011_03_15_14_05_09.sve");
    EXPECT_EQ(FilesIn(dir_ / "data"), std::vector<std::string>{"WX123452011_03_15_14_05_09.sve"});
    // unzip -t tests the archive with a second tool; an exit status of 0 means the test passed.
    EXPECT_EQ(std::system(("unzip -t '" + written + "' >/dev/null 2>&1").c_str()), 0);
    const auto [name, content] = ReadOnlyEntry(written);
    EXPECT_EQ(name, "SOURCE");
    // 1024 slots of 256 bytes make 262144.
    EXPECT_EQ(content.size(), 262144u);
    EXPECT_EQ(content, image_->WriteTo());

    // The vehicle log gets the clock's time on one line, then the registration joined to the
    // message, ending in CR LF.
    EXPECT_EQ(ReadFileBytes("WX12345log.txt"),
              "15-03-2011 14:05:09\nWX12345zapisano 262144 bajtow danych w pliku sve\r\n");
}

TEST_F(DataFileTest, RegistrationTextIsMadeSafeForTheName) {
    // Polish letters stay (the log line carries them in code page 1250); a path never escapes.
    StoreDataFile(*image_, "data", "ŁÓD 1", clock_);
    // "../x" must land inside data as ___x, not in the parent directory.
    StoreDataFile(*image_, "data", "../x", clock_);
    EXPECT_EQ(FilesIn(dir_ / "data"), (std::vector<std::string>{"___x2011_03_15_14_05_09.sve",
                                                                "ŁÓD 12011_03_15_14_05_09.sve"}));
    // Each registration gets its own log file in the current directory, beside data.
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"___xlog.txt", "data", "ŁÓD 1log.txt"}));
    // The file names keep the registration's letters, while the log line carries them as single
    // bytes.
    EXPECT_EQ(ReadFileBytes("ŁÓD 1log.txt"),
              "15-03-2011 14:05:09\n\xA3\xD3\x44 1zapisano 262144 bajtow danych w pliku sve\r\n");

    // Slashes, backslashes, control bytes and DEL become underscores; a single dot stays, while
    // "x...y" and ".." have every dot replaced.
    const struct {
        const char* in;
        const char* out;
    } names[] = {{"WX12345", "WX12345"},
                 {"a/b\\c", "a_b_c"},
                 {"a\x01\x7F"
                  "b",
                  "a__b"},
                 {"A.B", "A.B"},
                 {"x...y", "x___y"},
                 {"..", "__"},
                 {"", ""}};
    for (const auto& n : names) {
        EXPECT_EQ(SafeFileNamePart(n.in), n.out) << n.in;
    }
    // An empty registration gives the general log file.
    EXPECT_EQ(VehicleLogFileName(""), "log.txt");
}

TEST_F(DataFileTest, UnwritableDirectoryIsReportedAndLeavesNoFile) {
    // The missing directory is reported by an exception and is not created.
    EXPECT_THROW(StoreDataFile(*image_, "missing/", "WX12345", clock_), SerwerError);
    EXPECT_FALSE(fs::exists("missing"));

    if (::geteuid() != 0) {  // root writes into read-only directories anyway
        fs::permissions(dir_ / "data", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(StoreDataFile(*image_, "data/", "WX12345", clock_), SerwerError);
        // Write permission is restored so that listing and TearDown's removal work.
        fs::permissions(dir_ / "data", fs::perms::owner_all);
        // The failed write leaves no partial archive behind.
        EXPECT_TRUE(FilesIn(dir_ / "data").empty());
    }
}

}  // namespace
}  // namespace serwer
