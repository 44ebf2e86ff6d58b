#pragma once
// The unit's clock runs on winter time all year. Its time is shifted to Polish local time by a
// fixed rule of its own (+1 h, +2 h between the last Sundays of March and October), not by the
// machine's time zone, so the result does not depend on where the server runs.
#include <chrono>
#include <cstdint>
#include <span>

namespace serwer {

// A calendar date and time of day without a zone, as the platform's DateTime.
using UnitDateTime = std::chrono::sys_seconds;

// Record bytes 4..8 (BCD day, month, year after 2000, hour, minute) as the unit's clock shows
// them, unshifted. ConversionError on a digit A-F or on a date or time that does not exist.
UnitDateTime DecodeUnitClock(std::span<const std::uint8_t, 5> bytes);

// DecodeUnitClock shifted by ToLocalTime.
UnitDateTime DecodeDateTime(std::span<const std::uint8_t, 5> bytes);

// +2 h strictly between 00:00 of the last Sunday of March and 00:00 of the last Sunday of
// October of the value's year; +1 h otherwise, both instants included.
UnitDateTime ToLocalTime(UnitDateTime value);

}  // namespace serwer
