#pragma once
// The columns the operator sees the vehicles in, in the window's grid and on the web page alike.
#include <array>
#include <string_view>

#include "register/vehicle_row.h"

namespace serwer {

// The grid's columns in order; PUNKTY and VGRANICZNA are not shown.
inline constexpr std::array<VehicleField, 18> kGridColumns = {
    VehicleField::NAZWA,
    VehicleField::OPIS,
    VehicleField::DLUGOSC,
    VehicleField::SZEROKOSC,
    VehicleField::GRUPA,
    VehicleField::GPS,
    VehicleField::LICENCJA,
    VehicleField::KIEROWCA,
    VehicleField::PREDKOSC,
    VehicleField::SILNIK,
    VehicleField::PALIWO,
    VehicleField::ODCZYT,
    VehicleField::LICZNIK_ODCZYTOW,
    VehicleField::PROBA_ODCZYTU,
    VehicleField::URZ1,
    VehicleField::URZ2,
    VehicleField::URZ3,
    VehicleField::PRZEBIEG,
};

// The column title (UTF-8): the display table's label, except PROBA_ODCZYTU.
std::string_view GridColumnTitleText(VehicleField field);

}  // namespace serwer
