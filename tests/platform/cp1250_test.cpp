#include "platform/cp1250.h"

#include <gtest/gtest.h>

namespace serwer {
namespace {

TEST(Cp1250, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
}

TEST(Cp1250, PolishLettersAndUndefinedBytes) {
    // "Prędkość" in code page 1250.
    EXPECT_EQ(Cp1250ToUtf8("Pr\xEA"
                           "dko\x9C\xE6"),
              "Prędkość");
    EXPECT_EQ(Utf8ToCp1250("Zażółć gęślą jaźń"), "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
    EXPECT_EQ(Cp1250ToUtf8("\x81"), "\xC2\x81");  // undefined byte: same code point
    EXPECT_EQ(Utf8ToCp1250("€ ✓"), "\x80 ?");     // a character outside the code page
    EXPECT_EQ(Utf8ToCp1250("a\xFF"
                           "b\xE2\x82"),
              "a?b??");  // malformed UTF-8: one ? a byte
}

TEST(Cp1250, UpperCaseHandlesPolishLetters) {
    EXPECT_EQ(Cp1250ToUtf8(UpperCaseCp1250(Utf8ToCp1250("wx1234 zażółć gęślą jaźń"))),
              "WX1234 ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
    EXPECT_EQ(UpperCaseCp1250(std::string("\x00\xFF\xF7", 3)), std::string("\x00\xFF\xF7", 3));
}

}  // namespace
}  // namespace serwer
