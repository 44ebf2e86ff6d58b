#include "protocol/coordinates.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "protocol/byte_fields.h"

namespace serwer {
namespace {

constexpr double kMaxMinutes = 60.0;
constexpr double kMaxSeconds = 60.0;
const std::string kFailedCoordinate = "0";

// Hemisphere flags in the high nibble of byte 14.
constexpr int kNorthEast = 0;
constexpr int kNorthWest = 1;
constexpr int kSouthEast = 2;
constexpr int kSouthWest = 3;

// "<separator><digits>" as a real number; nothing when anything but decimal digits follows.
std::optional<double> ParseFraction(std::string_view text, char decimalSeparator) {
    if (text.size() < 2 || text.front() != decimalSeparator ||
        !ParseDecimalDigits(text.substr(1))) {
        return std::nullopt;
    }
    const std::string plain = "0." + std::string(text.substr(1));
    double value = 0;
    std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return value;
}

// Steps shared by both coordinates: range check, degrees, formatting; "0" on any failure.
std::string DegreesText(std::optional<std::int64_t> degrees, std::optional<std::int64_t> minutes,
                        std::optional<double> fraction, std::string_view hemisphere,
                        char decimalSeparator) {
    if (!degrees || !minutes || !fraction) {
        return kFailedCoordinate;
    }
    const double seconds = *fraction * 60.0;
    if (*minutes < 0 || *minutes > kMaxMinutes || seconds < 0.0 || seconds > kMaxSeconds) {
        return kFailedCoordinate;
    }
    const double value = double(*degrees) + double(*minutes) / 60.0 + seconds / 3600.0;
    return FormatFixed(value, 7, decimalSeparator) + std::string(hemisphere);
}

}  // namespace

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        return {};
    }
    std::string out(text, end);
    for (char& c : out) {
        if (c == '.') {
            c = decimalSeparator;
        }
    }
    return out;
}

std::string DecodeLatitude(std::span<const std::uint8_t, 4> bytes, char decimalSeparator) {
    const int flags = bytes[0] >> 4;
    const std::string_view hemisphere = (flags == kNorthEast || flags == kNorthWest)   ? "N"
                                        : (flags == kSouthEast || flags == kSouthWest) ? "S"
                                                                                       : "";
    // The tens digit of the degrees is written in decimal, so a nibble above 9 gives two
    // characters and shifts every field after it.
    std::string text = std::to_string(bytes[0] & 0x0F) + BytesToHex(bytes.subspan(1), 1, 6);
    text.insert(4, 1, decimalSeparator);
    const std::string_view view = text;
    return DegreesText(ParseDecimalDigits(view.substr(0, 2)), ParseDecimalDigits(view.substr(2, 2)),
                       ParseFraction(view.substr(4, 6), decimalSeparator), hemisphere,
                       decimalSeparator);
}

std::string DecodeLongitude(std::span<const std::uint8_t, 5> bytes, char decimalSeparator) {
    const int flags = bytes[4] >> 4;
    const std::string_view hemisphere = (flags == kNorthEast || flags == kSouthEast)   ? "E"
                                        : (flags == kNorthWest || flags == kSouthWest) ? "W"
                                                                                       : "";
    const std::string digits = BytesToHex(bytes.first<4>(), 1, 8);
    const std::string_view view = digits;
    const std::string fraction = std::string(1, decimalSeparator) + digits.substr(5, 3);
    return DegreesText(ParseDecimalDigits(view.substr(0, 3)), ParseDecimalDigits(view.substr(3, 2)),
                       ParseFraction(fraction, decimalSeparator), hemisphere, decimalSeparator);
}

}  // namespace serwer
