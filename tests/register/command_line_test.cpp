/*
 * Checks how the program's start is decided from the first command-line word and the saved
 * settings. The table test passes each word with the Parametr and Kasowac settings to
 * MakeStartupOptions, compares every flag, and checks that IsServiceMode agrees with the
 * service-mode flag. The last test follows the whole path: it reads a settings file, derives the
 * start options, writes the closing settings from them and compares the resulting bytes.
 */
#include "register/command_line.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace serwer {
namespace {

// Only argv[1] is looked at. With argc 1 the word is empty, and with three arguments the "start"
// in argv[2] is ignored.
TEST(CommandLine, FirstWordIsTheOnlyOneLookedAt) {
    const char* none[] = {"serwer"};
    const char* two[] = {"serwer", "sv", "start"};
    EXPECT_EQ(FirstCommandWord(1, none), "");
    EXPECT_EQ(FirstCommandWord(3, two), "sv");
}

// Matching is case-sensitive. "start", given as the word or as Parametr, turns on auto start, but
// "Start", "START" and "SV" do not. Only "sv" turns on service mode, and then the Kasuj box
// follows Kasowac and is enabled. Outside service mode the box is always checked and kasujEnabled
// keeps the value of a default StartupOptions.
TEST(CommandLine, WordAndSettingsDecideTheStart) {
    struct Case {
        const char* word;
        const char* parametr;
        bool kasowac;
        StartupOptions expected;
    };
    const Case cases[] = {
        {"", "", false, {.serviceMode = false, .autoStart = false, .kasujChecked = true}},
        {"", "start", false, {.serviceMode = false, .autoStart = true, .kasujChecked = true}},
        {"", "Start", false, {.serviceMode = false, .autoStart = false, .kasujChecked = true}},
        {"start", "", false, {.serviceMode = false, .autoStart = true, .kasujChecked = true}},
        {"START", "", false, {.serviceMode = false, .autoStart = false, .kasujChecked = true}},
        {"SV", "", false, {.serviceMode = false, .autoStart = false, .kasujChecked = true}},
        {"sv",
         "start",
         false,
         {.serviceMode = true, .autoStart = true, .kasujChecked = false, .kasujEnabled = true}},
        {"sv",
         "",
         true,
         {.serviceMode = true, .autoStart = false, .kasujChecked = true, .kasujEnabled = true}},
    };
    for (const auto& c : cases) {
        // The loop reuses the same expectations for every case, so the trace names the failing
        // word and Parametr.
        SCOPED_TRACE(std::string("word '") + c.word + "', parametr '" + c.parametr + "'");
        Settings settings;
        settings.parametr = c.parametr;
        settings.kasowac = c.kasowac;
        const auto options = MakeStartupOptions(c.word, settings);
        EXPECT_EQ(options.serviceMode, c.expected.serviceMode);
        EXPECT_EQ(IsServiceMode(c.word), c.expected.serviceMode);
        EXPECT_EQ(options.autoStart, c.expected.autoStart);
        EXPECT_EQ(options.kasujChecked, c.expected.kasujChecked);
        EXPECT_EQ(options.kasujEnabled, c.expected.kasujEnabled);
    }
}

TEST(CommandLine, NormalModeWritesKasowacAsOne) {
    test::ScratchDir dir;
    const auto path = dir.path() / "serwer.ini";
    test::WriteFileBytes(path, "[Ustawienia]\r\nKasowac=0\r\nKatalog=dane\r\n");

    const auto settings = ReadSettingsFile(path);
    const auto options = MakeStartupOptions("", settings);
    WriteClosingSettings(path, {.odpytywac = settings.odpytywac,
                                .kasowac = options.kasujChecked,
                                .godzinaItem = settings.godzinaItem,
                                .port = settings.port});

    // Kasowac=0 in the file, but normal mode checks the box, so the write puts Kasowac=1 in its
    // place. The absent Odpytywac, Godzina and Port are appended after Katalog with the read
    // defaults 0, 0 and 4500.
    EXPECT_EQ(test::ReadFileBytes(path),
              "[Ustawienia]\r\nKasowac=1\r\nKatalog=dane\r\nOdpytywac=0\r\nGodzina=0\r\n"
              "Port=4500\r\n");
}

}  // namespace
}  // namespace serwer
