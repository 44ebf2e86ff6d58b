#include "register/current_state_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/safe_replace.h"

namespace serwer {

namespace {

constexpr char kSeparator = ';';
constexpr char kQuote = '"';
constexpr std::string_view kLineEnd = "\r\n";

// ---- writing ----

void AppendQuoted(std::string& out, std::string_view value) {
    // Doubling is the only escaping: a"b is written as "a""b", which SplitLine reads back as a"b.
    out += kQuote;
    for (const char c : value) {
        if (c == kQuote) {
            out += kQuote;
        }
        out += c;
    }
    out += kQuote;
}

// ---- reading ----

struct CsvValue {
    std::string text;  // without quotes, doubled quotes made single
    bool quoted = false;
};

// Splits one line into values; false when a quoted value is not closed or is followed by
// anything but ";" or the line end.
bool SplitLine(std::string_view line, std::vector<CsvValue>& values) {
    values.clear();
    std::size_t pos = 0;
    while (true) {
        CsvValue value;
        // Examples for a quoted value: "a""b";x splits into a"b and x, while "a"b fails because
        // text follows the closing quote.
        if (pos < line.size() && line[pos] == kQuote) {
            value.quoted = true;
            ++pos;
            bool closed = false;
            while (pos < line.size()) {
                if (line[pos] == kQuote) {
                    if (pos + 1 < line.size() && line[pos + 1] == kQuote) {
                        value.text += kQuote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                value.text += line[pos++];
            }
            if (!closed || (pos < line.size() && line[pos] != kSeparator)) {
                return false;
            }
        } else {
            // An unquoted value runs to the next separator or to the line end (find gives npos,
            // which min caps); quotes inside it are kept as ordinary characters.
            const auto end = std::min(line.find(kSeparator, pos), line.size());
            value.text = std::string(line.substr(pos, end - pos));
            pos = end;
        }
        values.push_back(std::move(value));
        if (pos >= line.size()) {
            return true;
        }
        ++pos;  // the separator; a separator at the very end gives one more empty value
    }
}

// The field of each column, matched by label without regard to case; nothing for a field that is
// never read back (GRUPA) and for columns of no field.
std::vector<std::optional<VehicleField>> MatchColumns(const std::vector<CsvValue>& header,
                                                      VehicleTable table) {
    std::vector<std::optional<VehicleField>> columns;
    for (const CsvValue& title : header) {
        // Header titles are file bytes, already in code page 1250, so only the field labels
        // (UTF-8) are converted before both sides are upper-cased.
        const std::string key = UpperCaseCp1250(title.text);
        std::optional<VehicleField> match;
        for (const VehicleField field : kAllVehicleFields) {
            if (FieldInfo(field).ops.readFileValue != nullptr &&
                UpperCaseCp1250(Utf8ToCp1250(FieldLabel(field, table))) == key) {
                match = field;
                break;
            }
        }
        // There is one entry per header column, matched or not, so columns[i] lines up with
        // values[i] of every data line.
        columns.push_back(match);
    }
    return columns;
}

}  // namespace

std::string CurrentStateReadProblem(const CurrentStateReadReport& read, const std::string& path,
                                    std::string& partial) {
    partial.clear();
    // The checks go from worst to mildest; a partly read file gets no message, only the note, so
    // its rows are still used.
    if (!read.fileOpened) {
        return "Nie można otworzyć pliku " + path;
    }
    if (!read.headerSeen || read.headerBad) {
        return "Plik " + path + " nie jest plikiem stanu pojazdów (brak nagłówka z kolumną Nazwa)";
    }
    if (!read.Whole()) {
        partial = "Plik " + path + " przeczytany częściowo: " + std::to_string(read.rowsRead) +
                  " wierszy, " + std::to_string(read.badLines.size()) + " błędnych";
    }
    return {};
}

std::string CurrentStateFilePath(const std::string& dataDir) {
    return dataDir + "/" + std::string(kCurrentStateFileName);
}

std::string FormatCurrentState(const WorkingTable& table) {
    std::string out;
    for (const VehicleField field : kAllVehicleFields) {
        // A separator goes before every field except NAZWA, so a line starts without one only
        // while NAZWA is first in kAllVehicleFields.
        if (field != VehicleField::NAZWA) {
            out += kSeparator;
        }
        AppendQuoted(out, Utf8ToCp1250(FieldLabel(field, VehicleTable::Working)));
    }
    out += kLineEnd;
    for (const VehicleRow& row : table.Rows()) {
        for (const VehicleField field : kAllVehicleFields) {
            if (field != VehicleField::NAZWA) {
                out += kSeparator;
            }
            // A field with no value is written as nothing, which leaves two separators side by
            // side.
            if (const auto value = FieldInfo(field).ops.fileValue(row)) {
                AppendQuoted(out, *value);
            }
        }
        out += kLineEnd;
    }
    return out;
}

void SaveWorkingTable(const WorkingTable& table, const std::string& dataDir) {
    WriteCurrentStateFile(FormatCurrentState(table), dataDir);
}

void WriteCurrentStateFile(std::string_view content, const std::string& dataDir) {
    ReplaceFile(CurrentStateFilePath(dataDir), content);
}

CurrentStateReadReport ReadCurrentState(std::istream& in, VehicleTable table, const RowSink& sink) {
    CurrentStateReadReport report;
    report.fileOpened = true;
    std::vector<std::optional<VehicleField>> columns;
    std::vector<CsvValue> values;
    std::string line;
    std::size_t number = 0;
    // number counts every line, blank ones too, so badLines holds the file's real line numbers.
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary mode, so the CR of each CR LF line end is still present and
        // is stripped here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (number == 1) {
            report.headerSeen = true;
            if (!SplitLine(line, values)) {
                report.headerBad = true;
                return report;
            }
            columns = MatchColumns(values, table);
            // Without a NAZWA column no line can give a row: this is no current-state file.
            if (std::find(columns.begin(), columns.end(), VehicleField::NAZWA) == columns.end()) {
                report.headerBad = true;
                return report;
            }
            continue;
        }
        if (line.empty()) {
            continue;  // a blank line holds no row
        }
        VehicleRow row;
        // A line is read only when it splits and has exactly as many values as the header has
        // columns; the first value that a field rejects stops the rest of the line.
        bool readable = SplitLine(line, values) && values.size() == columns.size();
        for (std::size_t i = 0; readable && i < values.size(); ++i) {
            if (columns[i]) {
                readable = FieldInfo(*columns[i]).ops.readFileValue(row, values[i].text);
            }
        }
        if (readable) {
            try {
                sink(std::move(row));
                ++report.rowsRead;
                continue;
            } catch (const std::exception&) {
                // the table refused the row (duplicate or empty NAZWA): reported below
            }
        }
        report.badLines.push_back(number);
    }
    // When getline stops at the end of the file it sets only eofbit and failbit, so only badbit
    // counts as an I/O failure.
    report.readFailed = in.bad();
    return report;
}

CurrentStateReadReport ReadCurrentStateFile(const std::string& path, VehicleTable table,
                                            const RowSink& sink) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The default report has fileOpened false, which CurrentStateReadProblem reports as a file
        // that cannot be opened.
        return {};
    }
    return ReadCurrentState(in, table, sink);
}

void RemoveStaleSaveFiles(const std::string& dataDir) {
    RemoveStaleReplacements(CurrentStateFilePath(dataDir));
}

}  // namespace serwer
