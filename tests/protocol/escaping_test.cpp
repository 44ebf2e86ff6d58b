/*
 * Tests the escaping that keeps ETX and DLE out of a text. EscapeText writes 0x03, 0x10 and 0x1B
 * as ESC followed by 0x02, 0x04 and 0x1B, and leaves every other byte as it is. The two unescapers
 * differ only on an ESC that opens no pair: UnescapeText keeps it together with its next byte,
 * while UnescapeStream drops both and also drops a trailing ESC. Random strings check the round
 * trip, and check that StreamingUnescaper, fed in pieces, agrees with UnescapeText.
 */
#include "protocol/escaping.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

namespace serwer {
namespace {

// Builds a byte string from values, so zero and control bytes need no escapes in literals.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) {
        s += char(v);
    }
    return s;
}

struct Case {
    const char* legend;
    std::string in;
    std::string out;
};

TEST(Escaping, EscapeText) {
    const Case cases[] = {
        {"empty", "", ""},
        {"all three and a plain byte", Bytes({0x03, 0x10, 0x1B, 0x41}),
         Bytes({0x1B, 0x02, 0x1B, 0x04, 0x1B, 0x1B, 0x41})},
        {"framing bytes stay", Bytes({0x24, 0xAB, 0xCD, 0xDC, 0xBA, 0xAD, 0x00}),
         Bytes({0x24, 0xAB, 0xCD, 0xDC, 0xBA, 0xAD, 0x00})},
        {"codes alone are plain", Bytes({0x02, 0x04}), Bytes({0x02, 0x04})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(EscapeText(c.in), c.out);
    }
}

TEST(Escaping, UnescapeTextKeepsStrayEsc) {
    // Pairs are read from left to right, so in 1B 1B 04 the first ESC takes the second and 04
    // stays a plain byte.
    const Case cases[] = {
        {"empty", "", ""},
        {"the three pairs", Bytes({0x1B, 0x02, 0x1B, 0x04, 0x1B, 0x1B, 0x41}),
         Bytes({0x03, 0x10, 0x1B, 0x41})},
        {"stray ESC kept", Bytes({0x1B, 0x41}), Bytes({0x1B, 0x41})},
        {"trailing ESC kept", Bytes({0x41, 0x1B}), Bytes({0x41, 0x1B})},
        {"ESC alone", Bytes({0x1B}), Bytes({0x1B})},
        {"pair first, then a lone code", Bytes({0x1B, 0x1B, 0x04}), Bytes({0x1B, 0x04})},
        {"stray ESC, next byte starts a pair", Bytes({0x1B, 0x41, 0x1B, 0x02}),
         Bytes({0x1B, 0x41, 0x03})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(UnescapeText(c.in), c.out);
    }
}

TEST(Escaping, UnescapeStreamDropsStrayEsc) {
    const Case cases[] = {
        {"empty", "", ""},
        {"the three pairs", Bytes({0x1B, 0x02, 0x1B, 0x04, 0x1B, 0x1B, 0x41}),
         Bytes({0x03, 0x10, 0x1B, 0x41})},
        {"stray ESC dropped with its byte", Bytes({0x40, 0x1B, 0x41, 0x42}), Bytes({0x40, 0x42})},
        {"trailing ESC dropped", Bytes({0x41, 0x1B}), Bytes({0x41})},
        {"pair first, then a lone code", Bytes({0x1B, 0x1B, 0x04}), Bytes({0x1B, 0x04})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(UnescapeStream(c.in), c.out);
    }
}

TEST(Escaping, RoundTripOfRandomByteStrings) {
    // Fixed seeds keep every case repeatable.
    std::mt19937 random(20110327);
    // Half of the bytes are the escaped values and their codes, so pairs and near-pairs abound.
    const int special[] = {0x02, 0x03, 0x04, 0x10, 0x1B};
    std::uniform_int_distribution<int> length(0, 64), byte(0, 255), pick(0, 9);
    for (int i = 0; i < 4000; ++i) {
        std::string x;
        for (int n = length(random); n > 0; --n) {
            const int k = pick(random);
            x += char(k < 5 ? special[k] : byte(random));
        }
        const std::string escaped = EscapeText(x);
        ASSERT_EQ(UnescapeText(escaped), x) << "case " << i;
        ASSERT_EQ(UnescapeStream(escaped), x) << "case " << i;
        for (const char c : escaped) {
            // Whatever the input, the escaped text never holds ETX or DLE.
            ASSERT_NE(std::uint8_t(c), kEtx);
            ASSERT_NE(std::uint8_t(c), kDle);
        }
    }
}

TEST(Escaping, StreamingUnescaperMatchesUnescapeTextAtEveryCut) {
    std::mt19937 random(20111030);
    // The raw input is built from ESC, its codes and a plain byte, with ESC twice as likely, so
    // cuts often fall between an ESC and the byte after it.
    const int special[] = {0x02, 0x04, 0x1B, 0x1B, 0x41};
    std::uniform_int_distribution<int> length(0, 40), pick(0, 4), cut(1, 5);
    for (int i = 0; i < 2000; ++i) {
        std::string x;
        for (int n = length(random); n > 0; --n) {
            x += char(special[pick(random)]);
        }
        StreamingUnescaper streaming;
        for (std::size_t at = 0; at < x.size();) {
            const std::size_t piece = std::min<std::size_t>(cut(random), x.size() - at);
            streaming.Append(std::string_view(x).substr(at, piece));
            at += piece;
            // After every piece, Text() must equal UnescapeText of all the input so far, so an ESC
            // that ends a piece shows as itself until the next byte decides whether it opens a
            // pair.
            ASSERT_EQ(streaming.Text(), UnescapeText(x.substr(0, at))) << "case " << i;
        }
    }
}

}  // namespace
}  // namespace serwer
