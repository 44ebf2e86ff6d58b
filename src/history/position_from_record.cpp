/*
 * Builds one history Position from a unit's status record. The registration and fuel texts go from
 * CP1250 to UTF-8, the identifier becomes sixteen hex digits, and the clock, coordinates, speed
 * and mileage are decoded. The server's receipt time is stored as the caller gives it.
 */
#include "history/position_from_record.h"

#include "platform/cp1250.h"
#include "protocol/conversion_error.h"
#include "protocol/value_decoders.h"
#include "register/status_mapping.h"

namespace serwer {

Position PositionFromRecord(const TStatusRecord& record, DateTime receivedAt) {
    namespace f = status_field;
    Position p;
    p.registration =
        Cp1250ToUtf8(BytesToText(record.Field<f::kRegistration, f::kRegistrationWidth>()));
    p.unitId = BytesToHex(record.Field<f::kUnitId, f::kUnitIdWidth>(), 1, 16);
    try {
        // DecodeUnitClock throws before either time is assigned, so an impossible date leaves both
        // unitTime and positionTime empty.
        p.unitTime = DecodeUnitClock(record.Field<f::kDay, 5>());
        p.positionTime = ToLocalTime(*p.unitTime);
    } catch (const ConversionError&) {
        // An impossible date: the position is still kept, with its received time.
    }
    p.receivedAt = receivedAt;
    p.latitude = DecodeLatitudeDegrees(record.Field<f::kHemispheres, 4>());
    p.longitude = DecodeLongitudeDegrees(record.Field<f::kLongitude, 5>());
    p.speedKmh = DecodeSpeed(record.Field<f::kSpeed, 3>());
    p.gpsFix = record[f::kGpsState] == kGpsAvailable;
    p.engineOn = EngineRunning(record);
    p.fuel = Cp1250ToUtf8(FuelText(record));
    p.mileage = DecodeMileage(record.Field<f::kMileage, 2>());
    p.driver = DriverText(record);
    // Each device flag is its own bit of one status byte, tested with its mask.
    p.urz1 = (record[f::kDeviceBits] & device_bit::kUrz1) != 0;
    p.urz2 = (record[f::kDeviceBits] & device_bit::kUrz2) != 0;
    p.urz3 = (record[f::kDeviceBits] & device_bit::kUrz3) != 0;
    return p;
}

}  // namespace serwer
