#include "register/status_mapping.h"

#include <algorithm>

#include "platform/cp1250.h"
#include "platform/date_time.h"
#include "protocol/conversion_error.h"
#include "protocol/value_decoders.h"

namespace serwer {
namespace {

bool DeviceBit(const TStatusRecord& record, std::uint8_t bit) {
    return (record[status_field::kDeviceBits] & bit) != 0;
}

}  // namespace

std::string DriverText(const TStatusRecord& record) {
    const auto code = record.Field<status_field::kDriverCode, status_field::kDriverCodeWidth>();
    if (std::all_of(code.begin(), code.end(), [](std::uint8_t b) { return b == 0; })) {
        return kNoDriverText;
    }
    // All three bytes, a zero byte among them included: the row's text keeps them.
    return Cp1250ToUtf8(std::string(code.begin(), code.end()));
}

void WriteStatusToRow(const TStatusRecord& record, VehicleRow& row, char decimalSeparator) {
    namespace f = status_field;
    VehicleRow out = row;

    out.nazwa = Cp1250ToUtf8(BytesToText(record.Field<f::kRegistration, f::kRegistrationWidth>()));

    // The device bits form a group of their own, but reading bits cannot fail.
    out.urz1 = DeviceBit(record, device_bit::kUrz1);
    out.urz2 = DeviceBit(record, device_bit::kUrz2);
    out.urz3 = DeviceBit(record, device_bit::kUrz3);

    // Time and position: an impossible date ends the group before the position is written, so
    // the row keeps the last good time with its matching position.
    try {
        out.opis = FormatPositionTime(DecodeDateTime(record.Field<f::kDay, 5>()));
        out.dlugosc = DecodeLongitude(record.Field<f::kLongitude, 5>(), decimalSeparator);
        out.szerokosc = DecodeLatitude(record.Field<f::kHemispheres, 4>(), decimalSeparator);
    } catch (const ConversionError&) {
    }

    out.predkosc = SpeedText(DecodeSpeed(record.Field<f::kSpeed, 3>()), decimalSeparator);
    out.kierowca = DriverText(record);
    if (record[f::kGpsState] == kGpsAvailable) {
        out.gps = "OK";
    } else if (record[f::kGpsState] == kGpsMissing) {
        out.gps = "BRAK";
    }
    out.licencja = BytesToHex(record.Field<f::kUnitId, f::kUnitIdWidth>(), 1, 16);
    out.paliwo = Cp1250ToUtf8(FuelText(record));
    out.silnik = Cp1250ToUtf8(EngineText(record));
    out.przebieg = DecodeMileage(record.Field<f::kMileage, 2>());

    row = std::move(out);
}

}  // namespace serwer
