/*
 * Fill loads a built-in template and puts each value in place of its named marker. FleetPage
 * supplies table heads built from the grid columns and the escaped tile URL. LoginPage supplies
 * only the escaped message.
 */
#include "web/page.h"

#include "history/markup_escaping.h"
#include "register/grid_columns.h"
#include "register/vehicle_fields.h"
#include "web/embedded_files.h"

namespace serwer {
namespace {

// The template with each "{{NAME}}" replaced once.
std::string Fill(std::string_view templateName,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    // value() throws std::bad_optional_access when no template of that name is built in.
    std::string page(FindEmbeddedFile(templateName).value());
    for (const auto& [name, value] : values) {
        const std::string marker = "{{" + std::string(name) + "}}";
        // Only the first occurrence of a marker is replaced. A marker the template lacks leaves
        // the page as it is, with no error.
        const auto at = page.find(marker);
        if (at != std::string::npos) {
            page.replace(at, marker.size(), value);
        }
    }
    return page;
}

// One <th> per grid column; the script reads each column's property from data-pole.
std::string ColumnHeads() {
    std::string heads;
    for (const VehicleField field : kGridColumns) {
        heads += "<th data-pole=\"" + EscapeXml(FieldProperty(field)) + "\">" +
                 EscapeXml(GridColumnTitleText(field)) + "</th>";
    }
    return heads;
}

}  // namespace

std::string FleetPage(std::string_view tileUrl) {
    return Fill("index.html", {{"KOLUMNY", ColumnHeads()}, {"KAFELKI", EscapeXml(tileUrl)}});
}

std::string LoginPage(std::string_view message) {
    return Fill("logowanie.html", {{"KOMUNIKAT", EscapeXml(message)}});
}

}  // namespace serwer
