/*
 * Tests the field readers. BytesToText cuts a text field at its first zero byte and trims blanks
 * and control bytes from both ends, keeping code page 1250 bytes. BytesToHex prints bytes as
 * upper-case hex, and BcdToNumber and BcdByteToNumber read packed decimal, throwing
 * ConversionError on a nibble above nine.
 */
#include "protocol/byte_fields.h"

#include <gtest/gtest.h>

#include <vector>

#include "protocol/conversion_error.h"

namespace serwer {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Copies the text's bytes, so a string_view built with a length keeps its embedded zeros.
ByteVector FromText(std::string_view text) {
    return ByteVector(text.begin(), text.end());
}

TEST(BytesToText, RegistrationFields) {
    const struct {
        const char* legend;
        ByteVector field;
        std::string text;
    } cases[] = {
        {"ends at the first zero", FromText(std::string_view("KR1234\0\0", 8)), "KR1234"},
        {"eight blanks", FromText("        "), ""},
        {"no zero byte", FromText(" WA 123 "), "WA 123"},
        {"controls trimmed too", FromText("\t\x01GD77\x1F\x20"), "GD77"},
        {"text after the zero is ignored", FromText(std::string_view("AB\0CDEFG", 8)), "AB"},
        {"cp1250 bytes kept",
         FromText("\xA3\xD3"
                  "D\xAF"
                  "1234"),
         "\xA3\xD3"
         "D\xAF"
         "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(BytesToText(c.field), c.text);
    }
}

TEST(BytesToHex, UnitIdentifierInUpperCase) {
    EXPECT_EQ(BytesToHex(ByteVector{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}, 1, 16),
              "001A2B3C4D5E6F70");
    EXPECT_EQ(BytesToHex(ByteVector{0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}, 1, 16),
              "ABCDEF0123456789");
    // Start and length count hex digits from one: in ABCD, two digits from the second give BC. A
    // range past the end is clipped, and a start past the end gives an empty string.
    EXPECT_EQ(BytesToHex(ByteVector{0xAB, 0xCD}, 2, 2), "BC");
    EXPECT_EQ(BytesToHex(ByteVector{0xAB, 0xCD}, 3, 10), "CD");  // cut short, never fails
    EXPECT_EQ(BytesToHex(ByteVector{0xAB}, 5, 2), "");
}

TEST(BcdToNumber, DecimalDigitsOnly) {
    EXPECT_EQ(BcdToNumber(ByteVector{0x12, 0x34}, 1, 4), 1234);
    EXPECT_EQ(BcdToNumber(ByteVector{0x00, 0x00}, 1, 4), 0);
    EXPECT_EQ(BcdToNumber(ByteVector{0x99, 0x99}, 1, 4), 9999);
    // BcdToNumber counts digits the same way: of 123456, three digits from the second read as 234.
    EXPECT_EQ(BcdToNumber(ByteVector{0x12, 0x34, 0x56}, 2, 3), 234);
    EXPECT_THROW(BcdToNumber(ByteVector{0x00, 0x1A}, 1, 4), ConversionError);
    // An empty field throws rather than reading as zero, and the error text names the hex digits
    // that were read.
    EXPECT_THROW(BcdToNumber(ByteVector{}, 1, 4), ConversionError);
    try {
        BcdToNumber(ByteVector{0x00, 0x1A}, 1, 4);
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("001A"), std::string::npos);
    }
}

TEST(BcdByteToNumber, DecimalDigitsOnly) {
    EXPECT_EQ(BcdByteToNumber(0x59), 59);
    EXPECT_EQ(BcdByteToNumber(0x00), 0);
    EXPECT_THROW(BcdByteToNumber(0x5A), ConversionError);
    EXPECT_THROW(BcdByteToNumber(0xA0), ConversionError);
}

}  // namespace
}  // namespace serwer
