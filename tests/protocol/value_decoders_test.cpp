/*
 * Tests the value decoders. DecodeSpeed reads six packed-decimal digits as hundredths of km/h, and
 * SpeedText prints them with two decimals and the given separator. EngineText picks one of two
 * texts from bit 7 of the device bits, and FuelText reads the fuel byte according to the sensor
 * type.
 */
#include "protocol/value_decoders.h"

#include <gtest/gtest.h>

#include <array>

#include "protocol/conversion_error.h"

namespace serwer {
namespace {

TEST(DecodeSpeed, HundredthsOfKmPerHour) {
    const struct {
        std::array<std::uint8_t, 3> bytes;
        std::string dot, comma;
    } cases[] = {
        {{0x01, 0x23, 0x45}, "123.45 Km/h", "123,45 Km/h"},
        {{0x00, 0x00, 0x00}, "0.00 Km/h", "0,00 Km/h"},
        {{0x99, 0x99, 0x99}, "9999.99 Km/h", "9999,99 Km/h"},
        {{0x00, 0x00, 0x99}, "0.99 Km/h", "0,99 Km/h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dot);
        EXPECT_EQ(SpeedText(DecodeSpeed(c.bytes), '.'), c.dot);
        EXPECT_EQ(SpeedText(DecodeSpeed(c.bytes), ','), c.comma);
    }
    // 0x01 0x23 0x45 is 12345 hundredths, or 123.45 km/h; a nibble above nine throws.
    EXPECT_DOUBLE_EQ(DecodeSpeed(std::array<std::uint8_t, 3>{0x01, 0x23, 0x45}), 123.45);
    EXPECT_THROW(DecodeSpeed(std::array<std::uint8_t, 3>{0x01, 0x2B, 0x45}), ConversionError);
}

TStatusRecord FuelRecord(std::uint8_t sensorType, std::uint8_t reading, bool engine) {
    TStatusRecord record;
    record.bytes[status_field::kFuelSensorType] = sensorType;
    record.bytes[status_field::kFuelReading] = reading;
    record.bytes[status_field::kDeviceBits] = engine ? 0x8F : 0x7F;  // other bits do not count
    return record;
}

TEST(EngineText, FromBit7) {
    EXPECT_EQ(EngineText(FuelRecord(0, 0, true)), "ZA\xA3");
    EXPECT_EQ(EngineText(FuelRecord(0, 0, false)), "WY\xA3");
}

TEST(FuelText, FloatSensorAndProbe) {
    const struct {
        std::uint8_t type, reading;
        bool engine;
        std::string text;
    } cases[] = {
        {3, 57, true, "Plywak-57 %"},
        {3, 150, true, "Plywak-100 %"},
        {3, 150, false, "Plywak-"},
        {3, 0, true, "Plywak-0 %"},
        {0, 115, true, "Sonda-58 %"},  // 57.5 rounds to the even 58
        {0, 117, true, "Sonda-58 %"},  // 58.5 rounds to the even 58
        {1, 116, false, "Sonda-58 %"},
        {0, 1, true, "Sonda-0 %"},  // 0.5 rounds to 0
        {0, 3, true, "Sonda-2 %"},  // 1.5 rounds to 2
        {0, 230, true, "Sonda-100 %"},
        {0, 249, true, "Sonda-100 %"},
        {0, 250, true,
         "Sonda-b\xB3\xB9"
         "d"},
        {0, 251, false,
         "Sonda-b\xB3\xB9"
         "d"},
        {0, 255, true,
         "Sonda-b\xB3\xB9"
         "d"},
    };
    // Type 3 shows the reading as a percent capped at 100, and nothing after the dash when the
    // engine is off. Types 0 and 1 show half the reading, rounded and capped at 100, whatever the
    // engine; readings of 250, 251 and 255 give a fixed error word instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " reading " << int(c.reading)
                                          << " engine " << c.engine);
        EXPECT_EQ(FuelText(FuelRecord(c.type, c.reading, c.engine)), c.text);
    }
}

}  // namespace
}  // namespace serwer
