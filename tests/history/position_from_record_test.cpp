/*
 * Checks PositionFromRecord, which turns a unit's status record into a Position. The unit
 * simulator builds each record from StatusFields and TakeStatusRecord parses it back before
 * conversion. Each table case edits the baseline fields from Fields and the baseline expectation
 * from Expected in step. Coordinates are compared within a tolerance and every other field by
 * equality. A speed or mileage byte that is not BCD must throw ConversionError.
 */
#include "history/position_from_record.h"

#include <gtest/gtest.h>

#include <ostream>

#include "protocol/conversion_error.h"
#include "unit-sim/status_fields.h"

namespace serwer {

// A failing case prints the position's fields, not a byte dump.
void PrintTo(const Position& p, std::ostream* os) {
    // Times print as seconds since the epoch, or as a dash when absent; missing coordinates print
    // as 999.
    const auto seconds = [](const std::optional<DateTime>& t) {
        return t ? std::to_string(t->time_since_epoch().count()) : std::string("-");
    };
    *os << "{" << p.registration << " " << p.unitId << " unit=" << seconds(p.unitTime)
        << " position=" << seconds(p.positionTime) << " lat=" << p.latitude.value_or(999)
        << " lon=" << p.longitude.value_or(999) << " speed=" << p.speedKmh << " gps=" << p.gpsFix
        << " engine=" << p.engineOn << " fuel=" << p.fuel << " mileage=" << p.mileage
        << " driver=" << p.driver << " urz=" << p.urz1 << p.urz2 << p.urz3 << "}";
}

namespace {

using unit_sim::StatusFields;

const DateTime kReceived = *MakeDateTime(2011, 7, 15, 12, 31, 7);

// A record that fails to parse fails the test, and an empty record is returned so the case still
// runs.
TStatusRecord RecordOf(const StatusFields& fields) {
    const auto taken = TakeStatusRecord(unit_sim::BuildStatusText(fields));
    EXPECT_TRUE(taken);
    return taken ? taken->record : TStatusRecord{};
}

// KR1234 in summer: the unit's 10:30 is 12:30 local; engine on, URZ1 and URZ3.
StatusFields Fields() {
    StatusFields f;
    f.registration = "KR1234";
    f.unitId = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    // Day, month, two-digit year, hour and minute, as Expected shows: 15 July 2011 at 10:30.
    f.time = {15, 7, 11, 10, 30};
    // Degrees, whole minutes and thousandths of a minute: 52, 12, 345 becomes 52 + 12.345/60 in
    // Expected.
    f.latitude = {52, 12, 345};
    f.longitude = {19, 23, 456};
    // Hundredths of km/h: 12345 becomes 123.45.
    f.speedHundredths = 12345;
    f.driverCode = "ABC";
    f.engine = true;
    f.urz1 = true;
    f.urz3 = true;
    f.fuelSensorType = 0;
    f.fuelReading = 115;
    // Counted in hundreds: 1234 becomes 123400 in Expected.
    f.mileageHundreds = 1234;
    return f;
}

Position Expected() {
    Position p;
    p.registration = "KR1234";
    p.unitId = "ABCDEF0123456789";
    p.unitTime = MakeDateTime(2011, 7, 15, 10, 30);
    p.positionTime = MakeDateTime(2011, 7, 15, 12, 30);
    p.receivedAt = kReceived;
    p.latitude = 52 + 12.345 / 60;
    p.longitude = 19 + 23.456 / 60;
    p.speedKmh = 123.45;
    p.gpsFix = true;
    p.engineOn = true;
    p.fuel = "Sonda-58 %";
    p.mileage = 123400;
    p.driver = "ABC";
    p.urz1 = true;
    p.urz3 = true;
    return p;
}

// Degrees are compared to a millionth of a second of arc; every other field exactly.
void ExpectPosition(Position actual, const Position& expected) {
    for (auto member : {&Position::latitude, &Position::longitude}) {
        ASSERT_EQ((actual.*member).has_value(), (expected.*member).has_value());
        if (expected.*member) {
            // Once it is close enough, the expected value is copied in, so the struct comparison
            // below checks only the other fields.
            EXPECT_NEAR(*(actual.*member), *(expected.*member), 1e-9);
            actual.*member = expected.*member;
        }
    }
    EXPECT_EQ(actual, expected);
}

TEST(PositionFromRecord, Cases) {
    // Each case is a pair of editors applied to fresh copies of the baseline, so no case affects
    // another.
    const struct {
        const char* legend;
        void (*fields)(StatusFields&);
        void (*expected)(Position&);
    } cases[] = {
        {"every field", [](StatusFields&) {}, [](Position&) {}},
        {"newer layout", [](StatusFields& f) { f.layout = StatusLayout::New; }, [](Position&) {}},
        {"south and west are negative",
         [](StatusFields& f) { f.hemispheres = unit_sim::HemisphereNibble(true, true); },
         [](Position& p) {
             p.latitude = -*p.latitude;
             p.longitude = -*p.longitude;
         }},
        {"south and east",
         [](StatusFields& f) { f.hemispheres = unit_sim::HemisphereNibble(true, false); },
         [](Position& p) { p.latitude = -*p.latitude; }},
        {"no hemisphere: no position",
         [](StatusFields& f) { f.hemispheres = unit_sim::kNoHemisphere; },
         [](Position& p) { p.latitude = p.longitude = std::nullopt; }},
        {"letter digit in the latitude",
         [](StatusFields& f) {
             // An unreadable digit drops only the latitude; the longitude is still decoded.
             f.patches = {{status_field::kLatitude, 0x2A}};
         },
         [](Position& p) { p.latitude = std::nullopt; }},
        {"no GPS fix", [](StatusFields& f) { f.gpsState = kGpsMissing; },
         [](Position& p) { p.gpsFix = false; }},
        {"a GPS byte other than A or V", [](StatusFields& f) { f.gpsState = 'X'; },
         [](Position& p) { p.gpsFix = false; }},
        {"winter time is one hour on",
         [](StatusFields& f) {
             // 5 March 2011 at 14:07 on the unit is 15:07 local, one hour on instead of summer's
             // two.
             f.time = {5, 3, 11, 14, 7};
         },
         [](Position& p) {
             p.unitTime = MakeDateTime(2011, 3, 5, 14, 7);
             p.positionTime = MakeDateTime(2011, 3, 5, 15, 7);
         }},
        {"impossible date: no times, the rest kept", [](StatusFields& f) { f.time.day = 0; },
         [](Position& p) { p.unitTime = p.positionTime = std::nullopt; }},
        {"hour 24: no times", [](StatusFields& f) { f.time.hour = 24; },
         [](Position& p) { p.unitTime = p.positionTime = std::nullopt; }},
        {"engine off, float sensor, no driver",
         [](StatusFields& f) {
             f.engine = false;
             f.fuelSensorType = kFloatSensor;
             f.driverCode.clear();
         },
         [](Position& p) {
             // With the engine off, a float sensor and no driver code, the texts become the fixed
             // words below.
             p.engineOn = false;
             p.fuel = "Plywak-";
             p.driver = "Brak ID";
         }},
        {"texts from code page 1250",
         [](StatusFields& f) {
             // Registration bytes in code page 1250 must come out as the UTF-8 letters in the
             // expectation below.
             f.registration =
                 "\xA3\xF3"
                 "d\x9F";
             // A reading of 250 yields the text below instead of a percentage.
             f.fuelReading = 250;
         },
         [](Position& p) {
             p.registration = "\u0141\u00F3d\u017A";
             p.fuel = "Sonda-b\u0142\u0105d";
         }},
        {"hostile registration stays text", [](StatusFields& f) { f.registration = "';--<i>"; },
         [](Position& p) { p.registration = "';--<i>"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        StatusFields fields = Fields();
        c.fields(fields);
        Position expected = Expected();
        c.expected(expected);
        // Every case goes through the simulator and the parser before conversion and uses the same
        // received time.
        ExpectPosition(PositionFromRecord(RecordOf(fields), kReceived), expected);
    }
}

TEST(PositionFromRecord, SpeedOrMileageThatIsNotBcdThrows) {
    // The speed field and the second mileage byte get 0x1A, whose low nibble is above 9 and so no
    // BCD digit.
    for (const std::size_t offset : {status_field::kSpeed, status_field::kMileage + 1}) {
        SCOPED_TRACE(offset);
        StatusFields fields = Fields();
        fields.patches = {{offset, 0x1A}};
        EXPECT_THROW(PositionFromRecord(RecordOf(fields), kReceived), ConversionError);
    }
}

}  // namespace
}  // namespace serwer
