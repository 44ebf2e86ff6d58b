/*
 * Appends `count` rows to a working table, each made by building a numbered unit's status text,
 * taking it back as a record and writing that record into a VehicleRow.
 */
#include "support/vehicle_rows.h"

#include "platform/number_format.h"
#include "register/status_mapping.h"
#include "support/numbered_unit.h"

namespace serwer::bench {

void AppendUnitRows(WorkingTable& table, const std::string& prefix, int count,
                    std::optional<DateTime> readAt) {
    // Indexes run from 1 to count, and a count of zero or less appends nothing.
    for (int index = 1; index <= count; ++index) {
        const auto fields = NumberedUnit(unit_sim::StatusFields{}, prefix, index);
        const auto taken = TakeStatusRecord(unit_sim::BuildStatusText(fields));
        VehicleRow row;
        WriteStatusToRow(taken->record, row, DecimalSeparator());
        row.odczyt = readAt;
        table.Append(std::move(row));
    }
}

}  // namespace serwer::bench
