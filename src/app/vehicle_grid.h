#pragma once
// DBGridEH1: the vehicle grid over the display table. Reloads and title-click sorts keep the
// selected vehicle (by NAZWA) where it still exists; when the table holds rows one of them is
// always the current row, as in a data-bound grid.
#include <QTableView>
#include <functional>

#include "app/vehicle_grid_model.h"

namespace serwer {

class VehicleGrid : public QTableView {
    Q_OBJECT

public:
    explicit VehicleGrid(DisplayTable& table, QWidget* parent = nullptr);

    VehicleGridModel& Model() { return model_; }

    // Runs `refill` on the display table with the grid's repainting suspended.
    void Reload(const std::function<void()>& refill);
    // DBGridEH1TitleClick.
    void TitleClick(int column);

    // The display table's current row; nullptr when the table is empty.
    const VehicleRow* CurrentRow() const;
    // Makes the row of `nazwa` current; false when the table has none.
    bool SelectNazwa(const std::string& nazwa);

private:
    void KeepingCurrentRow(const std::function<void()>& change);
    void ShowSortMarker();
    void FitColumns();

    VehicleGridModel model_;
    bool columnsFitted_ = false;
};

}  // namespace serwer
