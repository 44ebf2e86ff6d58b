/*
 * Checks the daily removal of old .svi files: which month's files a given date targets, which
 * files in a directory are removed, and that a run happens once per calendar day. Files are
 * written into a scratch directory, which is also made the current directory so the log lands
 * there and can be read back.
 */
#include "schedule/housekeeping.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_dir.h"

namespace serwer::test {
namespace {

namespace fs = std::filesystem;

// The pattern names the month two before the date's month, wrapping into the previous year:
// January 2012 gives "2011_11_" and February 2012 gives "2011_12_".
TEST(Housekeeping, MonthTwoBack) {
    EXPECT_EQ(MonthTwoBackPattern(*MakeDateTime(2011, 3, 15)), "2011_01_");
    EXPECT_EQ(MonthTwoBackPattern(*MakeDateTime(2012, 1, 10)), "2011_11_");
    EXPECT_EQ(MonthTwoBackPattern(*MakeDateTime(2012, 2, 3)), "2011_12_");
}

TEST(Housekeeping, RemovesOnlyThatMonthsSviFilesOnceADay) {
    ScratchDir dir;
    // The log file is opened relative to the current directory, so without this the test would
    // read and write a log outside the scratch directory.
    CurrentDirectory cwd(dir.path());
    fs::create_directory(dir.path() / "0011223344556677");
    const char* files[] = {"WX12342011_01_05_10_00_00.svi", "WX12342011_02_05_10_00_00.svi",
                           "WX12342011_01_05_10_00_00.sve",
                           "0011223344556677/WX12342011_01_05_10_00_00.svi"};
    for (const char* name : files) {
        WriteFileBytes(dir.path() / name, "x");
    }

    SviHousekeeping housekeeping(dir.path().string());
    housekeeping.RemoveOldSviFiles(*MakeDateTime(2011, 3, 15, 9, 0));
    // Only the .svi file whose name carries "2011_01_" goes. The February file, the .sve file with
    // the right month and the copy in a subdirectory all stay.
    EXPECT_FALSE(fs::exists(dir.path() / files[0]));
    EXPECT_TRUE(fs::exists(dir.path() / files[1]));
    EXPECT_TRUE(fs::exists(dir.path() / files[2]));
    EXPECT_TRUE(fs::exists(dir.path() / files[3]));  // subdirectories are not searched
    // The log entry must start after a newline and end with "\r\n".
    EXPECT_NE(ReadFileBytes("log.txt").find("\nUsuwamy stare pliki svi 2011_01_\r\n"),
              std::string::npos);

    // Later ticks of the same day do nothing; the first tick of the next day runs again.
    WriteFileBytes(dir.path() / files[0], "x");
    // Same date as the first run, so this call does nothing and the rewritten file survives.
    housekeeping.RemoveOldSviFiles(*MakeDateTime(2011, 3, 15, 23, 59));
    EXPECT_TRUE(fs::exists(dir.path() / files[0]));
    housekeeping.RemoveOldSviFiles(*MakeDateTime(2011, 3, 16, 0, 0, 30));
    EXPECT_FALSE(fs::exists(dir.path() / files[0]));
    const std::string log = ReadFileBytes("log.txt");
    int runs = 0;
    // Counts every "Usuwamy" entry in the log. Only the first tick of the 15th and the first tick
    // of the 16th may have logged one.
    for (auto at = log.find("Usuwamy"); at != std::string::npos; at = log.find("Usuwamy", at + 1)) {
        ++runs;
    }
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace serwer::test
