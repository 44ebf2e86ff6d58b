// The "Aktualne.txt" reader: any bytes load without a crash, and what was loaded, saved again,
// loads back to the same rows.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "register/current_state_file.h"
#include "register/working_table.h"

namespace {

// Collects every row the reader hands to the callback, in the order given.
std::vector<serwer::VehicleRow> Load(const std::string& bytes) {
    std::istringstream in(bytes);
    std::vector<serwer::VehicleRow> rows;
    serwer::ReadCurrentState(in, serwer::VehicleTable::Working,
                             [&](serwer::VehicleRow&& row) { rows.push_back(std::move(row)); });
    return rows;
}

}  // namespace

// Reads the input as both the working and the display table, only to catch crashes. It then
// rebuilds a working table from the loaded rows, formats it, reads the text back, and requires the
// same number of rows, equal one by one in table order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace serwer;
    Load(std::string(reinterpret_cast<const char*>(data), size));
    std::istringstream display(std::string(reinterpret_cast<const char*>(data), size));
    ReadCurrentState(display, VehicleTable::Display, [](VehicleRow&&) {});

    WorkingTable table;
    for (auto& row : Load(std::string(reinterpret_cast<const char*>(data), size))) {
        // Rows with an empty name, or a name already in the table, are left out, so the table is
        // built only from named rows with distinct names.
        if (!row.nazwa.empty() && table.Find(row.nazwa) == nullptr) {
            table.Append(std::move(row));
        }
    }
    const std::string saved = FormatCurrentState(table);
    const auto reloaded = Load(saved);
    FUZZ_CHECK(reloaded.size() == table.Size());
    std::size_t i = 0;
    for (const VehicleRow& row : table.Rows()) {
        FUZZ_CHECK(reloaded[i++] == row);
    }
    return 0;
}
