#include "protocol/coordinates.h"

#include <gtest/gtest.h>

#include <array>

namespace serwer {
namespace {

TEST(DecodeLatitude, Examples) {
    const struct {
        const char* legend;
        std::array<std::uint8_t, 4> bytes;  // record bytes 14..17
        std::string text;
    } cases[] = {
        {"north", {0x05, 0x21, 0x23, 0x45}, "52.2057500N"},
        {"north, west flag", {0x15, 0x21, 0x23, 0x45}, "52.2057500N"},
        {"south", {0x25, 0x21, 0x23, 0x45}, "52.2057500S"},
        {"south, west flag", {0x35, 0x21, 0x23, 0x45}, "52.2057500S"},
        {"no hemisphere", {0x45, 0x21, 0x23, 0x45}, "52.2057500"},
        {"minutes of 60 pass", {0x05, 0x26, 0x00, 0x00}, "53.0000000N"},
        {"minutes of 61 fail", {0x05, 0x26, 0x10, 0x00}, "0"},
        {"letter digit in the minutes", {0x05, 0x2A, 0x23, 0x45}, "0"},
        {"letter digit in the fraction", {0x05, 0x21, 0x2F, 0x45}, "0"},
        // A tens nibble above 9 is written as two decimal digits and shifts the fields.
        {"tens nibble 12", {0x0C, 0x34, 0x56, 0x78}, "12.5761300N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(DecodeLatitude(c.bytes, '.'), c.text);
    }
}

TEST(DecodeLongitude, Examples) {
    const struct {
        const char* legend;
        std::array<std::uint8_t, 5> bytes;  // record bytes 10..14
        std::string text;
    } cases[] = {
        {"east", {0x01, 0x92, 0x34, 0x56, 0x05}, "19.3909333E"},
        {"west", {0x01, 0x92, 0x34, 0x56, 0x35}, "19.3909333W"},
        {"west, north flag", {0x01, 0x92, 0x34, 0x56, 0x15}, "19.3909333W"},
        {"east, south flag", {0x01, 0x92, 0x34, 0x56, 0x25}, "19.3909333E"},
        {"no hemisphere", {0x01, 0x92, 0x34, 0x56, 0xF5}, "19.3909333"},
        {"minutes of 60 pass", {0x01, 0x96, 0x00, 0x00, 0x05}, "20.0000000E"},
        {"minutes of 73 fail", {0x01, 0x97, 0x34, 0x56, 0x05}, "0"},
        {"letter digit in the degrees", {0x0A, 0x92, 0x34, 0x56, 0x05}, "0"},
        {"letter digit in the fraction", {0x01, 0x92, 0x34, 0x5B, 0x05}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(DecodeLongitude(c.bytes, '.'), c.text);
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
