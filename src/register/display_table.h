#pragma once
// The display table: a copy of the register that is never edited, refilled from "Aktualne.txt"
// for the grid and the summary report. It belongs to the window thread and takes no lock: the
// file is replaced in one step by its writers, so a reload reads either the old or the new file.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "register/current_state_file.h"
#include "register/vehicle_row.h"

namespace serwer {

struct DisplaySort {
    VehicleField field = VehicleField::NAZWA;
    bool descending = false;
};

class DisplayTable {
public:
    // In file order (NAZWA order), or in the sort order once one is set.
    const std::vector<VehicleRow>& Rows() const { return rows_; }
    std::size_t Size() const { return rows_.size(); }

    void Clear() { rows_.clear(); }
    void Append(VehicleRow row) { rows_.push_back(std::move(row)); }

    // The order chosen by a grid title click; it stays in force across reloads. Rows that compare
    // equal keep their file order; empty fields come first in ascending order.
    void SetSort(DisplaySort sort);
    const std::optional<DisplaySort>& Sort() const { return sort_; }
    void ApplySort();

private:
    std::vector<VehicleRow> rows_;
    std::optional<DisplaySort> sort_;
};

// Empties the table and appends the rows of the current-state file in `dataDir`. Failures (no
// file, an unreadable file or line) are swallowed: the table then holds whatever was read. The
// report says what the read met.
CurrentStateReadReport ReloadDisplayTable(DisplayTable& table, const std::string& dataDir);

}  // namespace serwer
