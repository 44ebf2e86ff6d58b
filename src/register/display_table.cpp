/*
 * Keeps the display rows in the operator's chosen order. SetSort stores the order and sorts at
 * once, and ReloadDisplayTable refills the rows from the current-state file, then applies the
 * stored order again.
 */
#include "register/display_table.h"

#include <algorithm>
#include <string>

#include "register/vehicle_fields.h"

namespace serwer {

void DisplayTable::SetSort(DisplaySort sort) {
    sort_ = sort;
    ApplySort();
}

void DisplayTable::ApplySort() {
    if (!sort_) {
        return;
    }
    const DisplaySort sort = *sort_;
    const auto compare = FieldInfo(sort.field).ops.compare;
    // A stable sort keeps equal rows in file order. Descending flips the comparison rather than
    // the range, so ties stay in file order either way.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const VehicleRow& a, const VehicleRow& b) {
        const auto order = compare(a, b);
        return sort.descending ? order > 0 : order < 0;
    });
}

CurrentStateReadReport ReloadDisplayTable(DisplayTable& table, const std::string& dataDir) {
    table.Clear();
    CurrentStateReadReport report;
    try {
        report = ReadCurrentStateFile(CurrentStateFilePath(dataDir), VehicleTable::Display,
                                      [&table](VehicleRow&& row) { table.Append(std::move(row)); });
    } catch (const std::exception&) {
        // A background reload never reports to the operator; the next one tries again.
        report.readFailed = true;
    }
    table.ApplySort();
    return report;
}

}  // namespace serwer
