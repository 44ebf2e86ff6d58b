/*
 * Turns a route query into a RouteRequest and reads that vehicle's positions from the history
 * file. ReadRouteRequest rejects any parameter given more than once (through OnlyValue), then
 * requires the registration. It starts from today's whole day and replaces either end with a
 * minute parsed by ParseQueryMinute. LoadRoute opens the history store read-only only when the
 * file exists.
 */
#include "web/route_view.h"

#include <cctype>
#include <string_view>

#include "history/history_command.h"
#include "history/history_store.h"

namespace serwer {
namespace {

// The parameter's only value; "" when it is missing, nothing when it is given twice (which of
// the two was meant cannot be told).
std::optional<std::string> OnlyValue(const std::multimap<std::string, std::string>& parameters,
                                     const std::string& name) {
    // Duplicates are checked before find, because find on a multimap would quietly return just one
    // of the values.
    if (parameters.count(name) > 1) {
        return std::nullopt;
    }
    const auto found = parameters.find(name);
    // A missing parameter and an empty one ("od=") both give "", which the caller treats as left
    // out.
    return found == parameters.end() ? std::string() : found->second;
}

}  // namespace

std::optional<DateTime> ParseQueryMinute(const std::string& text) {
    // A 'd' position needs a digit and every other position must equal its character;
    // "2011-03-14T09:30" has the required 16 characters.
    constexpr std::string_view kForm = "dddd-dd-ddTdd:dd";
    if (text.size() != kForm.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // Every 'd' position is checked before any stoi call, so stoi only ever sees runs of
        // digits.
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) {
            return std::nullopt;
        }
    }
    const auto number = [&text](std::size_t at, std::size_t length) {
        return std::stoi(text.substr(at, length));
    };
    // Fields start at offsets 0, 5, 8, 11 and 14; for example, "2011-03-14T09:30" gives 2011, 3,
    // 14, 9 and 30.
    return MakeDateTime(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2));
}

std::variant<RouteRequest, std::string> ReadRouteRequest(
    const std::multimap<std::string, std::string>& parameters, DateTime now) {
    const auto registration = OnlyValue(parameters, "pojazd");
    const auto from = OnlyValue(parameters, "od");
    const auto to = OnlyValue(parameters, "do");
    // All three parameters are checked for duplicates before any other check, so a doubled
    // parameter always gets this reason.
    if (!registration || !from || !to) {
        return std::string("Parametr podany więcej niż raz");
    }
    if (registration->empty()) {
        return std::string("Brak parametru pojazd (numer rejestracyjny)");
    }
    RouteRequest request;
    request.registration = *registration;
    // Without od and do, the range runs from today's midnight to one second before the next
    // midnight.
    request.from = StartOfDay(now);
    request.to = StartOfDay(now) + std::chrono::days(1) - std::chrono::seconds(1);
    if (!from->empty()) {
        const auto minute = ParseQueryMinute(*from);
        if (!minute) {
            return "Błędny czas od: oczekiwano RRRR-MM-DDTGG:MM";
        }
        request.from = *minute;
    }
    if (!to->empty()) {
        const auto minute = ParseQueryMinute(*to);
        if (!minute) {
            return "Błędny czas do: oczekiwano RRRR-MM-DDTGG:MM";
        }
        // Only the upper end goes through RangeEnd; the lower end is the parsed minute as it
        // stands.
        request.to = RangeEnd(*minute);
    }
    // Equal ends are accepted; only an end strictly earlier than the start is refused.
    if (request.to < request.from) {
        return std::string("Czas do jest wcześniejszy niż czas od");
    }
    return request;
}

std::vector<Position> LoadRoute(const std::filesystem::path& directory,
                                const RouteRequest& request) {
    const std::filesystem::path file = directory / kHistoryFileName;
    // With no history file yet, the answer is an empty route, and the store is never opened.
    if (!std::filesystem::exists(file)) {
        return {};
    }
    return HistoryStore::OpenForReading(file).Query(request.registration, request.from, request.to);
}

}  // namespace serwer
