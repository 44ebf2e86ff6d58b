/*
 * Resets a row's reading bookkeeping and fills the read-one window template by plain text
 * substitution.
 */
#include "schedule/read_requests.h"

namespace serwer {
namespace {

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

}  // namespace

void ResetReadingBookkeeping(VehicleRow& row) {
    row.odczyt.reset();
    row.probaOdczytu.reset();
    row.licznikOdczytow = 0;
}

std::string FillReadOneTemplate(const std::string& templateText, const std::string& vehicleName,
                                const std::string& odczytText) {
    return ReplaceAll(ReplaceAll(templateText, "#AUTO", vehicleName), "#DATA_ODCZYTU", odczytText);
}

}  // namespace serwer
