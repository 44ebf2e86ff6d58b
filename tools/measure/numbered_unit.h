#pragma once
// Unit i of a load, as the load generator numbers it: registered as LoadRegistration(prefix, i),
// with i in the last four bytes of its identifier.
#include <string>

#include "unit-sim/status_fields.h"

namespace serwer::measure {

unit_sim::StatusFields NumberedUnit(unit_sim::StatusFields fields, const std::string& prefix,
                                    int index);

}  // namespace serwer::measure
