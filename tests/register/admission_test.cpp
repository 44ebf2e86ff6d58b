/*
 * Tests CzPoprawnyNumer, which accepts a registration field only when it holds at least two
 * different bytes, and IsOnAdmissionList against lists read through ReadSettingsFile. An empty
 * Pojazdy value admits every registration, while a lone comma admits none, not even an empty one.
 * Matching ignores case, Polish letters included, and a quoted item may hold a blank.
 */
#include "register/admission.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "register/settings.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

TEST(CzPoprawnyNumer, RejectsOneRepeatedByte) {
    struct Case {
        const char* legend;
        std::string field;
        bool plausible;
    };
    const Case cases[] = {
        {"eight 0xFF", std::string(8, '\xFF'), false},
        {"eight blanks", std::string(8, ' '), false},
        {"eight zeros", std::string(8, '\0'), false},
        {"eight equal letters", "AAAAAAAA", false},
        {"last byte differs", std::string(7, '\xFF') + "A", true},
        {"first byte differs", std::string("X") + std::string(7, '\0'), true},
        {"a number with zero padding", std::string("WX1234\0\0", 8), true},
        {"one byte", "A", false},
        {"nothing", "", false},
    };
    // A field of one byte or of none counts as repeated, so it is rejected too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(CzPoprawnyNumer(c.field), c.plausible);
    }
    const std::array<std::uint8_t, 8> raw = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    // The byte-array form follows the same rule, so one differing byte is enough.
    EXPECT_TRUE(CzPoprawnyNumer(raw));
}

// Goes through a real settings file, section Ustawienia with CRLF line ends, so the test also
// covers the parsing of the Pojazdy key.
AdmissionList ListFromSettings(std::string_view pojazdy) {
    test::ScratchDir dir;
    const auto path = dir.path() / "serwer.ini";
    test::WriteFileBytes(path, "[Ustawienia]\r\nPojazdy=" + std::string(pojazdy) + "\r\n");
    return ReadSettingsFile(path).admissionList;
}

TEST(IsOnAdmissionList, FollowsTheListFromTheSettings) {
    struct Case {
        const char* legend;
        std::string pojazdy;  // as in the file, code page 1250
        const char* registration;
        bool admitted;
    };
    const Case cases[] = {
        {"empty list admits all", "", "XYZ 1", true},
        {"empty list admits all", "", "", true},
        {"case does not matter", "wx1234", "Wx1234", true},
        {"another number", "wx1234", "WX1235", false},
        {"a lone comma admits none", ",", "WX1234", false},
        {"a lone comma admits none", ",", "", false},
        {"quoted item with a blank", "\"wx 9999\",A", "wx 9999", true},
        {"Polish letters in the list",
         "\xB3\xF3"
         "d\x9F"
         "1",
         "ŁÓDŹ1", true},
        {"Polish letters from the unit",
         "\xA3\xD3"
         "D\x8F"
         "1",
         "łódź1", true},
        {"Polish letter is not its Latin twin", "LODZ1", "łódź1", false},
    };
    // The list holds code page 1250 bytes and matches letters in either case, but never an
    // accented letter against its plain Latin form.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.legend) + ": " + c.registration);
        EXPECT_EQ(IsOnAdmissionList(c.registration, ListFromSettings(c.pojazdy)), c.admitted);
    }
}

}  // namespace
}  // namespace serwer
