#pragma once
// Writes a unit's status record into the vehicle's row: the fields in their fixed order, with two
// groups (the device bits; time and position) whose decoding failure leaves that group as it was.
#include <string>

#include "protocol/status_record.h"
#include "register/vehicle_row.h"

namespace serwer {

inline constexpr char kNoDriverText[] = "Brak ID";

// The KIEROWCA text in UTF-8: the three code bytes, or kNoDriverText when all are zero.
std::string DriverText(const TStatusRecord& record);

// Fills NAZWA, URZ1-3, OPIS, DLUGOSC, SZEROKOSC, PREDKOSC, KIEROWCA, GPS, LICENCJA, PALIWO,
// SILNIK and PRZEBIEG from the record. A speed or mileage that is not BCD throws ConversionError,
// and then `row` keeps exactly its previous values: a half-written status is never stored.
void WriteStatusToRow(const TStatusRecord& record, VehicleRow& row, char decimalSeparator);

}  // namespace serwer
