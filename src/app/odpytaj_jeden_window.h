#pragma once
// TfrmOdpytajJeden: read the vehicle selected in the grid at its next connection.
#include <string>

#include "app/confirmation_window.h"

namespace serwer {

// The design text of Label1; CR LF breaks the line.
inline constexpr char kOdpytajJedenTemplate[] =
    "Wybrana opcja spowoduje odczytanie danych #AUTO\r\n"
    "w możliwie najkrótszym czasie , ostatni odczyt #AUTO miał miejsce #DATA_ODCZYTU";

// Every "#AUTO" replaced by the vehicle name, then every "#DATA_ODCZYTU" of that result by the
// reading time text (so a name holding "#DATA_ODCZYTU" is replaced as well).
std::string FillReadOneTemplate(const std::string& templateText, const std::string& vehicleName,
                                const std::string& odczytText);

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
    // Label1's text as filled in, line break included.
    const std::string& LabelText() const { return labelText_; }

protected:
    std::function<void(WorkingTable&)> MakeChange() const override;

private:
    std::string template_;
    std::string vehicleName_;
    std::string labelText_;
};

}  // namespace serwer
