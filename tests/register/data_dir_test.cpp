/*
 * Tests PrepareDataDir and the program-directory helpers. An existing directory is kept, and a
 * missing last level is created. Every failure throws DataDirError, whose text is the operator
 * message with the path inserted exactly as it was given.
 */
#include "register/data_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "register/program_dir.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

// The message must match byte for byte, including the spaces around the colon and before the
// exclamation mark.
std::string ExpectedMessage(const std::string& dataDir) {
    return "Nie można było utworzyc katalogu dla danych : " + dataDir +
           " dalsza praca niemożliwa !";
}

TEST(DataDir, ExistingIsKeptMissingIsCreatedOneLevelDeep) {
    test::ScratchDir dir;
    const auto existing = dir.path().string();
    const auto missing = (dir.path() / "dane").string();

    EXPECT_NO_THROW(PrepareDataDir(existing));
    EXPECT_NO_THROW(PrepareDataDir(missing));
    EXPECT_TRUE(std::filesystem::is_directory(missing));
    EXPECT_NO_THROW(PrepareDataDir(missing));  // a second start finds it
}

TEST(DataDir, FailuresCarryTheOperatorMessage) {
    test::ScratchDir dir;
    test::WriteFileBytes(dir.path() / "plik", "x");
    // An empty path fails too, and the message then holds nothing between the colon and "dalsza".
    const std::string cases[] = {
        "",
        (dir.path() / "brak" / "dane").string(),  // missing parents are not made
        (dir.path() / "plik").string(),           // the name is taken by a file
    };
    for (const auto& dataDir : cases) {
        SCOPED_TRACE(dataDir);
        try {
            PrepareDataDir(dataDir);
            ADD_FAILURE() << "no error";
        } catch (const DataDirError& error) {
            EXPECT_EQ(error.what(), ExpectedMessage(dataDir));
        }
    }
    // A failed creation leaves no parent directory behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "brak"));
}

// A relative name resolves against the current working directory, so the test switches to the
// scratch directory and switches back before asserting.
TEST(DataDir, RelativeToTheCurrentDirectory) {
    test::ScratchDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    PrepareDataDir("dane");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dane"));
}

TEST(ProgramDir, IsTheDirectoryOfTheRunningProgram) {
    // The test binary is named register_tests, so ProgramDir must be its directory, and serwer.ini
    // is expected beside it.
    EXPECT_TRUE(std::filesystem::exists(ProgramDir() / "register_tests"));
    EXPECT_EQ(SettingsFilePath(), ProgramDir() / "serwer.ini");
}

}  // namespace
}  // namespace serwer
