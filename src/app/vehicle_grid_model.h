#pragma once
// The grid DBGridEH1's view of the display table: its 18 columns with their titles and display
// texts, and the one sort marker. The model never changes the table's rows; the window refills
// the table and tells the model around it.
#include <QAbstractTableModel>
#include <array>
#include <optional>
#include <vector>

#include "register/display_table.h"
#include "register/grid_columns.h"

namespace serwer {

// The column title: GridColumnTitleText as a QString.
QString GridColumnTitle(VehicleField field);

class VehicleGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit VehicleGridModel(DisplayTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // After every change of the table: tells the views which rows went, came or changed, so
    // that they keep their column widths, scroll position and selection.
    void Sync();

    // A title click: the first click on a column sorts ascending; each further click on the
    // column that carries the marker turns the direction round. Only that column keeps a marker.
    void TitleClick(int column);
    // The column with the sort marker and its direction, if a click set one.
    std::optional<int> SortColumn() const;
    bool SortDescending() const;

    const DisplayTable& Table() const { return table_; }

private:
    // Emits dataChanged for each run of rows that differ between `shown_` and the table.
    void AnnounceChangedRows();

    DisplayTable& table_;
    // The rows as the views know them; the table may be ahead until Sync.
    std::vector<VehicleRow> shown_;
};

}  // namespace serwer
