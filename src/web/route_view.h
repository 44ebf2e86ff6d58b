#pragma once
// GET /api/historia and /api/historia.gpx: one vehicle's route from the position history.
//   pojazd=REG             the registration, exactly as the table holds it (required)
//   od=YYYY-MM-DDTHH:MM    the first minute (local time); today's midnight when left out
//   do=YYYY-MM-DDTHH:MM    the last minute, included whole; the end of today when left out
// The range is the positions' own time, as `serwer historia` takes it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "history/position.h"
#include "platform/date_time.h"

namespace serwer {

struct RouteRequest {
    std::string registration;
    DateTime from{};
    DateTime to{};
};

// The request, or the Polish reason it cannot be answered. `parameters`: the query's
// parameters, decoded; `now` gives "today".
std::variant<RouteRequest, std::string> ReadRouteRequest(
    const std::multimap<std::string, std::string>& parameters, DateTime now);

// "2011-03-14T09:30"; nothing for any other text.
std::optional<DateTime> ParseQueryMinute(const std::string& text);

// The positions of the route from `directory`/Historia.sqlite; none when there is no history
// yet. A history that cannot be read throws.
std::vector<Position> LoadRoute(const std::filesystem::path& directory,
                                const RouteRequest& request);

}  // namespace serwer
