#pragma once
// The status record a simulated unit sends, built from readable field values. The unit writes
// the same bytes the server's decoders read: BCD time, position and speed, the identifier and
// registration as they are, and, in the newer layout, fuel and mileage at their moved offsets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/status_record.h"

namespace serwer::unit_sim {

using UnitId = std::array<std::uint8_t, status_field::kUnitIdWidth>;

// The unit's own clock, which runs in UTC; year counted after 2000. Values are written as
// BCD without a calendar check, so an impossible date (day 0, hour 24) can be sent on purpose.
struct UnitTime {
    int day = 15;
    int month = 3;
    int year = 11;
    int hour = 14;
    int minute = 5;
};

// Degrees, whole minutes and thousandths of a minute, as the unit counts them.
struct Angle {
    int degrees = 0;
    int minutes = 0;
    int thousandths = 0;
};

// The absolute value of decimal degrees, rounded to the nearest thousandth of a minute.
Angle AngleFromDegrees(double degrees);

// The hemisphere nibble of record byte 14 (0 north-east, 1 north-west, 2 south-east, 3 south-west).
std::uint8_t HemisphereNibble(bool south, bool west);
inline constexpr std::uint8_t kNoHemisphere = 4;

struct StatusFields {
    // Code page 1250 bytes. Shorter than 8 bytes: zero padded; exactly 8: sent as they are.
    std::string registration = "WX12345";
    UnitId unitId = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    UnitTime time;
    Angle latitude = {52, 12, 345};
    Angle longitude = {19, 23, 456};
    std::uint8_t hemispheres = 0;  // HemisphereNibble, or 4..15 for none
    std::uint8_t gpsState = kGpsAvailable;
    int speedHundredths = 0;  // hundredths of km/h, 0..999999
    // Up to 3 bytes, zero padded; empty means no driver identifier.
    std::string driverCode;
    bool engine = false;
    bool urz1 = false;
    bool urz2 = false;
    bool urz3 = false;
    std::uint8_t fuelSensorType = kFloatSensor;
    std::uint8_t fuelReading = 0;
    int mileageHundreds = 0;  // 0..9999
    StatusLayout layout = StatusLayout::Old;
    std::uint8_t newLayoutMarker = 1;  // byte 53 of the newer layout; must not be 0
    // Raw bytes written last, over whatever the fields put there: (offset, value), offset < 127.
    // For what the fields cannot express, such as a letter digit in a BCD field.
    std::vector<std::pair<std::size_t, std::uint8_t>> patches;
};

// The 127-byte record. std::invalid_argument when a value does not fit its field.
StatusRecordBytes BuildStatusRecord(const StatusFields& fields);

// The record and its "$": the 128 bytes the server reads once unescaped.
std::string BuildStatusText(const StatusFields& fields);

// The status text as it travels: escaped, so it may be longer than 128 bytes.
std::string BuildStatusWire(const StatusFields& fields);

// 16 upper-case hexadecimal digits, as the server shows the identifier.
std::string FormatUnitId(const UnitId& id);

// 16 hexadecimal digits (either case) as an identifier; nothing otherwise.
std::optional<UnitId> ParseUnitId(std::string_view hex);

}  // namespace serwer::unit_sim
