/*
 * Implements lookup and insertion for the working table's map keyed by NAZWA. FindOrAppend builds
 * on Find and Append, so every new row passes the same empty-key and duplicate checks.
 */
#include "register/working_table.h"

#include "platform/errors.h"

namespace serwer {

VehicleRow* WorkingTable::Find(std::string_view nazwa) {
    const auto found = rows_.find(nazwa);
    return found == rows_.end() ? nullptr : &found->second;
}

const VehicleRow* WorkingTable::Find(std::string_view nazwa) const {
    const auto found = rows_.find(nazwa);
    return found == rows_.end() ? nullptr : &found->second;
}

VehicleRow& WorkingTable::Append(VehicleRow row) {
    if (row.nazwa.empty()) {
        throw SerwerError("Pole NAZWA nie może być puste");
    }
    // The map key is a separate copy of the name, so the row keeps its own NAZWA. try_emplace
    // leaves the map unchanged on a duplicate.
    std::string key = row.nazwa;
    const auto [place, added] = rows_.try_emplace(std::move(key), std::move(row));
    if (!added) {
        throw SerwerError("Naruszenie unikalności klucza, NAZWA : " + place->first);
    }
    return place->second;
}

VehicleRow& WorkingTable::FindOrAppend(std::string_view nazwa) {
    if (VehicleRow* row = Find(nazwa)) {
        return *row;
    }
    VehicleRow row;
    row.nazwa = std::string(nazwa);
    return Append(std::move(row));
}

}  // namespace serwer
