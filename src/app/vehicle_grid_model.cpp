/*
 * Presents the display table to Qt views through `shown_`, a copy of its rows. The table can
 * change without the model knowing. Sync then removes surplus rows at the end, announces runs of
 * changed rows, and inserts new rows at the end, in that order, so views keep their state instead
 * of resetting. A title click sets the table's sort and syncs at once.
 */
#include "app/vehicle_grid_model.h"

#include <algorithm>

#include "register/vehicle_fields.h"

namespace serwer {

namespace {

int ColumnOf(VehicleField field) {
    const auto found = std::find(kGridColumns.begin(), kGridColumns.end(), field);
    // Returns -1 for a field that is not a grid column.
    return found == kGridColumns.end() ? -1 : int(found - kGridColumns.begin());
}

bool IsNumberColumn(VehicleField field) {
    return field == VehicleField::LICZNIK_ODCZYTOW || field == VehicleField::PRZEBIEG;
}

}  // namespace

QString GridColumnTitle(VehicleField field) {
    const std::string_view label = GridColumnTitleText(field);
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

VehicleGridModel::VehicleGridModel(DisplayTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), shown_(table.Rows()) {}

int VehicleGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : int(shown_.size());
}

int VehicleGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kGridColumns.size());
}

QVariant VehicleGridModel::data(const QModelIndex& index, int role) const {
    // Reads `shown_`, not the table, so views see only the rows that have been announced.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const VehicleField field = kGridColumns[std::size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(
                FieldDisplayText(shown_[std::size_t(index.row())], field));
        case Qt::TextAlignmentRole:
            return IsNumberColumn(field) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant VehicleGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || orientation == Qt::Vertical) {
        return {};
    }
    if (section < 0 || section >= columnCount()) {
        return {};
    }
    return GridColumnTitle(kGridColumns[std::size_t(section)]);
}

void VehicleGridModel::TitleClick(int column) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // A click sorts descending only when it repeats on the marked column while that column is
    // ascending. Any other click sorts ascending, so three clicks on one column go up, down, up.
    const bool marked = SortColumn() == column;
    DisplaySort sort;
    sort.field = kGridColumns[std::size_t(column)];
    sort.descending = marked && !SortDescending();
    table_.SetSort(sort);
    Sync();
}

void VehicleGridModel::Sync() {
    const std::vector<VehicleRow>& rows = table_.Rows();
    const int before = int(shown_.size());
    const int after = int(rows.size());
    // Trailing rows are dropped first so the comparison covers only rows that both sides hold. For
    // example, with 10 shown and 7 in the table, rows 7–9 go and rows 0–6 are compared.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        shown_.resize(std::size_t(after));
        endRemoveRows();
    }
    AnnounceChangedRows();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        // New rows are copied from the table's tail after the compared prefix: with 7 shown and 10
        // in the table, rows 7–9 are inserted.
        shown_.insert(shown_.end(), rows.begin() + before, rows.end());
        endInsertRows();
    }
}

void VehicleGridModel::AnnounceChangedRows() {
    const std::vector<VehicleRow>& rows = table_.Rows();
    const std::size_t common = std::min(shown_.size(), rows.size());
    std::size_t row = 0;
    while (row < common) {
        if (shown_[row] == rows[row]) {
            ++row;
            continue;
        }
        const std::size_t first = row;
        // Extends the run over consecutive differing rows, copying each one. One dataChanged then
        // covers rows first through row-1 across all columns.
        for (; row < common && !(shown_[row] == rows[row]); ++row) {
            shown_[row] = rows[row];
        }
        emit dataChanged(index(int(first), 0), index(int(row) - 1, columnCount() - 1));
    }
}

std::optional<int> VehicleGridModel::SortColumn() const {
    if (!table_.Sort()) {
        return std::nullopt;
    }
    // A sort on a field that is not a grid column shows no marker.
    const int column = ColumnOf(table_.Sort()->field);
    return column >= 0 ? std::optional<int>(column) : std::nullopt;
}

bool VehicleGridModel::SortDescending() const {
    return table_.Sort() && table_.Sort()->descending;
}

}  // namespace serwer
