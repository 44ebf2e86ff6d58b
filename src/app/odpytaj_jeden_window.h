#pragma once
// TfrmOdpytajJeden: read the vehicle selected in the grid at its next connection.
#include <string>

#include "app/confirmation_window.h"
#include "schedule/read_requests.h"

namespace serwer {

inline constexpr char kVehicleNotFoundText[] = "Nie moge znalezc samochodu : ";

class TfrmOdpytajJeden : public TConfirmationWindow {
    Q_OBJECT

public:
    TfrmOdpytajJeden(TableLock& lock, Prompter& prompter, CurrentStateSaver& saver,
                     QWidget* parent = nullptr);

    // Takes the name and the reading time from the display table's current row (nothing: an
    // empty grid) and fills Label1, before the window is shown.
    void PrepareFor(const VehicleRow* currentRow);
    const std::string& VehicleName() const { return vehicleName_; }

protected:
    std::function<void(WorkingTable&)> MakeChange() const override;

private:
    std::string template_;
    std::string vehicleName_;
    std::string labelText_;
};

}  // namespace serwer
