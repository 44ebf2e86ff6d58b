#pragma once
// The working table: the one vehicle table that is changed. One row per registration number,
// found by exact, case-sensitive equality of NAZWA; walking the rows goes in NAZWA order. Only the
// holder of TableLock touches it.
#include <cstddef>
#include <map>
#include <ranges>
#include <string>
#include <string_view>

#include "register/vehicle_row.h"

namespace serwer {

class WorkingTable {
public:
    VehicleRow* Find(std::string_view nazwa);
    const VehicleRow* Find(std::string_view nazwa) const;

    // Adds a row; fails with an error when NAZWA is empty or already in the table, and the table
    // is then unchanged.
    VehicleRow& Append(VehicleRow row);
    // The row of the vehicle, or a new one (LICZNIK_ODCZYTOW 0, every other field empty).
    VehicleRow& FindOrAppend(std::string_view nazwa);

    void Clear() { rows_.clear(); }
    std::size_t Size() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }

    // The rows in NAZWA order. NAZWA is the key: change the other fields only.
    auto Rows() { return std::views::values(rows_); }
    auto Rows() const { return std::views::values(rows_); }

private:
    std::map<std::string, VehicleRow, std::less<>> rows_;
};

}  // namespace serwer
