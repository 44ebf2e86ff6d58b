/*
 * Turns the speed, mileage, engine and fuel fields of an older-layout status record into numbers
 * and the texts shown to users.
 */
#include "protocol/value_decoders.h"

#include <algorithm>

namespace serwer {
namespace {

constexpr int kMaxFuelPercent = 100;
constexpr int kFirstProbeFault = 250;  // probe readings 250..255 report a probe fault

const std::string kEngineOn = "ZA\xA3";   // "ZAŁ"
const std::string kEngineOff = "WY\xA3";  // "WYŁ"
const std::string kProbeFault =
    "b\xB3\xB9"
    "d";  // "błąd"
const std::string kFloatPrefix = "Plywak-";
const std::string kProbePrefix = "Sonda-";

// reading / 2 rounded to the nearest integer, a half going to the even neighbour.
int HalfRoundedToEven(int reading) {
    // For example, reading 5 gives 2 (2.5 goes to the even 2), and reading 7 gives 4 (3.5 goes to
    // the even 4).
    const int whole = reading / 2;
    if (reading % 2 == 0) {
        return whole;
    }
    return whole % 2 == 0 ? whole : whole + 1;
}

std::string PercentText(const std::string& prefix, int percent) {
    return prefix + std::to_string(percent) + " %";
}

}  // namespace

double DecodeSpeed(std::span<const std::uint8_t, 3> bytes) {
    // Six BCD digits in hundredths: 0x01 0x23 0x45 gives 12345, which is 123.45 km/h.
    return double(BcdToNumber(bytes, 1, 6)) / 100.0;
}

std::int32_t DecodeMileage(std::span<const std::uint8_t, 2> bytes) {
    // Four BCD digits counted in hundreds: 0x12 0x34 gives 1234 * 100 = 123400.
    return std::int32_t(BcdToNumber(bytes, 1, 4) * 100);
}

bool EngineRunning(const TStatusRecord& record) {
    return (record[status_field::kDeviceBits] & device_bit::kEngine) != 0;
}

std::string SpeedText(double kmPerHour, char decimalSeparator) {
    return FormatFixed(kmPerHour, 2, decimalSeparator) + " Km/h";
}

std::string EngineText(const TStatusRecord& record) {
    return EngineRunning(record) ? kEngineOn : kEngineOff;
}

std::string FuelText(const TStatusRecord& record) {
    const int reading = record[status_field::kFuelReading];
    if (record[status_field::kFuelSensorType] == kFloatSensor) {
        // With the engine off, a float sensor gives the prefix alone, with no percentage.
        if (!EngineRunning(record)) {
            return kFloatPrefix;
        }
        // A float reading is already a percentage and is only capped at 100.
        return PercentText(kFloatPrefix, std::min(reading, kMaxFuelPercent));
    }
    // Readings 250..255 are checked before halving, so they never show as a percentage.
    if (reading >= kFirstProbeFault) {
        return kProbePrefix + kProbeFault;
    }
    // Probe readings count half percents: 201 gives 100.5, rounded to 100, and 249 gives 124,
    // which is capped to 100.
    return PercentText(kProbePrefix, std::min(HalfRoundedToEven(reading), kMaxFuelPercent));
}

}  // namespace serwer
