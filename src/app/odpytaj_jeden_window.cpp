/*
 * A confirmation window that, for the vehicle in the grid's current row, resets that vehicle's
 * reading bookkeeping and saves the current state. PrepareFor remembers the name and fills the
 * label before the window is shown. MakeChange returns a change that looks the name up in the
 * working table when it is applied, so a vehicle missing by then raises SerwerError.
 */
#include "app/odpytaj_jeden_window.h"

#include <QLabel>

#include "platform/errors.h"
#include "register/current_state_saver.h"
#include "register/vehicle_fields.h"

namespace serwer {

TfrmOdpytajJeden::TfrmOdpytajJeden(TableLock& lock, Prompter& prompter, CurrentStateSaver& saver,
                                   QWidget* parent)
    : TConfirmationWindow(lock, prompter, saver, parent), template_(kOdpytajJedenTemplate) {
    setObjectName(QStringLiteral("frmOdpytajJeden"));
    // Starts as for an empty grid, with an empty name and reading time, so the label is filled
    // from the start.
    PrepareFor(nullptr);
}

void TfrmOdpytajJeden::PrepareFor(const VehicleRow* currentRow) {
    vehicleName_ = currentRow != nullptr ? currentRow->nazwa : std::string();
    const std::string odczyt =
        currentRow != nullptr ? DateTimeDisplayText(currentRow->odczyt) : std::string();
    labelText_ = FillReadOneTemplate(template_, vehicleName_, odczyt);
    // A label breaks lines at LF alone.
    Label1()->setText(
        QString::fromStdString(labelText_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::function<void(WorkingTable&)> TfrmOdpytajJeden::MakeChange() const {
    // The name is copied into the change, so a later PrepareFor does not alter it. The saver is
    // held by pointer and must outlive the change.
    return [name = vehicleName_, saver = &Saver()](WorkingTable& table) {
        VehicleRow* row = table.Find(name);
        if (row == nullptr) {
            throw SerwerError(kVehicleNotFoundText + name);
        }
        ResetReadingBookkeeping(*row);
        saver->SaveLocked(table);
    };
}

}  // namespace serwer
