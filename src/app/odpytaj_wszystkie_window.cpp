/*
 * A confirmation window with a fixed label whose change resets the reading bookkeeping of every
 * row in the working table. The current state is then saved once, after the whole loop.
 */
#include "app/odpytaj_wszystkie_window.h"

#include <QLabel>

#include "register/current_state_saver.h"
#include "schedule/read_requests.h"

namespace serwer {

TfrmOdpytajWszystkie::TfrmOdpytajWszystkie(TableLock& lock, Prompter& prompter,
                                           CurrentStateSaver& saver, QWidget* parent)
    : TConfirmationWindow(lock, prompter, saver, parent) {
    setObjectName(QStringLiteral("frmOdpytajWszystkie"));
    Label1()->setText(QString::fromUtf8(kOdpytajWszystkieText));
}

std::function<void(WorkingTable&)> TfrmOdpytajWszystkie::MakeChange() const {
    return [saver = &Saver()](WorkingTable& table) {
        for (VehicleRow& row : table.Rows()) {
            ResetReadingBookkeeping(row);
        }
        // The save runs even when the table has no rows.
        saver->SaveLocked(table);
    };
}

}  // namespace serwer
