#pragma once
// One vehicle of the register: the latest status its unit sent and the bookkeeping of its memory
// readings. Texts are UTF-8; an empty text is an empty (null) field. NAZWA is never empty in a
// table.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace serwer {

struct VehicleRow {
    std::string nazwa;     // registration number, the row key
    std::string opis;      // time of the last position, "yyyy.mm.dd-hh:mm"
    std::string kierowca;  // driver code or "Brak ID"
    std::string predkosc;  // "123.45 Km/h"
    std::string gps;       // "OK" or "BRAK"
    std::string silnik;    // engine text
    std::string punkty;    // never filled by this system
    std::string vgraniczna;
    std::string licencja;                             // unit identifier, 16 upper-case hex digits
    std::string paliwo;                               // fuel text
    std::optional<std::int32_t> licznikOdczytow = 0;  // readings since the operator's reset
    std::string szerokosc;                            // latitude text
    std::string dlugosc;                              // longitude text
    std::optional<DateTime> odczyt;                   // last successful memory reading
    std::optional<DateTime> probaOdczytu;             // last reading attempt
    std::optional<bool> urz1;
    std::optional<bool> urz2;
    std::optional<bool> urz3;
    std::optional<std::int32_t> przebieg;  // mileage

    bool operator==(const VehicleRow&) const = default;
};

// The 20 fields in table and file order; GRUPA is calculated and never stored in a row.
enum class VehicleField {
    NAZWA,
    GRUPA,
    OPIS,
    KIEROWCA,
    PREDKOSC,
    GPS,
    SILNIK,
    PUNKTY,
    VGRANICZNA,
    LICENCJA,
    PALIWO,
    LICZNIK_ODCZYTOW,
    SZEROKOSC,
    DLUGOSC,
    ODCZYT,
    PROBA_ODCZYTU,
    URZ1,
    URZ2,
    URZ3,
    PRZEBIEG,
};
inline constexpr std::size_t kVehicleFieldCount = 20;

}  // namespace serwer
