/*
 * Tests IniFile, which is built from raw bytes or loaded from a path and keeps those bytes so it
 * can write them back. Section and key names are matched without regard to case, including Polish
 * letters in code page 1250, and the first section or key with a given name wins. Integers are
 * read in decimal or 0x hex within int range, and booleans and strings fall back to a default.
 * Writing changes only the line that is written and keeps the file's line ending. Values are
 * stored as code page 1250 on one line, and Save keeps the file's mode.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace serwer {
namespace {

class TempDir {
public:
    // mkdtemp fills in the XXXXXX of the pattern in place, which is why it gets the pattern's own
    // buffer. The destructor removes the directory and its contents.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ini_file_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The text exercises these rules: a key before any section is not found, and a line starting with
// ';' is not a key. Spaces around a section name, key or value are trimmed, so "  PORT =  4500 "
// reads as 4500, while quotes are kept. A line without '=' gives no key. The second [Ustawienia]
// is ignored, so its Inny is not found.
TEST(IniFile, LooksUpNamesTheWayWindowsProfilesDo) {
    // "Łódź" in code page 1250 as a section name, a value with Polish letters.
    const auto file = IniFile::FromBytes(
        "Port=1\r\n"  // before any section: belongs to none
        "; Port=2\r\n"
        "[ ustawienia ]\r\n"
        "  PORT =  4500 \r\n"
        "port=9\r\n"  // the first key of a name wins
        "Puste=\r\n"
        "Cytat=\"WX 9999\"\r\n"
        "bez znaku rownosci\r\n"
        "[\xA3\xF3"
        "d\x9F]\n"
        "Nazwa=Za\xBF\xF3\xB3\xE6\n"
        "[Ustawienia]\n"  // only the first section of a name counts
        "Inny=1");

    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Ustawienia", "Port", "4500"},
        {"USTAWIENIA", "port", "4500"},
        {"Ustawienia", "Puste", ""},
        {"Ustawienia", "Cytat", "\"WX 9999\""},
        {"Ustawienia", "Brak", std::nullopt},
        {"Ustawienia", "Inny", std::nullopt},
        {"Ustawienia", "bez znaku rownosci", std::nullopt},
        {"Brak", "Port", std::nullopt},
        {"łÓDŹ", "nazwa", "Zażółć"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(file.Find(c.section, c.key), c.expected);
    }
    // The fallback is used only when the key is missing. An empty value is returned as it is.
    EXPECT_EQ(file.ReadString("Ustawienia", "Brak", "dom"), "dom");
    EXPECT_EQ(file.ReadString("Ustawienia", "Puste", "dom"), "");
}

TEST(IniFile, IntegersAndBooleans) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // The whole text must be a number: an optional sign, then decimal digits or 0x and hex digits.
    // 2147483648 is one above the int maximum, so it gives nothing. The minimum is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const Case cases[] = {
        {"12", 12},
        {"0x10", 16},
        {"0X1f", 31},
        {"-5", -5},
        {"+7", 7},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"0x", std::nullopt},
        {"0xG", std::nullopt},
        {"1.5", std::nullopt},
        {"--5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniInteger(c.text), c.expected);
    }

    // E is written as 0x0 and still reads as false, so booleans are parsed as integers, hex
    // included. C is not a number, so the fallback true is returned.
    const auto file = IniFile::FromBytes("[S]\nA=2\nB=0\nC=tak\nD=\nE=0x0\n");
    EXPECT_TRUE(file.ReadBool("S", "A", false));  // any non-zero is true
    EXPECT_FALSE(file.ReadBool("S", "B", true));
    EXPECT_TRUE(file.ReadBool("S", "C", true));  // not a number: the fallback
    EXPECT_FALSE(file.ReadBool("S", "D", false));
    EXPECT_FALSE(file.ReadBool("S", "E", true));
    EXPECT_TRUE(file.ReadBool("S", "Brak", true));
    EXPECT_EQ(file.ReadInteger("S", "C", 7), 7);
}

TEST(IniFile, WritingChangesOnlyTheWrittenLines) {
    struct Case {
        const char* legend;
        std::string before;
        std::string after;
    };
    // Each case first checks that Bytes() returns the input unchanged, then writes S/A=X. In the
    // first case the existing key "  a = 1" becomes "a=X": the key keeps its spelling in the file,
    // and only that line is rewritten. A new key goes after the section's last key, before
    // comments and blank lines.
    const Case cases[] = {
        {"existing key, other lines kept byte for byte",
         "; komentarz \xEA\r\n[S]\r\n  a = 1\r\n\r\n[T]\r\na=5",
         "; komentarz \xEA\r\n[S]\r\na=X\r\n\r\n[T]\r\na=5"},
        {"missing key goes after the last key of its section",
         "[S]\r\nb=1\r\n; o T\r\n\r\n[T]\r\nc=2\r\n",
         "[S]\r\nb=1\r\nA=X\r\n; o T\r\n\r\n[T]\r\nc=2\r\n"},
        {"missing key in a section without keys", "[S]\n[T]\n", "[S]\nA=X\n[T]\n"},
        {"missing section at the end, LF file stays LF", "[T]\nc=2", "[T]\nc=2\n[S]\nA=X\n"},
        {"new file uses CR LF", "", "[S]\r\nA=X\r\n"},
        {"only the first section of a name is written", "[s]\n[S]\na=1\n", "[s]\nA=X\n[S]\na=1\n"},
        // Found by fuzzing: the CR of a last line without LF was read as part of its value.
        {"last line cut off after its CR", "[S]\r\nK=dane\r", "[S]\r\nK=dane\r\nA=X\r\n"},
        {"last line cut off after two CRs", "[S]\nK=dane\r\r", "[S]\nK=dane\r\nA=X\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        auto file = IniFile::FromBytes(c.before);
        EXPECT_EQ(file.Bytes(), c.before);
        file.WriteString("S", "A", "X");
        EXPECT_EQ(file.Bytes(), c.after);
        // In the cases whose input ends in CR, the value read back must be "dane" without the CR.
        if (c.before.find("K=dane") != std::string::npos) {
            EXPECT_EQ(file.Find("S", "K"), "dane");
        }
    }
}

TEST(IniFile, WrittenValuesAreCodePage1250OnOneLine) {
    auto file = IniFile::FromBytes("[S]\n");
    // The value is stored in code page 1250: Łódź becomes the bytes A3 F3 64 9F.
    file.WriteString("S", "Nazwa", "Łódź");
    // Each CR and LF in a value becomes a space, so "1\r\n[Inna]" is written as "1  [Inna]". No
    // section Inna appears, as the Find below confirms.
    file.WriteString("S", "Wstrzykniecie", "1\r\n[Inna]\nKlucz=2");
    file.WriteInteger("S", "Liczba", -1);
    file.WriteBool("S", "Flaga", true);
    EXPECT_EQ(file.Bytes(),
              "[S]\nNazwa=\xA3\xF3"
              "d\x9F\nWstrzykniecie=1  [Inna] Klucz=2\nLiczba=-1\nFlaga=1\n");
    EXPECT_EQ(file.Find("Inna", "Klucz"), std::nullopt);
}

// A missing file loads as empty. Save keeps the 0640 mode of the file it replaces. A directory
// given as the path makes Load throw, and a missing parent directory makes Save throw.
TEST(IniFile, LoadAndSaveRealFiles) {
    TempDir dir;
    const auto path = dir.path() / "serwer.ini";

    EXPECT_EQ(IniFile::Load(path).Bytes(), "");  // a missing file is an empty one

    WriteBytes(path, "[S]\r\na=1\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    auto file = IniFile::Load(path);
    file.WriteString("S", "a", "2");
    file.Save(path);
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=2\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing but the file itself is left behind by the replacement.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    EXPECT_THROW(IniFile::Load(dir.path()), IniFileError);  // exists but cannot be read
    EXPECT_THROW(file.Save(dir.path() / "brak" / "serwer.ini"), IniFileError);
}

}  // namespace
}  // namespace serwer
