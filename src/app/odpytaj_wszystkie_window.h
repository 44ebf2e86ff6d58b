#pragma once
// TfrmOdpytajWszystkie: read every vehicle at its next connection, whatever the reading hour.
#include "app/confirmation_window.h"

namespace serwer {

inline constexpr char kOdpytajWszystkieText[] =
    "Wybrana opcja spowoduje odczytanie danych wszystkich pojazdów w możliwie najkrótszym czasie "
    ", niezależnie od określonej wcześniej godziny odczytywania.";

class TfrmOdpytajWszystkie : public TConfirmationWindow {
    Q_OBJECT

public:
    TfrmOdpytajWszystkie(TableLock& lock, Prompter& prompter, CurrentStateSaver& saver,
                         QWidget* parent = nullptr);

protected:
    // Every row is reset, then "Aktualne.txt" is saved, so the reset survives the program's
    // end even when no unit connects before it.
    std::function<void(WorkingTable&)> MakeChange() const override;
};

}  // namespace serwer
