/*
 * Sets up a read-only table view over VehicleGridModel in which one row at a time can be selected,
 * and keeps a current row across changes. Reload and TitleClick both run their change inside
 * KeepingCurrentRow. That method notes the current vehicle's nazwa and column, lets the change
 * happen, then selects that nazwa again or falls back to row 0. Column widths are fitted at
 * construction and once more when the first rows arrive.
 */
#include "app/vehicle_grid.h"

#include <QHeaderView>
#include <algorithm>

namespace serwer {

VehicleGrid::VehicleGrid(DisplayTable& table, QWidget* parent) : QTableView(parent), model_(table) {
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // Rows are four pixels taller than the header's minimum section.
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize() + 4);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setSectionsClickable(true);
    // The marker stays hidden until a title click shows it through ShowSortMarker.
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &VehicleGrid::TitleClick);
    FitColumns();
}

void VehicleGrid::FitColumns() {
    // Wide enough for the values and for the whole title.
    constexpr int kNarrowest = 48;
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < model_.columnCount(); ++column) {
        // With no rows, only the title and the 48-pixel floor decide the width; for example, a
        // title hint of 30 gives 48.
        const int values = model_.rowCount() > 0 ? sizeHintForColumn(column) : 0;
        header->resizeSection(column,
                              std::max({values + 8, header->sectionSizeHint(column), kNarrowest}));
    }
}

void VehicleGrid::Reload(const std::function<void()>& refill) {
    setUpdatesEnabled(false);
    KeepingCurrentRow([this, &refill]() {
        refill();
        model_.Sync();
    });
    // The first rows decide the column widths; later the operator's widths stay.
    if (!columnsFitted_ && model_.rowCount() > 0) {
        columnsFitted_ = true;
        FitColumns();
    }
    setUpdatesEnabled(true);
}

void VehicleGrid::TitleClick(int column) {
    KeepingCurrentRow([this, column]() { model_.TitleClick(column); });
    ShowSortMarker();
}

const VehicleRow* VehicleGrid::CurrentRow() const {
    const QModelIndex current = currentIndex();
    const auto& rows = model_.Table().Rows();
    if (current.isValid() && std::size_t(current.row()) < rows.size()) {
        return &rows[std::size_t(current.row())];
    }
    // Without a valid current index, the first row stands in, so a non-empty table always yields a
    // row.
    return rows.empty() ? nullptr : &rows.front();
}

bool VehicleGrid::SelectNazwa(const std::string& nazwa) {
    const auto& rows = model_.Table().Rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].nazwa == nazwa) {
            // Keeps the current column, or uses column 0 when there is no current index and its
            // column is -1.
            setCurrentIndex(model_.index(int(row), std::max(currentIndex().column(), 0)));
            return true;
        }
    }
    return false;
}

void VehicleGrid::KeepingCurrentRow(const std::function<void()>& change) {
    const VehicleRow* before = CurrentRow();
    // An empty nazwa means there is nothing to look up, so after the change the first row becomes
    // current.
    const std::string nazwa = before != nullptr ? before->nazwa : std::string();
    const int column = std::max(currentIndex().column(), 0);
    change();
    if (!nazwa.empty() && SelectNazwa(nazwa)) {
        return;
    }
    // When the vehicle is gone, row 0 becomes current in the column noted before the change.
    if (model_.rowCount() > 0) {
        setCurrentIndex(model_.index(0, column));
    }
}

void VehicleGrid::ShowSortMarker() {
    const std::optional<int> column = model_.SortColumn();
    QHeaderView* header = horizontalHeader();
    header->setSortIndicatorShown(column.has_value());
    if (column) {
        header->setSortIndicator(
            *column, model_.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

}  // namespace serwer
