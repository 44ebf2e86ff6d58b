/*
 * Turns readable status fields into the fixed-size record, the record plus its end byte, and the
 * escaped form that goes on the wire. BuildStatusRecord starts from an all-zero record and writes
 * each field at its offset, with helpers for text, angles, fuel and mileage. Each numeric field is
 * range-checked before it is packed, and a value that does not fit throws std::invalid_argument.
 * Patches are written last, over whatever the fields put there. The identifier can be formatted as
 * hexadecimal and parsed back, and parsing reports bad input as an empty optional.
 */
#include "unit-sim/status_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "protocol/bcd.h"
#include "protocol/byte_fields.h"
#include "protocol/escaping.h"

namespace serwer::unit_sim {
namespace {

// Both bounds are inclusive, so RequireRange(100, 0, 99, "x") throws "x out of range 0..99: 100".
void RequireRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) {
        throw std::invalid_argument(std::string(what) + " out of range " + std::to_string(low) +
                                    ".." + std::to_string(high) + ": " + std::to_string(value));
    }
}

// The value as exactly `width` decimal digits with leading zeros.
std::string Digits(int value, int width) {
    // Callers check the range first, so the value always fits the width: Digits(7, 3) gives "007"
    // and never more digits than the field holds.
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// The whole field is zeroed before the copy, so shorter text is zero padded, and text of exactly
// width bytes has no terminator.
void WriteText(std::string_view text, std::size_t width, std::uint8_t* out, const char* what) {
    if (text.size() > width) {
        throw std::invalid_argument(std::string(what) + " longer than " + std::to_string(width) +
                                    " bytes: '" + std::string(text) + "'");
    }
    std::fill_n(out, width, std::uint8_t{0});
    std::transform(text.begin(), text.end(), out, [](char c) { return std::uint8_t(c); });
}

void WriteAngles(const StatusFields& f, StatusRecordBytes& r) {
    RequireRange(f.longitude.degrees, 0, 999, "longitude degrees");
    RequireRange(f.longitude.minutes, 0, 99, "longitude minutes");
    RequireRange(f.longitude.thousandths, 0, 999, "longitude thousandths");
    RequireRange(f.latitude.degrees, 0, 99, "latitude degrees");
    RequireRange(f.latitude.minutes, 0, 99, "latitude minutes");
    RequireRange(f.latitude.thousandths, 0, 999, "latitude thousandths");
    // The nibble goes in the high half of a byte, so 0..15 is the most it can hold.
    RequireRange(f.hemispheres, 0, 15, "hemisphere nibble");

    // dddmmfff in four bytes.
    PackBcdDigits(Digits(f.longitude.degrees, 3) + Digits(f.longitude.minutes, 2) +
                      Digits(f.longitude.thousandths, 3),
                  &r[status_field::kLongitude]);
    // The tens digit of the latitude shares its byte with the hemisphere flags; the rest,
    // dmmfff, fills three bytes.
    r[status_field::kHemispheres] = std::uint8_t(f.hemispheres << 4 | f.latitude.degrees / 10);
    // For latitude 52°12.345' the shared byte holds the hemisphere nibble and 5, and "2" + "12" +
    // "345" = "212345" fills the three BCD bytes.
    PackBcdDigits(Digits(f.latitude.degrees % 10, 1) + Digits(f.latitude.minutes, 2) +
                      Digits(f.latitude.thousandths, 3),
                  &r[status_field::kLatitude]);
}

// 0..9999 is four decimal digits, which is what the two mileage bytes hold; they are written in
// the order ToBcdPair returns them.
void WriteFuelAndMileage(const StatusFields& f, StatusRecordBytes& r) {
    RequireRange(f.mileageHundreds, 0, 9999, "mileage in hundreds");
    const auto mileage = ToBcdPair(f.mileageHundreds);
    const bool newLayout = f.layout == StatusLayout::New;
    const std::size_t type =
        newLayout ? new_status_field::kFuelSensorType : status_field::kFuelSensorType;
    const std::size_t reading =
        newLayout ? new_status_field::kFuelReading : status_field::kFuelReading;
    const std::size_t mileageAt = newLayout ? new_status_field::kMileage : status_field::kMileage;
    r[type] = f.fuelSensorType;
    r[reading] = f.fuelReading;
    r[mileageAt] = mileage[0];
    r[mileageAt + 1] = mileage[1];
    if (newLayout) {
        // Only the newer layout writes the marker, and a zero marker is refused here.
        if (f.newLayoutMarker == 0) {
            throw std::invalid_argument("the marker of the newer layout must not be 0");
        }
        r[status_field::kVariantMarker] = f.newLayoutMarker;
    }
}

}  // namespace

Angle AngleFromDegrees(double degrees) {
    // The sign is dropped, and the value is counted in thousandths of a minute before being split.
    // For 52.20575° the total is 3132345, giving {52, 12, 345}. Rounding before the split lets a
    // carry reach the degrees, so 19.999999° gives {20, 0, 0} and never 60 minutes.
    const long long total = std::llround(std::fabs(degrees) * 60000.0);
    return Angle{int(total / 60000), int(total % 60000 / 1000), int(total % 1000)};
}

std::uint8_t HemisphereNibble(bool south, bool west) {
    // The south flag is worth 2 and the west flag 1, so south-west gives 3.
    return std::uint8_t((south ? 2 : 0) + (west ? 1 : 0));
}

StatusRecordBytes BuildStatusRecord(const StatusFields& f) {
    namespace sf = status_field;
    // Zero-initialised, so any byte no field writes is sent as 0.
    StatusRecordBytes r{};

    WriteText(f.driverCode, sf::kDriverCodeWidth, &r[sf::kDriverCode], "driver code");
    r[sf::kDay] = ToBcdByte(f.time.day);
    r[sf::kMonth] = ToBcdByte(f.time.month);
    r[sf::kYear] = ToBcdByte(f.time.year);
    r[sf::kHour] = ToBcdByte(f.time.hour);
    r[sf::kMinute] = ToBcdByte(f.time.minute);
    r[sf::kDeviceBits] =
        std::uint8_t((f.engine ? device_bit::kEngine : 0) | (f.urz1 ? device_bit::kUrz1 : 0) |
                     (f.urz2 ? device_bit::kUrz2 : 0) | (f.urz3 ? device_bit::kUrz3 : 0));
    WriteAngles(f, r);
    r[sf::kGpsState] = f.gpsState;
    RequireRange(f.speedHundredths, 0, 999999, "speed in hundredths of km/h");
    PackBcdDigits(Digits(f.speedHundredths, 6), &r[sf::kSpeed]);
    std::copy(f.unitId.begin(), f.unitId.end(), &r[sf::kUnitId]);
    WriteText(f.registration, sf::kRegistrationWidth, &r[sf::kRegistration], "registration");
    WriteFuelAndMileage(f, r);

    // Patches are applied in list order, so a later patch at the same offset wins.
    for (const auto& [offset, value] : f.patches) {
        if (offset >= kStatusRecordSize) {
            throw std::invalid_argument("patch offset beyond the record: " +
                                        std::to_string(offset));
        }
        r[offset] = value;
    }
    return r;
}

std::string BuildStatusText(const StatusFields& fields) {
    const auto record = BuildStatusRecord(fields);
    std::string text(record.begin(), record.end());
    text += char(kStatusTextEnd);
    return text;
}

std::string BuildStatusWire(const StatusFields& fields) {
    // "$" is not one of the escaped values, so escaping the whole text leaves it as it is.
    return EscapeText(BuildStatusText(fields));
}

std::string FormatUnitId(const UnitId& id) {
    return BytesToHex(id, 1, 16);
}

// Only exactly 16 digits are accepted, read as pairs with the high nibble first, so "0011…" gives
// 0x00, 0x11.
std::optional<UnitId> ParseUnitId(std::string_view hex) {
    if (hex.size() != 16) {
        return std::nullopt;
    }
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    UnitId id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = nibble(hex[2 * i]);
        const int low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        id[i] = std::uint8_t(high << 4 | low);
    }
    return id;
}

}  // namespace serwer::unit_sim
