/*
 * Tests the packed-decimal helpers. ToBcdPair splits 0..9999 into two bytes of two digits each,
 * with the thousands and hundreds in the first byte. FromBcdPair returns nullopt and
 * BcdPairToNumber throws ConversionError when any nibble is above nine. The two readers are
 * compared on all 65536 byte pairs, and the error text is checked to name the pair as four
 * upper-case hex digits, high byte first.
 */
#include "protocol/bcd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "protocol/conversion_error.h"

namespace serwer {
namespace {

// Each row is checked both ways; packing does no escaping, so 3 and 10 come out as the bytes 0x03
// and 0x10 unchanged.
TEST(BcdPair, PacksFourDigitsTwoToAByte) {
    const struct {
        const char* legend;
        int number;
        BcdPair bytes;
    } rows[] = {
        {"zero", 0, {0x00, 0x00}},
        {"one digit", 5, {0x00, 0x05}},
        {"three digits", 123, {0x01, 0x23}},
        {"a number byte that is ETX", 3, {0x00, 0x03}},
        {"a number byte that is DLE", 10, {0x00, 0x10}},
        {"round thousand", 1000, {0x10, 0x00}},
        {"last page of the memory", 1023, {0x10, 0x23}},
        {"largest", 9999, {0x99, 0x99}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(ToBcdPair(row.number), row.bytes);
        EXPECT_EQ(FromBcdPair(row.bytes[0], row.bytes[1]), row.number);
        EXPECT_EQ(BcdPairToNumber(row.bytes[0], row.bytes[1]), row.number);
    }
}

// Walks the whole range, so every number that FitsBcdPair accepts must round-trip through both
// readers.
TEST(BcdPair, EveryFourDigitNumberComesBack) {
    for (int number = 0; number <= 9999; ++number) {
        ASSERT_TRUE(FitsBcdPair(number)) << number;
        const BcdPair bytes = ToBcdPair(number);
        ASSERT_EQ(FromBcdPair(bytes[0], bytes[1]), number);
        ASSERT_EQ(BcdPairToNumber(bytes[0], bytes[1]), number);
    }
}

// The server fails the reading on such a number and logs the error's text; the simulator records
// the number as unreadable.
TEST(BcdPair, ANibbleAboveNineIsNoNumberOnEitherSide) {
    const struct {
        const char* legend;
        BcdPair bytes;
        const char* error;
    } rows[] = {
        {"low nibble of the low byte", {0x00, 0x1A}, "'001A' is not a valid integer value"},
        {"high nibble of the high byte", {0xF0, 0x12}, "'F012' is not a valid integer value"},
        {"erased memory", {0xFF, 0xFF}, "'FFFF' is not a valid integer value"},
        {"an escape pair read as a number", {0x1B, 0x41}, "'1B41' is not a valid integer value"},
    };
    // A single bad nibble in either byte is enough for both readers to refuse the pair.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(FromBcdPair(row.bytes[0], row.bytes[1]), std::nullopt);
        try {
            BcdPairToNumber(row.bytes[0], row.bytes[1]);
            ADD_FAILURE() << "no ConversionError";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
    }
}

// The simulator's reader and the server's must never disagree on what a unit or the server sent.
TEST(BcdPair, BothReadersAgreeOnEveryTwoBytes) {
    // Where FromBcdPair gives a number, BcdPairToNumber must give the same one; where it gives
    // none, BcdPairToNumber must throw.
    for (int high = 0; high <= 0xFF; ++high) {
        for (int low = 0; low <= 0xFF; ++low) {
            const auto h = std::uint8_t(high);
            const auto l = std::uint8_t(low);
            const std::optional<int> number = FromBcdPair(h, l);
            if (number) {
                ASSERT_EQ(BcdPairToNumber(h, l), *number) << high << " " << low;
            } else {
                ASSERT_THROW(BcdPairToNumber(h, l), ConversionError) << high << " " << low;
            }
        }
    }
}

TEST(BcdPair, RefusesWhatFourDigitsCannotHold) {
    for (const int number : {-1, 10000, -10000}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(FitsBcdPair(number));
        // Out-of-range numbers raise std::invalid_argument when packing, not the ConversionError
        // that the readers use.
        EXPECT_THROW(ToBcdPair(number), std::invalid_argument);
    }
}

TEST(BcdDigits, PacksDecimalDigitsOnly) {
    EXPECT_EQ(ToBcdByte(59), 0x59);
    EXPECT_THROW(ToBcdByte(100), std::invalid_argument);
    EXPECT_THROW(ToBcdByte(-1), std::invalid_argument);

    // Two digits go into each output byte in order, so six digits fill three bytes as 0x01 0x23
    // 0x45. A three-digit string and a string with a letter both throw.
    std::uint8_t out[3] = {};
    PackBcdDigits("012345", out);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x23);
    EXPECT_EQ(out[2], 0x45);
    EXPECT_THROW(PackBcdDigits("123", out), std::invalid_argument);
    EXPECT_THROW(PackBcdDigits("1A", out), std::invalid_argument);
}

}  // namespace
}  // namespace serwer
