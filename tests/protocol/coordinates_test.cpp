/*
 * Tests the decoding of packed-decimal coordinates into text with seven decimals and a hemisphere
 * letter, and into signed degrees with south and west negative. The digits give whole degrees,
 * then minutes with three decimals: 0x05 0x21 0x23 0x45 is 52 degrees 12.345 minutes, and 52 +
 * 12.345 / 60 = 52.20575. Minutes up to exactly 60 pass; more minutes, or any nibble above nine,
 * give the text 0 and no degrees.
 */
#include "protocol/coordinates.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace serwer {
namespace {

// Passes when both are empty, or when both are set and within 1e-9 of each other, which absorbs
// the rounding of the division by 60.
void ExpectDegrees(std::optional<double> actual, std::optional<double> expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9);
    }
}

TEST(DecodeLatitude, Examples) {
    // Byte 14 ends the longitude and starts the latitude. Its high nibble holds the flags, 0x20
    // for south and 0x10 for west, and each coordinate reads only its own flag; a set 0x40 leaves
    // no hemisphere. Its low nibble is the latitude's tens digit.
    const struct {
        const char* legend;
        std::array<std::uint8_t, 4> bytes;  // record bytes 14..17
        std::string text;
        std::optional<double> degrees;  // signed: south and west negative
    } cases[] = {
        {"north", {0x05, 0x21, 0x23, 0x45}, "52.2057500N", 52.20575},
        {"north, west flag", {0x15, 0x21, 0x23, 0x45}, "52.2057500N", 52.20575},
        {"south", {0x25, 0x21, 0x23, 0x45}, "52.2057500S", -52.20575},
        {"south, west flag", {0x35, 0x21, 0x23, 0x45}, "52.2057500S", -52.20575},
        {"no hemisphere", {0x45, 0x21, 0x23, 0x45}, "52.2057500", std::nullopt},
        {"minutes of 60 pass", {0x05, 0x26, 0x00, 0x00}, "53.0000000N", 53.0},
        {"minutes of 61 fail", {0x05, 0x26, 0x10, 0x00}, "0", std::nullopt},
        {"letter digit in the minutes", {0x05, 0x2A, 0x23, 0x45}, "0", std::nullopt},
        {"letter digit in the fraction", {0x05, 0x21, 0x2F, 0x45}, "0", std::nullopt},
        // A tens nibble above 9 is written as two decimal digits and shifts the fields.
        {"tens nibble 12", {0x0C, 0x34, 0x56, 0x78}, "12.5761300N", 12 + 34.5678 / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(DecodeLatitude(c.bytes, '.'), c.text);
        ExpectDegrees(DecodeLatitudeDegrees(c.bytes), c.degrees);
    }
}

// 0x01 0x92 0x34 0x56 reads as 19 degrees 23.456 minutes, which is 19.3909333 degrees, and the
// last byte carries the flags. With 0x97 the minutes become 73.456, so decoding fails.
TEST(DecodeLongitude, Examples) {
    const struct {
        const char* legend;
        std::array<std::uint8_t, 5> bytes;  // record bytes 10..14
        std::string text;
        std::optional<double> degrees;  // signed: south and west negative
    } cases[] = {
        {"east", {0x01, 0x92, 0x34, 0x56, 0x05}, "19.3909333E", 19 + 23.456 / 60},
        {"west", {0x01, 0x92, 0x34, 0x56, 0x35}, "19.3909333W", -(19 + 23.456 / 60)},
        {"west, north flag", {0x01, 0x92, 0x34, 0x56, 0x15}, "19.3909333W", -(19 + 23.456 / 60)},
        {"east, south flag", {0x01, 0x92, 0x34, 0x56, 0x25}, "19.3909333E", 19 + 23.456 / 60},
        {"no hemisphere", {0x01, 0x92, 0x34, 0x56, 0xF5}, "19.3909333", std::nullopt},
        {"minutes of 60 pass", {0x01, 0x96, 0x00, 0x00, 0x05}, "20.0000000E", 20.0},
        {"minutes of 73 fail", {0x01, 0x97, 0x34, 0x56, 0x05}, "0", std::nullopt},
        {"letter digit in the degrees", {0x0A, 0x92, 0x34, 0x56, 0x05}, "0", std::nullopt},
        {"letter digit in the fraction", {0x01, 0x92, 0x34, 0x5B, 0x05}, "0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(DecodeLongitude(c.bytes, '.'), c.text);
        ExpectDegrees(DecodeLongitudeDegrees(c.bytes), c.degrees);
    }
}

TEST(Coordinates, UseTheGivenDecimalSeparator) {
    EXPECT_EQ(DecodeLatitude(std::array<std::uint8_t, 4>{0x05, 0x21, 0x23, 0x45}, ','),
              "52,2057500N");
    EXPECT_EQ(DecodeLongitude(std::array<std::uint8_t, 5>{0x01, 0x92, 0x34, 0x56, 0x05}, ','),
              "19,3909333E");
}

}  // namespace
}  // namespace serwer
