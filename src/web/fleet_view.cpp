#include "web/fleet_view.h"

#include "history/fleet_export.h"
#include "history/markup_escaping.h"
#include "register/vehicle_fields.h"
#include "schedule/summary_report.h"

namespace serwer {

VehicleState StateOf(const VehicleRow& row, DateTime now) {
    if (!HasRecentPosition(row, now)) {
        return VehicleState::Silent;
    }
    if (row.gps != "OK") {
        return VehicleState::NoFix;
    }
    return Grupa(row) == kGrupaStanding ? VehicleState::Stopped : VehicleState::Moving;
}

std::string_view StateName(VehicleState state) {
    switch (state) {
        case VehicleState::Moving:
            return "jazda";
        case VehicleState::Stopped:
            return "postoj";
        case VehicleState::NoFix:
            return "brak_gps";
        case VehicleState::Silent:
            return "cisza";
    }
    return "";
}

std::vector<VehicleRow> CopyRows(TableLock& lock) {
    std::vector<VehicleRow> rows;
    const TableGuard guard = lock.Take();
    rows.reserve(guard->Size());
    for (const VehicleRow& row : guard->Rows()) {
        rows.push_back(row);
    }
    return rows;
}

std::string FleetViewJson(const std::vector<VehicleRow>& rows, DateTime now) {
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    out.reserve(rows.size() * 700);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "{\"type\":\"Feature\",\"geometry\":" + FleetGeometry(rows[i]) +
               ",\"properties\":{" + FleetPropertyMembers(rows[i]) +
               ",\"stan\":" + JsonString(StateName(StateOf(rows[i], now))) + "}}";
    }
    return out + "\n]}\n";
}

}  // namespace serwer
