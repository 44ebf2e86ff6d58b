/*
 * Checks EscapeXml and EscapeJson against a table of inputs and against random bytes. Both turn
 * arbitrary bytes into well-formed UTF-8, replacing each byte of an ill-formed sequence. They
 * differ in which characters each format can carry and in how it escapes them. The random test
 * uses glibc's iconv as an independent judge of well-formedness.
 */
#include "history/markup_escaping.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

namespace serwer {
namespace {

const std::string kFffd(kReplacementCharacter);

struct Case {
    const char* legend;
    std::string in;
    std::string xml;
    std::string json;
};

const Case kCases[] = {
    {"empty", "", "", ""},
    {"plain", "WX 12345", "WX 12345", "WX 12345"},
    {"markup characters", "<i>&\"x'", "&lt;i&gt;&amp;&quot;x&apos;", "<i>&\\\"x'"},
    {"backslash", "a\\b", "a\\b", "a\\\\b"},
    {"tab, LF, CR kept exactly", "a\tb\nc\r", "a&#9;b&#10;c&#13;", "a\\u0009b\\u000Ac\\u000D"},
    {"other control characters",
     std::string("a\x01"
                 "b\x1F",
                 4) +
         std::string(1, '\0'),
     "a" + kFffd + "b" + kFffd + kFffd, "a\\u0001b\\u001F\\u0000"},
    {"DEL is a character", "a\x7F", "a\x7F", "a\x7F"},
    {"Polish letters stay UTF-8", "Zażółć ĄĘŁ", "Zażółć ĄĘŁ", "Zażółć ĄĘŁ"},
    {"four-byte character stays", "\xF0\x9F\x9A\x9A", "\xF0\x9F\x9A\x9A", "\xF0\x9F\x9A\x9A"},
    {"a code page 1250 byte", "\xB9x", kFffd + "x", kFffd + "x"},
    {"stray continuation byte", "a\x80z", "a" + kFffd + "z", "a" + kFffd + "z"},
    {"truncated at the end", "a\xC5", "a" + kFffd, "a" + kFffd},
    {"truncated before ASCII keeps it", "\xE2\x82<", kFffd + kFffd + "&lt;", kFffd + kFffd + "<"},
    {"overlong slash", "\xC0\xAF", kFffd + kFffd, kFffd + kFffd},
    {"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
    {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd,
     kFffd + kFffd + kFffd + kFffd},
    {"U+FFFE is no XML character", "\xEF\xBF\xBE", kFffd, "\xEF\xBF\xBE"},
};

TEST(MarkupEscaping, Table) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(EscapeXml(c.in), c.xml);
        EXPECT_EQ(EscapeJson(c.in), c.json);
    }
    // JsonString wraps the escaped text in double quotes.
    EXPECT_EQ(JsonString("a\"b"), "\"a\\\"b\"");
}

// glibc's converter, a reader independent of ours, refuses ill-formed UTF-8.
bool IsWellFormedUtf8(const std::string& text) {
    iconv_t cd = ::iconv_open("UTF-32LE", "UTF-8");
    std::string in = text;
    // Each input byte yields at most one code point, four bytes in UTF-32, so this buffer cannot
    // fill up before the input is used up.
    std::string out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    // iconv returns (size_t)-1 on an invalid or truncated sequence; any input left unread also
    // counts as ill-formed.
    return done != static_cast<std::size_t>(-1) && inLeft == 0;
}

TEST(MarkupEscaping, RandomBytesGiveWellFormedOutput) {
    // A fixed seed makes every round reproducible, and a failing input is printed with its
    // assertion.
    std::mt19937 random(20240521);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 5000; ++round) {
        std::string in;
        for (int i = length(random); i > 0; --i) {
            in += static_cast<char>(byte(random));
        }
        const std::string xml = EscapeXml(in);
        const std::string json = EscapeJson(in);
        ASSERT_TRUE(IsWellFormedUtf8(xml)) << testing::PrintToString(in);
        ASSERT_TRUE(IsWellFormedUtf8(json)) << testing::PrintToString(in);
        // No byte below 0x20 may remain in either output, so every control character was escaped
        // or replaced.
        for (const char c : xml + json) {
            ASSERT_GE(static_cast<unsigned char>(c), 0x20) << testing::PrintToString(in);
        }
        // Markup characters never appear raw in XML output; '&' may, as the start of an entity.
        ASSERT_EQ(xml.find_first_of("<>\"'"), std::string::npos) << testing::PrintToString(in);
    }
}

}  // namespace
}  // namespace serwer
