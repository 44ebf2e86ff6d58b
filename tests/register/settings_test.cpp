/*
 * Tests reading serwer.ini into Settings and writing the four closing keys back. ReadFromFile
 * writes the given bytes to serwer.ini in the scratch directory and reads the file back. Each call
 * overwrites the same file, so one directory serves a whole loop of cases. Closing writes are
 * compared byte for byte with fixture files or with literal text.
 */
#include "register/settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace serwer {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

const std::filesystem::path kFixtures = std::filesystem::path(SERWER_FIXTURES_DIR) / "settings";

Settings ReadFromFile(const ScratchDir& dir, std::string_view bytes) {
    const auto path = dir.path() / "serwer.ini";
    WriteFileBytes(path, bytes);
    return ReadSettingsFile(path);
}

// A missing file and a file whose keys sit only under [Inne] both give the defaults, so Port=1
// outside [Ustawienia] is ignored.
TEST(Settings, MissingFileOrKeysGiveTheDefaults) {
    ScratchDir dir;
    for (const auto& settings :
         {ReadSettingsFile(dir.path() / "serwer.ini"), ReadFromFile(dir, "[Inne]\r\nPort=1\r\n")}) {
        EXPECT_TRUE(settings.admissionList.IsEmpty());
        EXPECT_FALSE(settings.kasowac);
        EXPECT_EQ(settings.parametr, "");
        EXPECT_FALSE(settings.odpytywac);
        EXPECT_EQ(settings.godzinaItem, 0);
        EXPECT_EQ(settings.port, "4500");
        EXPECT_EQ(settings.dataDir, ".");
        EXPECT_EQ(settings.idleSeconds, kDefaultIdleSeconds);
        EXPECT_EQ(settings.historyDays, kDefaultHistoryDays);
    }
}

TEST(Settings, ReadsEveryKeyByItsRule) {
    ScratchDir dir;
    // Pojazdy items come back uppercased and in UTF-8. Kasowac=2 reads as true, and Odpytywac and
    // Godzina accept the 0x form.
    const auto settings = ReadFromFile(dir,
                                       "[Ustawienia]\r\n"
                                       "Pojazdy=wx1234, \xB3\xF3"
                                       "d\x9F\r\n"  // "łódź"
                                       "Kasowac=2\r\n"
                                       "parametr=start\r\n"
                                       "Odpytywac=0x1\r\n"
                                       "Godzina=0x10\r\n"
                                       "Port=\r\n"
                                       "Katalog=dane/serwer\r\n"
                                       "Bezczynnosc=60\r\n"
                                       "HistoriaDni=30\r\n");
    EXPECT_EQ(settings.admissionList.Items(), (std::vector<std::string>{"WX1234", "ŁÓDŹ"}));
    EXPECT_TRUE(settings.kasowac);
    EXPECT_EQ(settings.parametr, "start");
    EXPECT_TRUE(settings.odpytywac);
    EXPECT_EQ(settings.godzinaItem, 16);
    EXPECT_EQ(settings.port, "");  // present but empty: no default
    EXPECT_EQ(settings.dataDir, "dane/serwer");
    EXPECT_EQ(settings.idleSeconds, 60);
    EXPECT_EQ(settings.historyDays, 30);
    // Bezczynnosc=0 falls back to the default, HistoriaDni=0 is kept as it stands, and a negative
    // HistoriaDni falls back to its default.
    EXPECT_EQ(ReadFromFile(dir, "[Ustawienia]\r\nBezczynnosc=0\r\n").idleSeconds,
              kDefaultIdleSeconds);
    EXPECT_EQ(ReadFromFile(dir, "[Ustawienia]\r\nHistoriaDni=0\r\n").historyDays, 0);  // all
    EXPECT_EQ(ReadFromFile(dir, "[Ustawienia]\r\nHistoriaDni=-5\r\n").historyDays,
              kDefaultHistoryDays);
}

// Values above 23 become 23, and any negative value gives -1. Text that is not a number, an empty
// value, or a number too large for an integer gives 0, while hex 0x10 gives 16.
TEST(Settings, GodzinaChoosesAnItem) {
    struct Case {
        const char* value;
        int item;
    };
    const Case cases[] = {
        {"5", 5},   {"23", 23}, {"30", 23}, {"0x10", 16},
        {"-5", -1}, {"abc", 0}, {"", 0},    {"99999999999", 0},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The section line ends with a bare LF, which the reader accepts as well as CRLF.
        EXPECT_EQ(ReadFromFile(dir, std::string("[Ustawienia]\nGodzina=") + c.value).godzinaItem,
                  c.item);
    }
}

TEST(Settings, AdmissionListIsACommaList) {
    struct Case {
        const char* value;
        std::vector<std::string> items;
    };
    // Spaces, tabs, control characters and commas split items outside quotes. Inside quotes,
    // spaces and commas are kept and a doubled quote becomes one quote. Text after a closing quote
    // starts a new item, and empty items between commas are kept. The tab case is split into two
    // literals so that the C after \x01 is not read as another hex digit.
    const Case cases[] = {
        {"", {}},
        {"wx1234, WX 9999", {"WX1234", "WX", "9999"}},
        {"wx1234,\"WX 9999\"", {"WX1234", "WX 9999"}},
        {"\"A,\"\"B\"\" C\"", {"A,\"B\" C"}},
        {"\"AB\"CD,E", {"AB", "CD", "E"}},
        {"\"AB", {"AB"}},  // an unclosed quote runs to the end
        {"A,", {"A", ""}},
        {"A,,B", {"A", "", "B"}},
        {",", {"", ""}},
        {"A\tB\x01"
         "C ,  D",
         {"A", "B", "C", "D"}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ReadFromFile(dir, std::string("[Ustawienia]\nPojazdy=") + c.value)
                      .admissionList.Items(),
                  c.items);
    }
}

// Only the four closing keys change. Every other byte must equal the after fixture.
TEST(Settings, ClosingWritesFourKeysAndKeepsTheRest) {
    ScratchDir dir;
    const auto path = dir.path() / "serwer.ini";
    WriteFileBytes(path, ReadFileBytes(kFixtures / "closing_before.ini"));

    WriteClosingSettings(
        path, {.odpytywac = true, .kasowac = true, .godzinaItem = kNoGodzinaItem, .port = "4501"});

    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kFixtures / "closing_after.ini"));
}

TEST(Settings, ClosingKeepsASymlinkedFileALink) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "etc");
    WriteFileBytes(dir.path() / "etc" / "serwer.ini", "[Ustawienia]\r\nPojazdy=WX1\r\n");
    const auto link = dir.path() / "serwer.ini";
    std::filesystem::create_symlink(dir.path() / "etc" / "serwer.ini", link);

    // The write goes through the link to its target, and the link itself stays a link. The four
    // keys are appended in the order Odpytywac, Kasowac, Godzina, Port.
    WriteClosingSettings(link, {.odpytywac = true, .kasowac = true, .godzinaItem = 3, .port = "1"});

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(dir.path() / "etc" / "serwer.ini"),
              "[Ustawienia]\r\nPojazdy=WX1\r\nOdpytywac=1\r\nKasowac=1\r\nGodzina=3\r\nPort=1\r\n");
}

TEST(Settings, ClosingCreatesAMissingFile) {
    ScratchDir dir;
    const auto path = dir.path() / "serwer.ini";

    // A missing file is created with the section header and the four keys. An empty port is
    // written as "Port=".
    WriteClosingSettings(path, {.odpytywac = false, .kasowac = true, .godzinaItem = 7, .port = ""});

    EXPECT_EQ(ReadFileBytes(path),
              "[Ustawienia]\r\nOdpytywac=0\r\nKasowac=1\r\nGodzina=7\r\nPort=\r\n");
    // Because the Port key is present, its empty value reads back as empty instead of the default
    // 4500.
    EXPECT_EQ(ReadSettingsFile(path).port, "");
}

}  // namespace
}  // namespace serwer
