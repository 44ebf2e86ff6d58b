/*
 * Gives a load unit its registration and writes its index, most significant byte first, into the
 * last four bytes of the unit identifier. All other fields stay as passed in.
 */
#include "measure/numbered_unit.h"

#include "unit-sim/load_run.h"

namespace serwer::measure {

unit_sim::StatusFields NumberedUnit(unit_sim::StatusFields fields, const std::string& prefix,
                                    int index) {
    fields.registration = unit_sim::LoadRegistration(prefix, index);
    const auto number = std::uint32_t(index);
    // For example, index 258 (0x102) gives the bytes 0, 0, 1, 2.
    fields.unitId[4] = std::uint8_t(number >> 24);
    fields.unitId[5] = std::uint8_t(number >> 16);
    fields.unitId[6] = std::uint8_t(number >> 8);
    fields.unitId[7] = std::uint8_t(number);
    return fields;
}

}  // namespace serwer::measure
