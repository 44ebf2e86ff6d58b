#pragma once
// Latitude and longitude of the status record as decimal-degree texts ("52.2057500N") and as
// signed numbers. The unit sends degrees, whole minutes and thousandths of a minute in BCD; a
// damaged field gives the text "0" (or no number) instead of an error, so one bad position never
// stops a status from being stored.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace serwer {

// Record bytes 14..17: hemisphere nibble and latitude digits.
std::string DecodeLatitude(std::span<const std::uint8_t, 4> bytes, char decimalSeparator);

// Record bytes 10..14: longitude digits and the hemisphere nibble.
std::string DecodeLongitude(std::span<const std::uint8_t, 5> bytes, char decimalSeparator);

// The same values as signed decimal degrees, south and west negative. Nothing when the digits do
// not decode or the hemisphere nibble names no hemisphere (the sign would be a guess).
std::optional<double> DecodeLatitudeDegrees(std::span<const std::uint8_t, 4> bytes);
std::optional<double> DecodeLongitudeDegrees(std::span<const std::uint8_t, 5> bytes);

// A real number with a fixed count of decimals ("%.Nf"), written with the given separator and
// independent of the process locale.
std::string FormatFixed(double value, int decimals, char decimalSeparator);

}  // namespace serwer
