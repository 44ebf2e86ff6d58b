/*
 * Tests WriteSingleEntryZip, checked by the unzip tool and by libzip. It covers one deflated,
 * unencrypted entry with a DOS date and time, zero external attributes and no archive comment, the
 * replacing of an existing file, and failures that are reported with no file left behind. Each
 * test works in its own fresh directory named by process id and test name, so FileCount shows
 * whether a temporary file stayed.
 */
#include "platform/zip_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>
#include "scratch_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/errors.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;

using test::ReadFileBytes;

// Appends a redirection that discards all output and returns std::system's status, which is 0 when
// the command succeeded.
int RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Reads a little-endian 16-bit value, the byte order of ZIP headers: bytes 0x08 0x00 give 8. The
// caller must make sure that at and at + 1 lie inside bytes.
std::uint16_t Le16(const std::string& bytes, std::size_t at) {
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

class ZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zip_writer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same process id and test name left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::size_t FileCount() const {
        return std::size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    const DateTime modified_ = *MakeDateTime(2011, 3, 15, 14, 5, 9);
};

TEST_F(ZipWriterTest, WritesOneDeflatedEntryWithDosTimeAndNoExtras) {
    // Mostly 0xFF with every seventh byte set to i % 251, so deflate should shrink it below a
    // quarter while the content is not a single run.
    std::string content(262144, '\xFF');
    for (std::size_t i = 0; i < content.size(); i += 7) {
        content[i] = char(i % 251);
    }
    const std::string path = (dir_ / "a.sve").string();
    WriteSingleEntryZip(path, "SOURCE", content, modified_);

    EXPECT_EQ(RunQuiet("unzip -t '" + path + "'"), 0);
    EXPECT_EQ(FileCount(), 1u) << "no temporary file may stay";

    const std::string raw = ReadFileBytes(path);
    ASSERT_GT(raw.size(), 30u);
    // Offsets of the ZIP local file header: the signature is at 0, the flags at 6 with bit 0 for
    // encryption, the method at 8 with 8 for deflate, the time at 10 and the date at 12.
    EXPECT_EQ(raw.substr(0, 4), std::string("PK\x03\x04"));
    EXPECT_EQ(Le16(raw, 6) & 0x0001, 0) << "not encrypted";
    EXPECT_EQ(Le16(raw, 8), 8) << "deflate";
    // 14:05:09 -> 14<<11 | 5<<5 | 9/2; 2011-03-15 -> 31<<9 | 3<<5 | 15.
    EXPECT_EQ(Le16(raw, 10), (14 << 11) | (5 << 5) | 4);
    EXPECT_EQ(Le16(raw, 12), (31 << 9) | (3 << 5) | 15);
    EXPECT_LT(raw.size(), content.size() / 4) << "the image compresses well";

    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, 0), "SOURCE");
    int commentLength = -1;
    const char* comment = zip_get_archive_comment(archive, &commentLength, 0);
    // A missing archive comment may come back as null or with length zero.
    EXPECT_TRUE(comment == nullptr || commentLength == 0);
    zip_uint8_t opsys = 0xFF;
    zip_uint32_t attributes = 1;
    // The outputs start at values the call must overwrite, so a variable left untouched makes the
    // checks fail.
    ASSERT_EQ(zip_file_get_external_attributes(archive, 0, 0, &opsys, &attributes), 0);
    EXPECT_EQ(opsys, ZIP_OPSYS_DOS);
    EXPECT_EQ(attributes, 0u);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
    EXPECT_EQ(stat.size, content.size());
    EXPECT_EQ(stat.encryption_method, ZIP_EM_NONE);
    std::string read(content.size(), '\0');
    zip_file_t* entry = zip_fopen_index(archive, 0, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(zip_fread(entry, read.data(), read.size()), zip_int64_t(read.size()));
    zip_fclose(entry);
    zip_discard(archive);
    // The full read-back compares every byte, so a wrong deflate stream or a wrong length shows
    // here.
    EXPECT_EQ(read, content);
}

TEST_F(ZipWriterTest, ReplacesAnExistingFile) {
    const std::string path = (dir_ / "b.sve").string();
    // The old file is no archive, so the writer must replace it rather than open it.
    std::ofstream(path) << "old contents, not an archive";
    WriteSingleEntryZip(path, "SOURCE", "new", modified_);
    EXPECT_EQ(RunQuiet("unzip -t '" + path + "'"), 0);
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(ZipWriterTest, FailureIsReportedAndLeavesNoFile) {
    // A directory that does not exist: nothing can be created at all.
    const std::string missing = (dir_ / "missing" / "c.sve").string();
    try {
        WriteSingleEntryZip(missing, "SOURCE", "data", modified_);
        FAIL() << "no error";
    } catch (const SerwerError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_EQ(FileCount(), 0u);

    // The archive is built, but cannot take the final name: its temporary file goes too.
    const fs::path occupied = dir_ / "d.sve";
    fs::create_directories(occupied / "inside");
    EXPECT_THROW(WriteSingleEntryZip(occupied.string(), "SOURCE", "data", modified_), SerwerError);
    // The directory standing at the target is the only entry left, so the temporary file was
    // removed.
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_TRUE(fs::is_directory(occupied));
}

}  // namespace
}  // namespace serwer
