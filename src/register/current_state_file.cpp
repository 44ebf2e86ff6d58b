#include "register/current_state_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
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
constexpr std::string_view kTrue = "True";
constexpr std::string_view kFalse = "False";

// ---- writing ----

std::string EscapeCsvText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\0':
                escaped += "%0";
                break;
            case '\n':
                escaped += "%n";
                break;
            case '\r':
                escaped += "%c";
                break;
            case '%':
                escaped += "%%";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

void AppendQuoted(std::string& out, std::string_view value) {
    out += kQuote;
    for (const char c : value) {
        if (c == kQuote) {
            out += kQuote;
        }
        out += c;
    }
    out += kQuote;
}

std::string FormatFileDateTime(DateTime value) {
    const DateTimeParts p = SplitDateTime(value);
    char text[32];
    if (IsMidnight(value)) {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", p.day, p.month, p.year);
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year,
                      p.hour, p.minute, p.second);
    }
    return text;
}

// The value text before quoting, in code page 1250; nothing for an empty field.
std::optional<std::string> FileValue(const VehicleRow& row, VehicleField field) {
    if (const std::string* text = TextField(row, field)) {
        if (text->empty()) {
            return std::nullopt;
        }
        return Utf8ToCp1250(EscapeCsvText(*text));
    }
    const auto integer = [](std::optional<std::int32_t> v) -> std::optional<std::string> {
        return v ? std::optional(std::to_string(*v)) : std::nullopt;
    };
    const auto boolean = [](std::optional<bool> v) -> std::optional<std::string> {
        return v ? std::optional(std::string(*v ? kTrue : kFalse)) : std::nullopt;
    };
    const auto dateTime = [](std::optional<DateTime> v) -> std::optional<std::string> {
        return v ? std::optional(FormatFileDateTime(*v)) : std::nullopt;
    };
    switch (field) {
        case VehicleField::GRUPA:
            return Utf8ToCp1250(Grupa(row));
        case VehicleField::LICZNIK_ODCZYTOW:
            return integer(row.licznikOdczytow);
        case VehicleField::PRZEBIEG:
            return integer(row.przebieg);
        case VehicleField::ODCZYT:
            return dateTime(row.odczyt);
        case VehicleField::PROBA_ODCZYTU:
            return dateTime(row.probaOdczytu);
        case VehicleField::URZ1:
            return boolean(row.urz1);
        case VehicleField::URZ2:
            return boolean(row.urz2);
        case VehicleField::URZ3:
            return boolean(row.urz3);
        default:
            return std::nullopt;
    }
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

std::string UnescapeCsvText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            const char code = text[i + 1];
            const char decoded = code == '0'   ? '\0'
                                 : code == 'n' ? '\n'
                                 : code == 'c' ? '\r'
                                               : code;
            if (code == '0' || code == 'n' || code == 'c' || code == '%') {
                plain += decoded;
                ++i;
                continue;
            }
        }
        // A percent sign that starts no escape is kept as it stands.
        plain += text[i];
    }
    return plain;
}

bool ParseInt(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// Reads 1 to `maxDigits` digits (exactly `maxDigits` when minDigits == maxDigits).
bool TakeNumber(std::string_view& text, int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (count < maxDigits && count < int(text.size()) && text[count] >= '0' &&
           text[count] <= '9') {
        value = value * 10 + (text[count] - '0');
        ++count;
    }
    text.remove_prefix(std::size_t(count));
    return count >= minDigits;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "d/m/yyyy", optionally followed by " h:mm" or " h:mm:ss"; one- or two-digit day, month, hour.
std::optional<DateTime> ParseFileDateTime(std::string_view text) {
    DateTimeParts p;
    if (!TakeNumber(text, 1, 2, p.day) || !TakeChar(text, '/') ||
        !TakeNumber(text, 1, 2, p.month) || !TakeChar(text, '/') ||
        !TakeNumber(text, 4, 4, p.year)) {
        return std::nullopt;
    }
    if (!text.empty()) {
        if (!TakeChar(text, ' ') || !TakeNumber(text, 1, 2, p.hour) || !TakeChar(text, ':') ||
            !TakeNumber(text, 2, 2, p.minute)) {
            return std::nullopt;
        }
        if (!text.empty() && (!TakeChar(text, ':') || !TakeNumber(text, 2, 2, p.second))) {
            return std::nullopt;
        }
        if (!text.empty()) {
            return std::nullopt;
        }
    }
    return MakeDateTime(p);
}

// Stores one value; false when it cannot be converted.
bool StoreValue(VehicleRow& row, VehicleField field, const CsvValue& value) {
    if (std::string* text = TextField(row, field)) {
        *text = Cp1250ToUtf8(UnescapeCsvText(value.text));
        return true;
    }
    const bool empty = value.text.empty();
    const auto integer = [&](std::optional<std::int32_t>& target) {
        if (empty) {
            target.reset();
            return true;
        }
        std::int32_t number = 0;
        if (!ParseInt(value.text, number)) {
            return false;
        }
        target = number;
        return true;
    };
    const auto dateTime = [&](std::optional<DateTime>& target) {
        if (empty) {
            target.reset();
            return true;
        }
        target = ParseFileDateTime(value.text);
        return target.has_value();
    };
    const auto boolean = [&](std::optional<bool>& target) {
        if (empty) {
            target.reset();
        } else {
            target = value.text == kTrue;
        }
        return true;
    };
    switch (field) {
        case VehicleField::LICZNIK_ODCZYTOW:
            return integer(row.licznikOdczytow);
        case VehicleField::PRZEBIEG:
            return integer(row.przebieg);
        case VehicleField::ODCZYT:
            return dateTime(row.odczyt);
        case VehicleField::PROBA_ODCZYTU:
            return dateTime(row.probaOdczytu);
        case VehicleField::URZ1:
            return boolean(row.urz1);
        case VehicleField::URZ2:
            return boolean(row.urz2);
        case VehicleField::URZ3:
            return boolean(row.urz3);
        default:
            return true;
    }
}

// The field of each column, matched by label without regard to case; nothing for GRUPA and for
// columns of no field.
std::vector<std::optional<VehicleField>> MatchColumns(const std::vector<CsvValue>& header,
                                                      VehicleTable table) {
    std::vector<std::optional<VehicleField>> columns;
    for (const CsvValue& title : header) {
        const std::string key = UpperCaseCp1250(title.text);
        std::optional<VehicleField> match;
        for (const VehicleField field : kAllVehicleFields) {
            if (field != VehicleField::GRUPA &&
                UpperCaseCp1250(Utf8ToCp1250(FieldLabel(field, table))) == key) {
                match = field;
                break;
            }
        }
        columns.push_back(match);
    }
    return columns;
}

}  // namespace

std::string CurrentStateFilePath(const std::string& dataDir) {
    return dataDir + "/" + std::string(kCurrentStateFileName);
}

std::string FormatCurrentState(const WorkingTable& table) {
    std::string out;
    for (const VehicleField field : kAllVehicleFields) {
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
            if (const auto value = FileValue(row, field)) {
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
    while (std::getline(in, line)) {
        ++number;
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
        bool readable = SplitLine(line, values) && values.size() == columns.size();
        for (std::size_t i = 0; readable && i < values.size(); ++i) {
            if (columns[i]) {
                readable = StoreValue(row, *columns[i], values[i]);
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
    report.readFailed = in.bad();
    return report;
}

CurrentStateReadReport ReadCurrentStateFile(const std::string& path, VehicleTable table,
                                            const RowSink& sink) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    return ReadCurrentState(in, table, sink);
}

void RemoveStaleSaveFiles(const std::string& dataDir) {
    RemoveStaleReplacements(CurrentStateFilePath(dataDir));
}

}  // namespace serwer
