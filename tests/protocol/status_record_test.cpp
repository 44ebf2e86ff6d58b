/*
 * Tests TakeStatusRecord, which accepts a text made of one record's bytes plus kStatusTextEnd and
 * refuses an empty text or one that is a byte shorter or longer. Variant marker 0 gives the old
 * layout, which is the text as it is. Marker 0x01 gives the new layout, converted so that bytes
 * 0..42 stay, 43 and 44 move to 47 and 48, 45 and 46 move to 51 and 52, and all other bytes are as
 * in a default TStatusRecord.
 */
#include "protocol/status_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace serwer {

// A failing comparison prints the record as hex, 32 bytes a line.
void PrintTo(const TStatusRecord& record, std::ostream* os) {
    // It sits in namespace serwer, not the unnamed one, so GoogleTest finds it by
    // argument-dependent lookup when a comparison fails.
    for (std::size_t i = 0; i < record.bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", record.bytes[i]);
        *os << (i % 32 == 0 ? "\n  " : " ") << hex;
    }
}

namespace {

// A status text whose every byte differs from its neighbours, so a misplaced copy shows.
std::string DistinctText(std::uint8_t variantMarker) {
    std::string text;
    for (std::size_t i = 0; i < kStatusRecordSize; ++i) {
        text += char(0x80 + i);
    }
    // Overwrites the marker byte to choose the layout under test.
    text[status_field::kVariantMarker] = char(variantMarker);
    text += char(kStatusTextEnd);
    return text;
}

TEST(StatusRecord, OldLayoutIsTheTextUnchanged) {
    const std::string text = DistinctText(0);
    const auto taken = TakeStatusRecord(text);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->layout, StatusLayout::Old);
    for (std::size_t i = 0; i < kStatusRecordSize; ++i) {
        EXPECT_EQ(taken->record.bytes[i], std::uint8_t(text[i])) << "byte " << i;
    }
}

TEST(StatusRecord, NewLayoutMovesFuelAndMileageAndZeroesTheRest) {
    const std::string text = DistinctText(0x01);
    const auto taken = TakeStatusRecord(text);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->layout, StatusLayout::New);

    TStatusRecord expected;
    for (std::size_t i = 0; i < 43; ++i) {
        expected.bytes[i] = std::uint8_t(text[i]);
    }
    expected.bytes[47] = std::uint8_t(text[43]);  // fuel sensor type
    expected.bytes[48] = std::uint8_t(text[44]);  // fuel reading
    expected.bytes[51] = std::uint8_t(text[45]);  // mileage, same byte order
    expected.bytes[52] = std::uint8_t(text[46]);
    EXPECT_EQ(taken->record, expected);
}

TEST(StatusRecord, NewLayoutIgnoresItsBytesFrom47On) {
    TNewStatusRecord a, b;
    a.bytes.fill(0x11);
    b.bytes = a.bytes;
    // Each byte from 47 on gets a value other than a's 0x11, so any of these bytes that the
    // conversion read would show.
    for (std::size_t i = 47; i < kStatusRecordSize; ++i) {
        b.bytes[i] = std::uint8_t(0xE0 ^ i);
    }
    EXPECT_EQ(ConvertStatusRecord(a), ConvertStatusRecord(b));
}

TEST(StatusRecord, OnlyA128ByteTextIsARecord) {
    const std::string text = DistinctText(0);
    EXPECT_FALSE(TakeStatusRecord(""));
    EXPECT_FALSE(TakeStatusRecord(text.substr(0, 127)));
    EXPECT_FALSE(TakeStatusRecord(text + "$"));
}

TEST(StatusRecord, RawRegistrationKeepsZeroBytes) {
    TStatusRecord record;
    const std::string field("KR12\0\0 x", 8);
    std::copy(field.begin(), field.end(), record.bytes.begin() + status_field::kRegistration);
    // The field comes back byte for byte, including its zeros and the text after them.
    EXPECT_EQ(RawRegistration(record), field);
}

}  // namespace
}  // namespace serwer
