/*
 * Checks how a unit's status text is built. Fields are packed into a record and escaped for the
 * wire, then read back with the server's own unescaping, record taking and value decoders, so each
 * test compares what a field said with what the server would see. RecordOf runs that whole path,
 * and Sample fills every field with a value whose decoded form is easy to check. Other tests cover
 * the newer layout, raw patches and values that do not fit their field.
 */
#include "unit-sim/status_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "protocol/escaping.h"
#include "protocol/value_decoders.h"

namespace serwer::unit_sim {
namespace {

namespace sf = status_field;

TStatusRecord RecordOf(const StatusFields& fields) {
    // BuildStatusWire escapes, UnescapeText undoes it, and TakeStatusRecord recognises the layout;
    // on failure the test is marked failed and a default record returned, so later checks fail
    // instead of crashing.
    const auto taken = TakeStatusRecord(UnescapeText(BuildStatusWire(fields)));
    EXPECT_TRUE(taken.has_value());
    return taken ? taken->record : TStatusRecord{};
}

StatusFields Sample() {
    StatusFields f;
    f.registration = "KR1234";
    f.unitId = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    // Day 5, month 3, year 11, 14:07, as the date check below reads it.
    f.time = {5, 3, 11, 14, 7};
    // 52 degrees 12.345 minutes gives 52 + 12.345/60 = 52.20575, printed as 52.2057500 with S from
    // the hemisphere nibble; the longitude gives 19 + 23.456/60 = 19.3909333 W.
    f.latitude = {52, 12, 345};
    f.longitude = {19, 23, 456};
    f.hemispheres = HemisphereNibble(/*south=*/true, /*west=*/true);
    f.gpsState = kGpsMissing;
    f.speedHundredths = 12345;
    f.driverCode = "AB";
    f.engine = true;
    f.urz2 = true;
    f.fuelSensorType = 0;  // probe
    f.fuelReading = 117;
    f.mileageHundreds = 4321;
    return f;
}

// What the server's decoders make of the record is what the fields said.
TEST(StatusFields, DecodersReadBackEveryField) {
    const TStatusRecord r = RecordOf(Sample());
    EXPECT_EQ(BytesToText(r.Field<sf::kRegistration, 8>()), "KR1234");
    EXPECT_EQ(RawRegistration(r), std::string("KR1234\0\0", 8));
    EXPECT_EQ(BytesToHex(r.Field<sf::kUnitId, 8>(), 1, 16), "ABCDEF0123456789");
    // 2011-03-05 14:07 on the unit's winter clock is 15:07 local time.
    using namespace std::chrono;
    EXPECT_EQ(DecodeDateTime(r.Field<sf::kDay, 5>()),
              sys_days(2011y / March / 5) + hours(15) + minutes(7));
    EXPECT_EQ(DecodeLatitude(r.Field<sf::kHemispheres, 4>(), '.'), "52.2057500S");
    EXPECT_EQ(DecodeLongitude(r.Field<sf::kLongitude, 5>(), '.'), "19.3909333W");
    EXPECT_EQ(r[sf::kGpsState], 'V');
    // Speed is kept in hundredths, so 12345 decodes as 123.45.
    EXPECT_DOUBLE_EQ(DecodeSpeed(r.Field<sf::kSpeed, 3>()), 123.45);
    // The two-letter driver code is padded with a zero byte to the field's three bytes.
    EXPECT_EQ(std::string(r.bytes.begin() + sf::kDriverCode, r.bytes.begin() + sf::kDriverCode + 3),
              std::string("AB\0", 3));
    EXPECT_EQ(r[sf::kDeviceBits], device_bit::kEngine | device_bit::kUrz2);
    EXPECT_EQ(FuelText(r), "Sonda-58 %");
    // Mileage is four BCD digits in two bytes, so 4321 reads back unchanged.
    EXPECT_EQ(BcdToNumber(r.Field<sf::kMileage, 2>(), 1, 4), 4321);
    EXPECT_EQ(r[sf::kVariantMarker], 0);
}

TEST(StatusFields, NewerLayoutConvertsToTheSameRecord) {
    StatusFields newer = Sample();
    newer.layout = StatusLayout::New;
    const std::string text = BuildStatusText(newer);
    // The newer layout marks itself with a non-zero marker and keeps the fuel reading at its own
    // offset, leaving the older offset zero; TakeStatusRecord must move the reading back.
    EXPECT_NE(text[sf::kVariantMarker], 0);
    EXPECT_EQ(std::uint8_t(text[new_status_field::kFuelReading]), 117);
    EXPECT_EQ(std::uint8_t(text[sf::kFuelReading]), 0);

    const auto taken = TakeStatusRecord(text);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->layout, StatusLayout::New);
    EXPECT_EQ(taken->record, RecordOf(Sample()));
}

// Escaped bytes lengthen the wire text; the server's unescaping gives the 128 bytes back.
TEST(StatusFields, WireTextIsTheEscapedStatusText) {
    StatusFields f;
    f.unitId = {0x10, 0x1B, 0x03, 0x24, 0, 0, 0, 1};
    const std::string text = BuildStatusText(f);
    ASSERT_EQ(text.size(), kStatusTextSize);
    EXPECT_EQ(text.back(), '$');
    const std::string wire = BuildStatusWire(f);
    // One more byte for each 0x03, 0x10 and 0x1B: three in the identifier, others elsewhere
    // (month 3, float sensor type 3); the data "$" travels as it is.
    const auto escaped = std::count_if(text.begin(), text.end(),
                                       [](char c) { return c == 0x03 || c == 0x10 || c == 0x1B; });
    EXPECT_GE(escaped, 3);
    // Each escaped byte becomes two on the wire, so the wire is 128 bytes plus one per such byte.
    EXPECT_EQ(wire.size(), kStatusTextSize + std::size_t(escaped));
    EXPECT_EQ(wire.back(), '$');
    EXPECT_EQ(UnescapeText(wire), text);
}

TEST(StatusFields, RegistrationIsPaddedOrTakenRaw) {
    StatusFields f;
    // Bytes outside printable text, a zero among them, go into the record as they are when there
    // are exactly eight; nine characters do not fit and throw.
    f.registration = std::string("\x01\x02 AB\xA5\x00\x7F", 8);
    EXPECT_EQ(RawRegistration(RecordOf(f)), f.registration);
    f.registration = "ABCDEFGHI";
    EXPECT_THROW(BuildStatusRecord(f), std::invalid_argument);
}

TEST(StatusFields, ValuesOutsideTheirFieldAreRefused) {
    const struct {
        const char* legend;
        std::function<void(StatusFields&)> change;
    } cases[] = {
        {"speed", [](StatusFields& f) { f.speedHundredths = 1000000; }},
        {"mileage", [](StatusFields& f) { f.mileageHundreds = 10000; }},
        {"hour", [](StatusFields& f) { f.time.hour = 100; }},
        {"latitude", [](StatusFields& f) { f.latitude.degrees = 100; }},
        {"thousandths", [](StatusFields& f) { f.longitude.thousandths = 1000; }},
        {"driver", [](StatusFields& f) { f.driverCode = "ABCD"; }},
        {"marker", [](StatusFields& f) { f.layout = StatusLayout::New, f.newLayoutMarker = 0; }},
        {"patch",
         [](StatusFields& f) {
             // One byte past the end of the record.
             f.patches = {{kStatusRecordSize, 0}};
         }},
    };
    // Each case changes one field of a default StatusFields, so the throw comes from that field
    // alone: speed past six BCD digits, mileage past four, an hour or degree of three digits, a
    // thousandth of 1000, four driver letters, a new layout with a zero marker, or a patch outside
    // the record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        StatusFields f;
        c.change(f);
        EXPECT_THROW(BuildStatusRecord(f), std::invalid_argument);
    }
}

// Patches write what the fields cannot: here a letter digit the speed decoder must refuse.
TEST(StatusFields, PatchesAreWrittenLast) {
    StatusFields f;
    // 0x0A is not a decimal digit in BCD, so no field value could produce it; the patch overwrites
    // the speed byte after the fields are packed.
    f.patches = {{sf::kSpeed, 0x0A}};
    const TStatusRecord r = RecordOf(f);
    EXPECT_EQ(r[sf::kSpeed], 0x0A);
    EXPECT_ANY_THROW(DecodeSpeed(r.Field<sf::kSpeed, 3>()));
}

TEST(StatusFields, AngleFromDegreesRoundsToThousandthsOfAMinute) {
    // The sign is dropped because the hemisphere is kept apart; 0.20575 degrees times 60 is 12.345
    // minutes.
    const Angle a = AngleFromDegrees(-52.2057500);
    EXPECT_EQ(a.degrees, 52);
    EXPECT_EQ(a.minutes, 12);
    EXPECT_EQ(a.thousandths, 345);
    // 0.9999999 times 60 is 59.999994 minutes, which rounds to 60.000 and carries into 0 minutes
    // of degree 20.
    const Angle b = AngleFromDegrees(19.9999999);  // rounds up into the next degree
    EXPECT_EQ(b.degrees, 20);
    EXPECT_EQ(b.minutes, 0);
    EXPECT_EQ(b.thousandths, 0);
}

TEST(StatusFields, UnitIdRoundTripsThroughHex) {
    const UnitId id = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70};
    EXPECT_EQ(FormatUnitId(id), "001A2B3C4D5E6F70");
    // Parsing accepts lower-case hex; fifteen digits or a non-hex character give no value.
    EXPECT_EQ(ParseUnitId("001a2b3c4d5e6f70"), id);
    EXPECT_FALSE(ParseUnitId("001A2B3C4D5E6F7"));
    EXPECT_FALSE(ParseUnitId("001A2B3C4D5E6F7G"));
}

}  // namespace
}  // namespace serwer::unit_sim
