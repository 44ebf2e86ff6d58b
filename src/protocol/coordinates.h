#pragma once
// Latitude and longitude of the status record as decimal-degree texts ("52.2057500N"). The unit
// sends degrees, whole minutes and thousandths of a minute in BCD; a damaged field gives the text
// "0" instead of an error, so one bad position never stops a status from being stored.
#include <cstdint>
#include <span>
#include <string>

namespace serwer {

// Record bytes 14..17: hemisphere nibble and latitude digits.
std::string DecodeLatitude(std::span<const std::uint8_t, 4> bytes, char decimalSeparator);

// Record bytes 10..14: longitude digits and the hemisphere nibble.
std::string DecodeLongitude(std::span<const std::uint8_t, 5> bytes, char decimalSeparator);

// A real number with a fixed count of decimals ("%.Nf"), written with the given separator and
// independent of the process locale.
std::string FormatFixed(double value, int decimals, char decimalSeparator);

}  // namespace serwer
