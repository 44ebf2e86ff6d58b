#pragma once
// Decoders of the status record's values. Texts are code page 1250 bytes, as the units and the
// files of this system use them; callers that show or store UTF-8 convert them.
#include <cstdint>
#include <span>
#include <string>

#include "protocol/byte_fields.h"
#include "protocol/coordinates.h"
#include "protocol/status_record.h"
#include "protocol/unit_time.h"

namespace serwer {

// Record bytes 20..22, hundredths of km/h in BCD; ConversionError on a digit A-F.
double DecodeSpeed(std::span<const std::uint8_t, 3> bytes);

// "%.2f Km/h" with the given separator: "123.45 Km/h".
std::string SpeedText(double kmPerHour, char decimalSeparator);

// Record bytes 51..52, the mileage in hundreds (BCD); ConversionError on a digit A-F.
std::int32_t DecodeMileage(std::span<const std::uint8_t, 2> bytes);

// The engine bit of the device byte.
bool EngineRunning(const TStatusRecord& record);

// "ZAŁ" while the engine runs, "WYŁ" otherwise (code page 1250).
std::string EngineText(const TStatusRecord& record);

// "Plywak-57 %", "Plywak-", "Sonda-58 %" or "Sonda-błąd" (code page 1250).
std::string FuelText(const TStatusRecord& record);

}  // namespace serwer
