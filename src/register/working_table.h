#pragma once
// The working table: the one vehicle table that is changed. One row per registration number,
// found by exact, case-sensitive equality of NAZWA; walking the rows goes in NAZWA order. Only the
// holder of TableLock touches it.
#include <cstddef>
#include <iterator>
#include <map>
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
    using RowMap = std::map<std::string, VehicleRow, std::less<>>;

    // The rows in NAZWA order, as a range of VehicleRow. (A hand-made view: clang's ranges do
    // not work with this standard library, and the fuzz build uses clang.)
    template <typename MapIterator, typename Row>
    class RowIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VehicleRow;
        using difference_type = std::ptrdiff_t;
        using pointer = Row*;
        using reference = Row&;

        RowIterator() = default;
        explicit RowIterator(MapIterator it) : it_(it) {}
        Row& operator*() const { return it_->second; }
        Row* operator->() const { return &it_->second; }
        RowIterator& operator++() {
            ++it_;
            return *this;
        }
        RowIterator operator++(int) { return RowIterator(it_++); }
        bool operator==(const RowIterator&) const = default;

    private:
        MapIterator it_{};
    };
    template <typename Iterator>
    struct RowRange {
        Iterator first;
        Iterator last;
        Iterator begin() const { return first; }
        Iterator end() const { return last; }
    };
    using Iterator = RowIterator<RowMap::iterator, VehicleRow>;
    using ConstIterator = RowIterator<RowMap::const_iterator, const VehicleRow>;

    RowRange<Iterator> Rows() { return {Iterator(rows_.begin()), Iterator(rows_.end())}; }
    RowRange<ConstIterator> Rows() const {
        return {ConstIterator(rows_.begin()), ConstIterator(rows_.end())};
    }

private:
    RowMap rows_;
};

}  // namespace serwer
