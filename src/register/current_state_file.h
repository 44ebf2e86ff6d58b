#pragma once
// "Aktualne.txt": the vehicle table as CSV in code page 1250, the only persistence of the register
// between runs and the source of the display table.
//
// Line 1 holds the field labels of the working table, each in double quotes, joined by ";"; then
// one line per row in NAZWA order with the 20 values joined by ";". An empty field is written as
// nothing; any other value is quoted with inner quotes doubled (the value forms are in
// current_state_values.h). Every line ends with CR LF.
#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "register/vehicle_fields.h"
#include "register/working_table.h"

namespace serwer {

inline constexpr std::string_view kCurrentStateFileName = "Aktualne.txt";

// DataDir + "/" + "Aktualne.txt".
std::string CurrentStateFilePath(const std::string& dataDir);

// The whole file content (code page 1250 bytes) for the table.
std::string FormatCurrentState(const WorkingTable& table);

// Replaces the current-state file in one step: the new content goes to a temporary file in the
// same directory, is flushed to disk and renamed over the old file, so a reader sees either the
// old or the new file whole. On failure throws SerwerError and the old file is untouched.
// The caller holds TableLock.
void SaveWorkingTable(const WorkingTable& table, const std::string& dataDir);
// The same replacement for content already formatted by FormatCurrentState.
void WriteCurrentStateFile(std::string_view content, const std::string& dataDir);
// Removes the temporary files of saves that a killed process left behind (never another file
// whose name begins "Aktualne.txt."); at start, before any save can be under way.
void RemoveStaleSaveFiles(const std::string& dataDir);

// What a read of the file met.
struct CurrentStateReadReport {
    bool fileOpened = false;
    bool headerSeen = false;  // the file has a first line
    bool headerBad = false;   // the header line could not be split or has no NAZWA label
    bool readFailed = false;  // an I/O error stopped the read
    std::size_t rowsRead = 0;
    std::vector<std::size_t> badLines;  // 1-based numbers of lines that gave no row

    // Every line of an opened file became a row.
    bool Whole() const { return fileOpened && !headerBad && !readFailed && badLines.empty(); }
};

// For the commands that read a current-state file (report, exports): the operator's message
// (UTF-8) when the read gave nothing usable (no file, no current-state header), empty
// otherwise; `partial` gets a note when only some lines gave rows, which are still used.
std::string CurrentStateReadProblem(const CurrentStateReadReport& read, const std::string& path,
                                    std::string& partial);

// Receives each row read; an exception it throws marks that line as bad and the read goes on.
using RowSink = std::function<void(VehicleRow&&)>;

// Reads rows, matching header labels to the labels of `table` without regard to case; GRUPA and
// columns that match no field are skipped. A line that cannot be split or converted (unclosed
// quote, wrong number of values, bad integer or date-time) is skipped and reported; the lines
// after it are still read.
CurrentStateReadReport ReadCurrentState(std::istream& in, VehicleTable table, const RowSink& sink);
// Nothing is read when the file cannot be opened (fileOpened stays false).
CurrentStateReadReport ReadCurrentStateFile(const std::string& path, VehicleTable table,
                                            const RowSink& sink);

}  // namespace serwer
