/*
 * Decodes the latitude and longitude fields of a status record into decimal degrees.
 * LatitudeMagnitude and LongitudeMagnitude turn the BCD bytes into a digit string and cut it into
 * degrees, minutes and a fraction of a minute, which Degrees combines. The high nibble of the
 * hemisphere byte picks the letter and the sign. DegreesText formats the magnitude with
 * FormatFixed for the text decoders, and SignedDegrees multiplies it by the sign for the numeric
 * ones. Any failing step yields an empty optional, which ends as the text "0" or as no number.
 */
#include "protocol/coordinates.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "protocol/byte_fields.h"

namespace serwer {
namespace {

// Minutes pass the range check in Degrees up to and including 60.
constexpr double kMaxMinutes = 60.0;
constexpr double kMaxSeconds = 60.0;
const std::string kFailedCoordinate = "0";

// Hemisphere flags in the high nibble of byte 14.
constexpr int kNorthEast = 0;
constexpr int kNorthWest = 1;
constexpr int kSouthEast = 2;
constexpr int kSouthWest = 3;

struct Hemisphere {
    std::string_view letter;     // "" when the nibble names none
    std::optional<double> sign;  // -1 south or west, 1 north or east
};

// Nibbles 0..3 each name one latitude and one longitude hemisphere. Any other value leaves the
// letter empty and the sign unset.
Hemisphere LatitudeHemisphere(int flags) {
    if (flags == kNorthEast || flags == kNorthWest) {
        return {"N", 1.0};
    }
    if (flags == kSouthEast || flags == kSouthWest) {
        return {"S", -1.0};
    }
    return {"", std::nullopt};
}

Hemisphere LongitudeHemisphere(int flags) {
    if (flags == kNorthEast || flags == kSouthEast) {
        return {"E", 1.0};
    }
    if (flags == kNorthWest || flags == kSouthWest) {
        return {"W", -1.0};
    }
    return {"", std::nullopt};
}

// ".<digits>" as a real number; nothing when anything but decimal digits follows.
std::optional<double> ParseFraction(std::string_view text) {
    // At least one digit must follow the point. Here ParseDecimalDigits serves only as the digit
    // check; its number is not used.
    if (text.size() < 2 || text.front() != '.' || !ParseDecimalDigits(text.substr(1))) {
        return std::nullopt;
    }
    // The leading "0" lets from_chars read a plain decimal: ".345" becomes 0.345.
    const std::string plain = "0." + std::string(text.substr(1));
    double value = 0;
    std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return value;
}

// Steps shared by both coordinates: range check and degrees; nothing on any failure.
std::optional<double> Degrees(std::optional<std::int64_t> degrees,
                              std::optional<std::int64_t> minutes, std::optional<double> fraction) {
    if (!degrees || !minutes || !fraction) {
        return std::nullopt;
    }
    // The fraction is of a minute, so 0.345 becomes 20.7 seconds.
    const double seconds = *fraction * 60.0;
    if (*minutes < 0 || *minutes > kMaxMinutes || seconds < 0.0 || seconds > kMaxSeconds) {
        return std::nullopt;
    }
    // For example, 52 degrees, 12 minutes and 20.7 seconds give 52 + 0.2 + 0.00575 = 52.20575.
    return double(*degrees) + double(*minutes) / 60.0 + seconds / 3600.0;
}

std::optional<double> LatitudeMagnitude(std::span<const std::uint8_t, 4> bytes) {
    // The tens digit of the degrees is written in decimal, so a nibble above 9 gives two
    // characters and shifts every field after it.
    std::string text = std::to_string(bytes[0] & 0x0F) + BytesToHex(bytes.subspan(1), 1, 6);
    // A low nibble of 5 and the digits "212345" make "5212345". The point at index 4 gives
    // "5212.345": degrees 52, minutes 12, fraction .345.
    text.insert(4, 1, '.');
    const std::string_view view = text;
    return Degrees(ParseDecimalDigits(view.substr(0, 2)), ParseDecimalDigits(view.substr(2, 2)),
                   ParseFraction(view.substr(4, 6)));
}

std::optional<double> LongitudeMagnitude(std::span<const std::uint8_t, 5> bytes) {
    // Only the four digit bytes are rendered, because the fifth holds the hemisphere nibble.
    // "01912345" splits into degrees 019, minutes 12 and fraction .345.
    const std::string digits = BytesToHex(bytes.first<4>(), 1, 8);
    const std::string_view view = digits;
    return Degrees(ParseDecimalDigits(view.substr(0, 3)), ParseDecimalDigits(view.substr(3, 2)),
                   ParseFraction("." + digits.substr(5, 3)));
}

std::string DegreesText(std::optional<double> magnitude, const Hemisphere& hemisphere,
                        char decimalSeparator) {
    if (!magnitude) {
        return kFailedCoordinate;
    }
    // A nibble that names no hemisphere still gives the number, with no letter after it.
    return FormatFixed(*magnitude, 7, decimalSeparator) + std::string(hemisphere.letter);
}

std::optional<double> SignedDegrees(std::optional<double> magnitude, const Hemisphere& hemisphere) {
    if (!magnitude || !hemisphere.sign) {
        return std::nullopt;
    }
    return *magnitude * *hemisphere.sign;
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
        // For example, 52.20575 with 7 decimals and ',' gives "52,2057500".
        if (c == '.') {
            c = decimalSeparator;
        }
    }
    return out;
}

std::string DecodeLatitude(std::span<const std::uint8_t, 4> bytes, char decimalSeparator) {
    // The first byte holds the hemisphere flags in its high nibble and the latitude tens digit in
    // its low nibble.
    return DegreesText(LatitudeMagnitude(bytes), LatitudeHemisphere(bytes[0] >> 4),
                       decimalSeparator);
}

std::string DecodeLongitude(std::span<const std::uint8_t, 5> bytes, char decimalSeparator) {
    // For longitude the flags come from the fifth byte, record byte 14, which is the same byte the
    // latitude span starts with.
    return DegreesText(LongitudeMagnitude(bytes), LongitudeHemisphere(bytes[4] >> 4),
                       decimalSeparator);
}

std::optional<double> DecodeLatitudeDegrees(std::span<const std::uint8_t, 4> bytes) {
    return SignedDegrees(LatitudeMagnitude(bytes), LatitudeHemisphere(bytes[0] >> 4));
}

std::optional<double> DecodeLongitudeDegrees(std::span<const std::uint8_t, 5> bytes) {
    return SignedDegrees(LongitudeMagnitude(bytes), LongitudeHemisphere(bytes[4] >> 4));
}

}  // namespace serwer
