#pragma once
// The status record a tracking unit sends on connecting: 127 bytes with no terminator, length or
// checksum, followed on the wire by "$". It comes in two layouts of the same length that differ
// only in where fuel and mileage lie; byte 53 tells them apart. Everything downstream reads the
// older layout, TStatusRecord, so a newer record is converted first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace serwer {

inline constexpr std::size_t kStatusRecordSize = 127;
inline constexpr std::size_t kStatusTextSize = 128;  // the record and its "$", once unescaped
inline constexpr std::uint8_t kStatusTextEnd = '$';

// Field offsets of TStatusRecord (counted from the first byte of the status text).
namespace status_field {
inline constexpr std::size_t kDriverCode = 1;  // 3 characters, three zero bytes: no driver
inline constexpr std::size_t kDay = 4;         // BCD 01..31
inline constexpr std::size_t kMonth = 5;       // BCD 01..12
inline constexpr std::size_t kYear = 6;        // BCD, years after 2000
inline constexpr std::size_t kHour = 7;        // BCD 00..23
inline constexpr std::size_t kMinute = 8;      // BCD 00..59
inline constexpr std::size_t kDeviceBits = 9;
inline constexpr std::size_t kLongitude = 10;     // 4 bytes BCD dddmmfff
inline constexpr std::size_t kHemispheres = 14;   // high nibble flags, low nibble latitude tens
inline constexpr std::size_t kLatitude = 15;      // 3 bytes BCD dmmfff
inline constexpr std::size_t kGpsState = 19;      // 'A' or 'V'
inline constexpr std::size_t kSpeed = 20;         // 3 bytes BCD, hundredths of km/h
inline constexpr std::size_t kUnitId = 23;        // 8 bytes binary
inline constexpr std::size_t kRegistration = 31;  // 8 characters, ends at the first zero byte
inline constexpr std::size_t kFuelSensorType = 47;
inline constexpr std::size_t kFuelReading = 48;
inline constexpr std::size_t kMileage = 51;  // 2 bytes BCD, in hundreds
inline constexpr std::size_t kVariantMarker = 53;

inline constexpr std::size_t kDriverCodeWidth = 3;
inline constexpr std::size_t kUnitIdWidth = 8;
inline constexpr std::size_t kRegistrationWidth = 8;
}  // namespace status_field

// Bits of the device byte (status_field::kDeviceBits).
namespace device_bit {
inline constexpr std::uint8_t kEngine = 0x80;
inline constexpr std::uint8_t kUrz1 = 0x40;
inline constexpr std::uint8_t kUrz2 = 0x20;
inline constexpr std::uint8_t kUrz3 = 0x10;
}  // namespace device_bit

inline constexpr std::uint8_t kGpsAvailable = 'A';
inline constexpr std::uint8_t kGpsMissing = 'V';
inline constexpr std::uint8_t kFloatSensor = 3;

// Field offsets of TNewStatusRecord that differ from the older layout; bytes 0..42 are shared.
namespace new_status_field {
inline constexpr std::size_t kSharedPrefixSize = 43;
inline constexpr std::size_t kFuelSensorType = 43;
inline constexpr std::size_t kFuelReading = 44;
inline constexpr std::size_t kMileage = 45;
}  // namespace new_status_field

using StatusRecordBytes = std::array<std::uint8_t, kStatusRecordSize>;

// A field of a record as a fixed-width view; the bounds are checked at compile time.
template <std::size_t Offset, std::size_t Width>
std::span<const std::uint8_t, Width> RecordField(const StatusRecordBytes& bytes) {
    static_assert(Offset + Width <= kStatusRecordSize);
    return std::span<const std::uint8_t, Width>(bytes.data() + Offset, Width);
}

// The older layout, the one the decoders read.
struct TStatusRecord {
    StatusRecordBytes bytes{};

    template <std::size_t Offset, std::size_t Width>
    std::span<const std::uint8_t, Width> Field() const {
        return RecordField<Offset, Width>(bytes);
    }
    std::uint8_t operator[](std::size_t offset) const { return bytes.at(offset); }
    bool operator==(const TStatusRecord&) const = default;
};

// The newer layout: fuel at 43 and 44, mileage at 45 and 46, byte 53 not 0.
struct TNewStatusRecord {
    StatusRecordBytes bytes{};

    bool operator==(const TNewStatusRecord&) const = default;
};

TStatusRecord ConvertStatusRecord(const TNewStatusRecord& source);

enum class StatusLayout { Old, New };

struct TakenStatusRecord {
    TStatusRecord record;
    StatusLayout layout = StatusLayout::Old;
};

// Takes the record from the unescaped status text: bytes 0..126, converted when byte 53 is not 0.
// Nothing when the text is not exactly kStatusTextSize bytes long.
std::optional<TakenStatusRecord> TakeStatusRecord(std::string_view unescapedText);

// The registration field exactly as received, zero bytes included.
std::string RawRegistration(const TStatusRecord& record);

}  // namespace serwer
