#pragma once
// Rows as the load generator's units would leave them: unit i sends the default status record
// with its own registration and identifier, and the real mapping writes it into its row.
#include <optional>
#include <string>

#include "register/working_table.h"

namespace serwer::measure {

// Appends the rows of units 1..count, registered as LoadRegistration(prefix, i); with `readAt`,
// as read at that time (so no reading is due for them today).
void AppendUnitRows(WorkingTable& table, const std::string& prefix, int count,
                    std::optional<DateTime> readAt = std::nullopt);

}  // namespace serwer::measure
