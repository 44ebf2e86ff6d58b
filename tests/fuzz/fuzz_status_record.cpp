// A status text through record, conversion and field mapping: any 128 bytes give a row or a
// conversion error that leaves the row untouched, and a stored row survives "Aktualne.txt".
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "protocol/conversion_error.h"
#include "protocol/escaping.h"
#include "protocol/status_record.h"
#include "register/current_state_file.h"
#include "register/status_mapping.h"
#include "register/working_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace serwer;
    const std::string text =
        UnescapeText(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto taken = TakeStatusRecord(text);
    FUZZ_CHECK(taken.has_value() == (text.size() == kStatusTextSize));
    if (!taken) {
        return 0;
    }

    VehicleRow row;
    row.nazwa = "PREVIOUS";
    row.opis = "2011.03.15-15:05";
    const VehicleRow before = row;
    try {
        WriteStatusToRow(taken->record, row, size % 2 == 0 ? '.' : ',');
    } catch (const ConversionError&) {
        FUZZ_CHECK(row == before);
        return 0;
    }
    if (row.nazwa.empty()) {
        return 0;  // such a row is refused when it is posted
    }

    WorkingTable table;
    table.Append(row);
    std::istringstream file(FormatCurrentState(table));
    int rows = 0;
    ReadCurrentState(file, VehicleTable::Working, [&](VehicleRow&& read) {
        ++rows;
        FUZZ_CHECK(read == row);
    });
    FUZZ_CHECK(rows == 1);
    return 0;
}
