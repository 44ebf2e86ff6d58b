#pragma once
// One position of a vehicle as the history keeps it: what a status record said, decoded once,
// with the moment the server received it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"

namespace serwer {

struct Position {
    std::string registration;  // NAZWA, UTF-8
    std::string unitId;        // LICENCJA: the identifier's 16 hexadecimal digits
    // The unit's clock (UTC) and the same moment shifted to local time by the Polish rule, as
    // OPIS shows it; nothing when the record held no possible date.
    std::optional<DateTime> unitTime;
    std::optional<DateTime> positionTime;
    DateTime receivedAt{};  // the server's clock
    // Signed decimal degrees: south and west negative; nothing without a decodable position.
    std::optional<double> latitude;
    std::optional<double> longitude;
    double speedKmh = 0;
    bool gpsFix = false;
    bool engineOn = false;
    std::string fuel;  // the PALIWO text, UTF-8
    std::int32_t mileage = 0;
    std::string driver;  // KIEROWCA, UTF-8
    bool urz1 = false;
    bool urz2 = false;
    bool urz3 = false;

    bool operator==(const Position&) const = default;
};

}  // namespace serwer
