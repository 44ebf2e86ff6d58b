/*
 * Tests ReplaceFile, which gives a path a whole new content. A new file gets mode 0644 and an
 * existing one keeps its permission bits. A symbolic link stays a link when the kInPlace fallback
 * is given, and nothing else is left in the directory. Failures throw SerwerError with a message
 * that names the path. RemoveStaleReplacements is tested to delete only leftover temporary files
 * of the one file it is given.
 */
#include "platform/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/errors.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The mask 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(ReplaceFile, ReplacesWholeKeepsPermissionsAndLeavesNothingBeside) {
    ScratchDir dir;
    const fs::path file = dir.path() / "Aktualne.txt";
    ReplaceFile(file.string(), "nowy");
    EXPECT_EQ(ReadFileBytes(file), "nowy");
    EXPECT_EQ(ModeOf(file), 0644u);

    ::chmod(file.c_str(), 0600);
    // The length 10 keeps the NUL inside the content.
    ReplaceFile(file.string(), std::string("drugi\0bajt", 10));
    EXPECT_EQ(ReadFileBytes(file), std::string("drugi\0bajt", 10));
    EXPECT_EQ(ModeOf(file), 0600u);
    // Only the target remains, so no temporary file was left beside it.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"Aktualne.txt"});
}

TEST(ReplaceFile, SymbolicLinkStaysALink) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "etc");
    WriteFileBytes(dir.path() / "etc" / "serwer.ini", "stary");
    const fs::path link = dir.path() / "serwer.ini";
    fs::create_symlink("etc/serwer.ini", link);

    // The link's target gets the new content, and no temporary file stays beside the target.
    ReplaceFile(link.string(), "nowy", ReplaceFallback::kInPlace);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(dir.path() / "etc" / "serwer.ini"), "nowy");
    EXPECT_EQ(Names(dir.path() / "etc"), std::set<std::string>{"serwer.ini"});
}

TEST(ReplaceFile, FailureNamesTheFileAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    // A directory cannot be replaced by a file; a missing directory holds no file.
    fs::create_directory(dir.path() / "Aktualne.txt");
    // One target is a directory and the other lies in a directory that does not exist.
    // rfind(prefix, 0) == 0 checks that the message starts with the fixed text, the path and " :
    // ".
    for (const fs::path& target : {dir.path() / "Aktualne.txt", dir.path() / "brak" / "x.txt"}) {
        SCOPED_TRACE(target);
        try {
            ReplaceFile(target.string(), "nowy", ReplaceFallback::kInPlace);
            ADD_FAILURE() << "no error";
        } catch (const SerwerError& error) {
            EXPECT_EQ(std::string(error.what())
                          .rfind("Nie można zapisać pliku " + target.string() + " : ", 0),
                      0u)
                << error.what();
        }
    }
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"Aktualne.txt"});
    EXPECT_TRUE(fs::is_directory(dir.path() / "Aktualne.txt"));
}

// Six files are created, and only the one named Aktualne.txt, then the marker, then six characters
// is expected to go. The same name with an eight-character suffix, the same suffix on Inny.txt,
// and the siblings .kopia1 and .abcdef all stay.
TEST(RemoveStaleReplacements, RemovesOnlyItsOwnTemporaryFiles) {
    ScratchDir dir;
    const std::string marker(kReplacementMarker);
    const std::string stale = "Aktualne.txt" + marker + "a1B2c3";
    for (const std::string& name :
         {std::string("Aktualne.txt"), stale, std::string("Aktualne.txt.kopia1"),
          std::string("Aktualne.txt.abcdef"), "Aktualne.txt" + marker + "a1B2c3d4",
          "Inny.txt" + marker + "a1B2c3"}) {
        WriteFileBytes(dir.path() / name, "x");
    }
    RemoveStaleReplacements((dir.path() / "Aktualne.txt").string());
    std::set<std::string> expected = Names(dir.path());
    expected.erase(stale);
    EXPECT_FALSE(fs::exists(dir.path() / stale));
    EXPECT_EQ(Names(dir.path()), expected);
    EXPECT_TRUE(fs::exists(dir.path() / "Aktualne.txt.kopia1"));
}

}  // namespace
}  // namespace serwer
