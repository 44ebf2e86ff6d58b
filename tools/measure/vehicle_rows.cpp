/*
 * Builds each load unit's default status text, parses it back and writes it into a fresh row. It
 * uses the server's own mapping and decimal separator, so the rows match what the units' reports
 * would leave.
 */
#include "measure/vehicle_rows.h"

#include "measure/numbered_unit.h"
#include "platform/number_format.h"
#include "register/status_mapping.h"

namespace serwer::measure {

void AppendUnitRows(WorkingTable& table, const std::string& prefix, int count,
                    std::optional<DateTime> readAt) {
    // Indices start at 1, as the load generator numbers its units.
    for (int index = 1; index <= count; ++index) {
        const auto fields = NumberedUnit(unit_sim::StatusFields{}, prefix, index);
        const auto taken = TakeStatusRecord(unit_sim::BuildStatusText(fields));
        VehicleRow row;
        WriteStatusToRow(taken->record, row, DecimalSeparator());
        // With no readAt, odczyt is left empty.
        row.odczyt = readAt;
        table.Append(std::move(row));
    }
}

}  // namespace serwer::measure
