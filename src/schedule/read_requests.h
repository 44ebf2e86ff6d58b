#pragma once
// The operator's read requests: what "read now" changes in a vehicle's row, and the text of the
// window that asks to read one vehicle.
#include <string>

#include "register/vehicle_row.h"

namespace serwer {

// Clears what makes a reading due at once: ODCZYT, PROBA_ODCZYTU and LICZNIK_ODCZYTOW.
void ResetReadingBookkeeping(VehicleRow& row);

// The design text of the read-one window's label; CR LF breaks the line.
inline constexpr char kOdpytajJedenTemplate[] =
    "Wybrana opcja spowoduje odczytanie danych #AUTO\r\n"
    "w możliwie najkrótszym czasie , ostatni odczyt #AUTO miał miejsce #DATA_ODCZYTU";

// Every "#AUTO" replaced by the vehicle name, then every "#DATA_ODCZYTU" of that result by the
// reading time text (so a name holding "#DATA_ODCZYTU" is replaced as well).
std::string FillReadOneTemplate(const std::string& templateText, const std::string& vehicleName,
                                const std::string& odczytText);

}  // namespace serwer
