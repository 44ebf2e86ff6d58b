#pragma once
// GET /api/pojazdy: every vehicle of the working table as it stands now, as a GeoJSON
// FeatureCollection. A vehicle whose coordinates cannot be read still appears, with a null
// geometry, so that the page's table shows it. Besides the fields each feature carries "stan",
// the state the map colours its marker by.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/date_time.h"
#include "register/table_lock.h"
#include "register/vehicle_row.h"

namespace serwer {

// In order of precedence: a vehicle silent for more than three hours is "cisza" whatever it last
// said; then a unit without a GPS fix "brak_gps"; otherwise "jazda" or "postoj" by its speed.
enum class VehicleState { Moving, Stopped, NoFix, Silent };

VehicleState StateOf(const VehicleRow& row, DateTime now);
std::string_view StateName(VehicleState state);

// The rows, copied under TableLock; the lock is held only for the copy.
std::vector<VehicleRow> CopyRows(TableLock& lock);

std::string FleetViewJson(const std::vector<VehicleRow>& rows, DateTime now);

// The answer shared by the browsers that ask within `maxAge` of each other: with many
// dispatchers polling, the table is copied and formatted once for all of them, and the answer is
// never older than `maxAge`. One request formats at a time; those that come meanwhile wait for it
// and take its result.
class FleetViewCache {
public:
    FleetViewCache(TableLock& lock, const Clock& clock, std::chrono::milliseconds maxAge);

    std::shared_ptr<const std::string> Json();

private:
    TableLock& lock_;
    const Clock& clock_;
    const std::chrono::milliseconds maxAge_;
    std::mutex mutex_;
    std::shared_ptr<const std::string> json_;
    std::chrono::steady_clock::time_point madeAt_;
};

}  // namespace serwer
