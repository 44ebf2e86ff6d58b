/*
 * Json takes a snapshot of the table through CopyRows, and FleetViewJson turns it into GeoJSON
 * text with each row's state. The resulting string is shared between callers until `maxAge` has
 * passed on the steady clock. The wall-clock `now` comes from the Clock and decides each state.
 */
#include "web/fleet_view.h"

#include "history/fleet_export.h"
#include "register/vehicle_fields.h"
#include "schedule/summary_report.h"

namespace serwer {

namespace {

// `recentLimit`: RecentPositionLimit of now, worked out once for a whole table.
VehicleState StateSince(const VehicleRow& row, const std::string& recentLimit) {
    // An empty OPIS counts as silent, and so does one that sorts as text before the limit. Silence
    // is checked first, so a silent unit without a fix is still "cisza".
    if (row.opis.empty() || row.opis < recentLimit) {
        return VehicleState::Silent;
    }
    if (row.gps != "OK") {
        return VehicleState::NoFix;
    }
    // A unit with a fix in the standing group is Stopped; any other group counts as Moving.
    return Grupa(row) == kGrupaStanding ? VehicleState::Stopped : VehicleState::Moving;
}

}  // namespace

VehicleState StateOf(const VehicleRow& row, DateTime now) {
    return StateSince(row, RecentPositionLimit(now));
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
    // Reached only for a value outside the four enumerators.
    return "";
}

std::vector<VehicleRow> CopyRows(TableLock& lock) {
    std::vector<VehicleRow> rows;
    // The guard keeps the table locked until the function returns, which is after the copy is
    // made.
    const TableGuard guard = lock.Take();
    rows.reserve(guard->Size());
    for (const VehicleRow& row : guard->Rows()) {
        rows.push_back(row);
    }
    return rows;
}

std::string FleetViewJson(const std::vector<VehicleRow>& rows, DateTime now) {
    // The limit is formatted once here, not once per row as StateOf would do.
    const std::string recentLimit = RecentPositionLimit(now);
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    // 700 bytes per feature is only an estimate for a single reserve; longer features just grow
    // the string.
    out.reserve(rows.size() * 700);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The separator goes before every feature after the first, so no comma is left at the end.
        // No rows give an empty features array.
        out += i == 0 ? "\n" : ",\n";
        out += "{\"type\":\"Feature\",\"geometry\":";
        out += FleetGeometry(rows[i]);
        out += ",\"properties\":{";
        out += FleetPropertyMembers(rows[i]);
        out += ",\"stan\":\"";
        out += StateName(StateSince(rows[i], recentLimit));
        out += "\"}}";
    }
    return out + "\n]}\n";
}

FleetViewCache::FleetViewCache(TableLock& lock, const Clock& clock,
                               std::chrono::milliseconds maxAge)
    : lock_(lock), clock_(clock), maxAge_(maxAge) {}

std::shared_ptr<const std::string> FleetViewCache::Json() {
    const std::lock_guard guard(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Age is measured on the steady clock, so changes to the wall clock neither stretch nor
    // shorten the cache. Formatting while the mutex is held is what makes concurrent callers wait
    // and then reuse the new result.
    if (!json_ || now - madeAt_ >= maxAge_) {
        // A new string replaces the pointer, and callers still holding the previous one keep it
        // alive.
        json_ = std::make_shared<const std::string>(FleetViewJson(CopyRows(lock_), clock_.Now()));
        madeAt_ = now;
    }
    return json_;
}

}  // namespace serwer
