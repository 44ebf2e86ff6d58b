/*
 * Turns the unit-sim command line into a Command and builds the help text, both from one table of
 * options. Each table row names the subcommands it applies to as a bit mask and its help group,
 * and holds a function that parses the value into a ParseState. ParseCommandLine fixes the
 * subcommand and its defaults, applies each --option in the order given, then derives the
 * hemisphere flags and test-builds the record or load registrations, so bad input ends as a
 * UsageError. HelpText walks the same table.
 */
#include "unit-sim/cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/cp1250.h"

namespace serwer::unit_sim::cli {
namespace {

// Which subcommands accept an option.
enum : unsigned { kStatusCmd = 1, kUnitCmd = 2, kLoadCmd = 4, kAllCmds = 7 };

// Options are applied one at a time, so the hemisphere choice from --lat, --lon and
// --no-hemisphere is kept here and turned into the record's nibble only after every option is
// read; their order on the command line then does not matter.
struct ParseState {
    Command command;
    bool south = false;
    bool west = false;
    bool noHemisphere = false;
};

// One row of the option table. commands is an OR of the k...Cmd bits, group is both the help
// heading and the grouping key, and apply receives the value, or an empty string for a flag.
struct OptionInfo {
    const char* name;
    const char* value;  // placeholder of the value in the help, nullptr for a flag
    unsigned commands;
    const char* group;
    const char* help;
    std::function<void(ParseState&, const std::string&)> apply;
};

// Marked noreturn, so a parser can call it on a failed check and carry on as if the value were
// good.
[[noreturn]] void Bad(const std::string& option, const std::string& value, const char* expected) {
    throw UsageError("--" + option + " '" + value + "': " + expected);
}

// from_chars takes no leading blank or plus sign, and the end check rejects trailing text, so
// "12x" and " 12" both fail; both bounds are inclusive.
long long Integer(const std::string& option, const std::string& value, long long low,
                  long long high) {
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < low ||
        number > high) {
        throw UsageError("--" + option + " '" + value + "': expected a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    }
    return number;
}

// Read with the classic locale, so the decimal point is '.' whatever the process locale; the eof
// test rejects trailing text such as "1.5s".
double Real(const std::string& option, const std::string& value, double low, double high) {
    std::istringstream in(value);
    in.imbue(std::locale::classic());
    double number = 0;
    in >> number;
    if (!in || !in.eof() || number < low || number > high) {
        std::ostringstream expected;
        expected << "expected a number from " << low << " to " << high;
        Bad(option, value, expected.str().c_str());
    }
    return number;
}

std::chrono::milliseconds Seconds(const std::string& option, const std::string& value) {
    // Accepts 0.001 to 86400 seconds and rounds to whole milliseconds: "1.5" gives 1500 ms, while
    // "0.0004" is below the range and fails.
    return std::chrono::milliseconds(std::llround(Real(option, value, 0.001, 86400.0) * 1000));
}

// Hexadecimal bytes, blanks allowed between them: "41 42" or "4142".
std::string HexBytes(const std::string& option, const std::string& value) {
    // Spaces and colons are dropped first, so "41 42", "41:42" and "4142" give the same digits.
    std::string digits;
    for (const char c : value) {
        if (c != ' ' && c != ':') {
            digits += c;
        }
    }
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned byte = 0;
        const auto [end, error] = std::from_chars(
            digits.data() + i, digits.data() + std::min(i + 2, digits.size()), byte, 16);
        // Each step needs two digits: with an odd count the last slice is one digit short and
        // fails the end check, as does a non-hex character. An empty value yields no bytes and no
        // error, so callers that need a count check the size.
        if (error != std::errc() || end != digits.data() + i + 2) {
            Bad(option, value, "expected hexadecimal bytes, such as 41 42 or 4142");
        }
        bytes += char(byte);
    }
    return bytes;
}

std::vector<int> NumberList(const std::string& option, const std::string& value, int high) {
    std::vector<int> numbers;
    std::istringstream in(value);
    std::string item;
    // Each comma-separated item goes through Integer, so a blank around an item or an empty item,
    // as in "5,,17", is rejected.
    while (std::getline(in, item, ',')) {
        numbers.push_back(int(Integer(option, item, 0, high)));
    }
    // An empty value produces no items at all and is refused here.
    if (numbers.empty()) {
        Bad(option, value, "expected numbers separated by commas, such as 5,17");
    }
    return numbers;
}

UnitTime UnitTimeOf(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // The unit's clock runs in UTC; the server adds one hour, or two in summer.
    const auto local = floor<minutes>(now);
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss time(local - day);
    return UnitTime{int(unsigned(date.day())), int(unsigned(date.month())), int(date.year()) % 100,
                    int(time.hours().count()), int(time.minutes().count())};
}

UnitTime ParseTime(const std::string& option, const std::string& value) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    char separator = 0;
    std::istringstream in(value);
    char dash1 = 0;
    char dash2 = 0;
    char colon = 0;
    in >> year >> dash1 >> month >> dash2 >> day;
    in.get(separator);
    in >> hour >> colon >> minute;
    // Only the shape and two-digit ranges are checked, not the calendar, so month 13 or day 0 are
    // accepted and sent as given. The character right after the day must be a space or 'T', and
    // trailing blanks are allowed.
    if (!in || !(in >> std::ws).eof() || dash1 != '-' || dash2 != '-' || colon != ':' ||
        (separator != ' ' && separator != 'T') || year < 2000 || year > 2099 || month < 0 ||
        month > 99 || day < 0 || day > 99 || hour < 0 || hour > 99 || minute < 0 || minute > 99) {
        Bad(option, value, "expected the unit's time as YYYY-MM-DD HH:MM (year 2000 to 2099)");
    }
    // Stored day first, with the year as its offset from 2000.
    return UnitTime{day, month, year - 2000, hour, minute};
}

const std::vector<OptionInfo>& Options() {
    using S = ParseState;
    using V = const std::string&;
    // Built once on first use. Entries of one group must stay adjacent, because HelpText prints a
    // heading each time the group changes; ParseCommandLine takes the first entry whose name
    // matches.
    static const std::vector<OptionInfo> options = {
        // Connection
        {"host", "HOST", kAllCmds, "Connection", "server name or address (127.0.0.1)",
         [](S& s, V v) { s.command.unit.host = v; }},
        {"port", "PORT", kAllCmds, "Connection", "server port (4500)",
         [](S& s, V v) { s.command.unit.port = std::uint16_t(Integer("port", v, 1, 65535)); }},
        {"connect-timeout", "SECONDS", kAllCmds, "Connection",
         "give up connecting after this long (5)",
         [](S& s, V v) { s.command.unit.connectTimeout = Seconds("connect-timeout", v); }},
        {"timeout", "SECONDS", kAllCmds, "Connection",
         "longest session of one unit, from connect to close (300; load: 120)",
         [](S& s, V v) { s.command.unit.sessionTimeout = Seconds("timeout", v); }},
        {"no-wait", nullptr, kStatusCmd | kLoadCmd, "Connection",
         "close right after sending instead of waiting for the server's close",
         [](S& s, V) { s.command.unit.waitForClose = false; }},
        {"quiet", nullptr, kAllCmds, "Connection", "print only the summary",
         [](S& s, V) { s.command.quiet = true; }},

        // Status record
        {"reg", "TEXT", kStatusCmd | kUnitCmd, "Status record",
         "registration number, up to 8 characters (WX12345)",
         [](S& s, V v) {
             // The limit is checked on the CP1250 bytes the record carries, not on the UTF-8
             // input, so a letter taking two bytes in UTF-8 counts once.
             const std::string bytes = Utf8ToCp1250(v);
             if (bytes.size() > 8) {
                 Bad("reg", v, "at most 8 characters");
             }
             s.command.unit.status.registration = bytes;
         }},
        {"reg-hex", "HEX", kStatusCmd | kUnitCmd, "Status record",
         "registration field as 8 raw bytes, such as 5758313233343500",
         [](S& s, V v) {
             // --reg and --reg-hex write the same field, so whichever comes later on the command
             // line wins.
             const std::string bytes = HexBytes("reg-hex", v);
             if (bytes.size() != 8) {
                 Bad("reg-hex", v, "expected exactly 8 bytes");
             }
             s.command.unit.status.registration = bytes;
         }},
        {"reg-prefix", "TEXT", kLoadCmd, "Status record",
         "load: unit i is registered as this prefix and i, 8 characters in all (SIM)",
         [](S& s, V v) { s.command.load.registrationPrefix = Utf8ToCp1250(v); }},
        {"id", "HEX", kAllCmds, "Status record",
         "unit identifier, 16 hex digits (0011223344556677); load replaces the last 8 digits",
         [](S& s, V v) {
             const auto id = ParseUnitId(v);
             if (!id) {
                 Bad("id", v, "expected 16 hexadecimal digits");
             }
             s.command.unit.status.unitId = *id;
         }},
        {"time", "'YYYY-MM-DD HH:MM'", kAllCmds, "Status record",
         "the unit's clock, which runs in UTC (now, in UTC); the server shows it one hour later, "
         "two in summer",
         [](S& s, V v) { s.command.unit.status.time = ParseTime("time", v); }},
        {"lat", "DEGREES", kAllCmds, "Status record",
         "latitude in decimal degrees, negative for south (52.20575)",
         [](S& s, V v) {
             // The sign only sets the hemisphere flag kept in the state; AngleFromDegrees receives
             // the signed value, as in --lon.
             const double degrees = Real("lat", v, -99.99, 99.99);
             s.command.unit.status.latitude = AngleFromDegrees(degrees);
             s.south = degrees < 0;
         }},
        {"lon", "DEGREES", kAllCmds, "Status record",
         "longitude in decimal degrees, negative for west (19.3909333)",
         [](S& s, V v) {
             const double degrees = Real("lon", v, -999.99, 999.99);
             s.command.unit.status.longitude = AngleFromDegrees(degrees);
             s.west = degrees < 0;
         }},
        {"no-hemisphere", nullptr, kAllCmds, "Status record",
         "send no hemisphere flags (the server then shows no N/S/E/W letter)",
         [](S& s, V) { s.noHemisphere = true; }},
        {"gps", "A|V", kAllCmds, "Status record", "GPS state: A position valid, V none (A)",
         [](S& s, V v) {
             if (v != "A" && v != "V") {
                 Bad("gps", v, "expected A or V");
             }
             // The letter itself is the byte sent.
             s.command.unit.status.gpsState = std::uint8_t(v[0]);
         }},
        {"speed", "KMH", kAllCmds, "Status record", "speed in km/h, such as 12.34 (0)",
         [](S& s, V v) {
             // Kept in hundredths: 12.34 km/h becomes 1234.
             s.command.unit.status.speedHundredths =
                 int(std::llround(Real("speed", v, 0, 9999.99) * 100));
         }},
        {"driver", "TEXT", kAllCmds, "Status record",
         "driver code, up to 3 characters (none: \"Brak ID\")",
         [](S& s, V v) {
             const std::string bytes = Utf8ToCp1250(v);
             if (bytes.size() > 3) {
                 Bad("driver", v, "at most 3 characters");
             }
             s.command.unit.status.driverCode = bytes;
         }},
        {"engine", nullptr, kAllCmds, "Status record", "engine running",
         [](S& s, V) { s.command.unit.status.engine = true; }},
        {"urz1", nullptr, kAllCmds, "Status record", "device input 1 on",
         [](S& s, V) { s.command.unit.status.urz1 = true; }},
        {"urz2", nullptr, kAllCmds, "Status record", "device input 2 on",
         [](S& s, V) { s.command.unit.status.urz2 = true; }},
        {"urz3", nullptr, kAllCmds, "Status record", "device input 3 on",
         [](S& s, V) { s.command.unit.status.urz3 = true; }},
        {"fuel-sensor", "float|probe|N", kAllCmds, "Status record",
         "fuel sensor type: float (3), probe (0) or a raw byte (float)",
         [](S& s, V v) {
             // The names map to a type byte, kFloatSensor for float and 0 for probe; any other
             // text must be a number from 0 to 255.
             s.command.unit.status.fuelSensorType =
                 v == "float"   ? kFloatSensor
                 : v == "probe" ? 0
                                : std::uint8_t(Integer("fuel-sensor", v, 0, 255));
         }},
        {"fuel", "N", kAllCmds, "Status record",
         "fuel reading byte: float percent, probe twice the percent, 250+ probe fault (0)",
         [](S& s, V v) {
             s.command.unit.status.fuelReading = std::uint8_t(Integer("fuel", v, 0, 255));
         }},
        {"mileage", "KM", kAllCmds, "Status record",
         "mileage in km, sent in hundreds (rounded down), up to 999900 (0)",
         [](S& s, V v) {
             // Integer division drops the remainder: 1299 km is sent as 12 hundreds, and 999900 as
             // 9999.
             s.command.unit.status.mileageHundreds = int(Integer("mileage", v, 0, 999900) / 100);
         }},
        {"new-layout", nullptr, kAllCmds, "Status record",
         "send the newer record layout (fuel and mileage at 43-46, marker at 53)",
         [](S& s, V) { s.command.unit.status.layout = StatusLayout::New; }},
        {"patch", "OFFSET=HEX", kAllCmds, "Status record",
         "overwrite one record byte last, such as 20=0A (repeatable)",
         [](S& s, V v) {
             // Split at the first '=': "20=0A" gives offset 20 and byte 0x0A. Offsets run from 0
             // to 126, and repeated patches are kept in command-line order.
             const auto equals = v.find('=');
             if (equals == std::string::npos) {
                 Bad("patch", v, "expected OFFSET=HEX, such as 20=0A");
             }
             const auto offset = std::size_t(Integer("patch", v.substr(0, equals), 0, 126));
             const std::string byte = HexBytes("patch", v.substr(equals + 1));
             if (byte.size() != 1) {
                 Bad("patch", v, "expected one hexadecimal byte after '='");
             }
             s.command.unit.status.patches.emplace_back(offset, std::uint8_t(byte[0]));
         }},

        // Sending
        {"pieces", "N", kAllCmds, "Sending", "send the status text in N pieces (1)",
         [](S& s, V v) { s.command.unit.statusPieces = int(Integer("pieces", v, 1, 1000)); }},
        {"piece-delay", "MS", kAllCmds, "Sending", "pause between pieces in milliseconds (0)",
         [](S& s, V v) {
             s.command.unit.pieceDelay =
                 std::chrono::milliseconds(Integer("piece-delay", v, 0, 600000));
         }},
        {"extra", "HEX", kAllCmds, "Sending", "bytes sent right after the status text",
         [](S& s, V v) { s.command.unit.extraBytes = HexBytes("extra", v); }},
        {"raw", "HEX", kStatusCmd | kUnitCmd, "Sending",
         "send these bytes instead of the status text (a malformed text)",
         [](S& s, V v) { s.command.unit.statusOverride = HexBytes("raw", v); }},

        // Memory download
        {"last-page", "N", kUnitCmd, "Memory download", "last recorded page, 0 to 1023 (1023)",
         [](S& s, V v) {
             s.command.unit.download.lastPage = int(Integer("last-page", v, 0, 1023));
         }},
        {"seed", "N", kUnitCmd, "Memory download", "seed of the simulated memory content (1)",
         [](S& s, V v) {
             // The range is that of a full unsigned 32-bit value, so the cast cannot wrap.
             s.command.unit.memorySeed = std::uint32_t(Integer("seed", v, 0, 4294967295LL));
         }},
        {"damage", "LIST", kUnitCmd, "Memory download",
         "pages sent with a wrong checksum, such as 5,17",
         [](S& s, V v) {
             // Pages go into a set, so repeated --damage options accumulate and duplicates
             // collapse.
             for (const int page : NumberList("damage", v, 1023)) {
                 s.command.unit.download.damagedPages.insert(page);
             }
         }},
        {"keep-damaged", nullptr, kUnitCmd, "Memory download",
         "answer page repeats of damaged pages with a damaged block again",
         [](S& s, V) { s.command.unit.keepDamaged = true; }},
        {"end-blocks", "LIST|none", kUnitCmd, "Memory download",
         "numbers of the end blocks sent, such as 1023 or 1023,1022 (last page, twice)",
         [](S& s, V v) {
             // "none" leaves the list empty, so no end block is sent; otherwise the given numbers
             // replace any earlier list.
             s.command.unit.download.endBlocks =
                 v == "none" ? std::vector<int>{} : NumberList("end-blocks", v, 9999);
         }},
        {"close-after-end", nullptr, kUnitCmd, "Memory download",
         "close the connection right after the end blocks",
         [](S& s, V) { s.command.unit.closeAfterEndBlocks = true; }},
        {"no-download", nullptr, kUnitCmd, "Memory download",
         "leave the download request unanswered",
         [](S& s, V) { s.command.unit.answerDownload = false; }},
        {"no-repeats", nullptr, kUnitCmd, "Memory download",
         "leave page repeat requests unanswered",
         [](S& s, V) { s.command.unit.answerPageRepeats = false; }},

        // Erase
        {"erase-answer", "TEXT", kUnitCmd, "Erase", "answer to the erase command (KKKKKK)",
         [](S& s, V v) { s.command.unit.eraseAnswer = Utf8ToCp1250(v); }},
        {"no-erase-answer", nullptr, kUnitCmd, "Erase", "do not answer the erase command",
         [](S& s, V) { s.command.unit.eraseAnswer.reset(); }},
        {"keep-open-after-erase", nullptr, kUnitCmd, "Erase",
         "keep the connection open after answering (the unit closes it by default)",
         [](S& s, V) { s.command.unit.closeAfterErase = false; }},

        // Load
        {"units", "N", kLoadCmd, "Load", "number of units (100)",
         [](S& s, V v) { s.command.load.units = int(Integer("units", v, 1, 10000000)); }},
        {"concurrent", "C", kLoadCmd, "Load", "units connected at the same time (10)",
         [](S& s, V v) { s.command.load.concurrent = int(Integer("concurrent", v, 1, 100000)); }},
    };
    return options;
}

// The help kind has no bit and gets 0, so no option applies to it.
unsigned CommandBit(CommandKind kind) {
    switch (kind) {
        case CommandKind::kStatus:
            return kStatusCmd;
        case CommandKind::kUnit:
            return kUnitCmd;
        case CommandKind::kLoad:
            return kLoadCmd;
        case CommandKind::kHelp:
            break;
    }
    return 0;
}

const char* CommandName(CommandKind kind) {
    switch (kind) {
        case CommandKind::kStatus:
            return "status";
        case CommandKind::kUnit:
            return "unit";
        case CommandKind::kLoad:
            return "load";
        case CommandKind::kHelp:
            break;
    }
    return "help";
}

// Searches only the three runnable commands, so "help" never matches here; ParseCommandLine
// handles it before calling this.
std::optional<CommandKind> CommandByName(const std::string& name) {
    for (const auto kind : {CommandKind::kStatus, CommandKind::kUnit, CommandKind::kLoad}) {
        if (name == CommandName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Option help starts at this column, and its lines end before kHelpWidth.
constexpr std::size_t kHelpColumn = 34;
constexpr std::size_t kHelpWidth = 98;

// Breaks a help text into lines that end before kHelpWidth, continued at kHelpColumn.
std::string WrapHelp(const std::string& text) {
    std::istringstream words(text);
    std::string out;
    std::string word;
    // Starts at kHelpColumn because the caller has already filled the line up to that column.
    std::size_t column = kHelpColumn;
    while (words >> word) {
        // The first word is never wrapped, so one word longer than the room overruns the width. A
        // 10-letter word at column 90 would reach 101, past 98, so it moves to a fresh line
        // indented to column 34.
        if (column > kHelpColumn && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(kHelpColumn, ' ');
            column = kHelpColumn;
        } else if (column > kHelpColumn) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments,
                         std::chrono::system_clock::time_point now) {
    ParseState state;
    Command& command = state.command;
    // Checked before any option, so an empty command line or a leading help word shows help; a
    // second argument becomes the topic.
    if (arguments.empty() || arguments[0] == "help" || arguments[0] == "--help" ||
        arguments[0] == "-h") {
        command.kind = CommandKind::kHelp;
        command.helpTopic = arguments.size() > 1 ? arguments[1] : "";
        return command;
    }
    const auto kind = CommandByName(arguments[0]);
    if (!kind) {
        throw UsageError("unknown command '" + arguments[0] + "'");
    }
    command.kind = *kind;
    // Defaults that depend on now or on the subcommand are set before the options, so --time and
    // --timeout can override them.
    command.unit.status.time = UnitTimeOf(now);
    command.unit.sessionTimeout =
        *kind == CommandKind::kLoad ? std::chrono::seconds(120) : std::chrono::seconds(300);

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        // --help anywhere after the subcommand drops the options already parsed and asks for that
        // subcommand's help.
        if (name == "--help" || name == "-h") {
            return Command{CommandKind::kHelp, arguments[0], {}, {}, false};
        }
        // Positional words are not accepted; every argument after the subcommand must start with
        // "--".
        if (name.rfind("--", 0) != 0) {
            throw UsageError("unexpected argument '" + name + "'");
        }
        name.erase(0, 2);
        std::optional<std::string> value;
        // "--name=value" is split here. Without '=', an option that takes a value uses the next
        // argument, even one that begins with "--".
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        const auto& options = Options();
        // The name must match exactly once "--" and any "=value" are removed; abbreviations are
        // not accepted.
        const auto found = std::find_if(options.begin(), options.end(),
                                        [&](const OptionInfo& o) { return name == o.name; });
        if (found == options.end()) {
            throw UsageError("unknown option --" + name);
        }
        // An option in the table that does not belong to this subcommand is an error, not silently
        // ignored.
        if (!(found->commands & CommandBit(*kind))) {
            throw UsageError("--" + name + " does not apply to '" + arguments[0] + "'");
        }
        if (found->value && !value) {
            if (i + 1 >= arguments.size()) {
                throw UsageError("--" + name + " needs a value (" + found->value + ")");
            }
            value = arguments[++i];
        }
        // A flag written as --engine=1 is refused rather than read as true.
        if (!found->value && value) {
            throw UsageError("--" + name + " takes no value");
        }
        // Options apply in order, so a later single-valued option overrides an earlier one.
        found->apply(state, value.value_or(""));
    }

    // Computed only now, from the last --lat, --lon and --no-hemisphere seen.
    command.unit.status.hemispheres =
        state.noHemisphere ? kNoHemisphere : HemisphereNibble(state.south, state.west);
    if (*kind == CommandKind::kLoad) {
        // The per-unit template is copied after all options, so unit options reach the load
        // wherever they stand on the line.
        command.load.unit = command.unit;
        try {
            // Called only to check the prefix against the unit count, and its result is not kept;
            // its invalid_argument becomes a UsageError.
            LoadRegistration(command.load.registrationPrefix, command.load.units);
        } catch (const std::invalid_argument& error) {
            throw UsageError(error.what());
        }
    } else if (!command.unit.statusOverride) {
        try {
            // The record is built and thrown away so that fields BuildStatusRecord refuses surface
            // as a UsageError before any connection; with --raw there is no record to check.
            BuildStatusRecord(command.unit.status);
        } catch (const std::invalid_argument& error) {
            throw UsageError(error.what());
        }
    }
    return command;
}

std::string HelpText(const std::string& topic) {
    // A topic that is not a command name, the empty topic included, shows every command and
    // option.
    const auto only = CommandByName(topic);
    std::ostringstream out;
    out << "unit-sim - plays a GPRS tracking unit against the positioning server over TCP.\n\n"
           "Usage:\n";
    if (!only || *only == CommandKind::kStatus) {
        out << "  unit-sim status [options]  send one status record, wait for the server to close\n"
               "                             (a download request is answered as by 'unit')\n";
    }
    if (!only || *only == CommandKind::kUnit) {
        out << "  unit-sim unit [options]    send a status record, then serve the memory "
               "download,\n"
               "                             page repeats and the erase command\n";
    }
    if (!only || *only == CommandKind::kLoad) {
        out << "  unit-sim load [options]    many units with distinct registrations at once\n";
    }
    out << "  unit-sim help [command]    this text\n";

    // With a topic, only that command's options are listed, in table order.
    const unsigned wanted = only ? CommandBit(*only) : kAllCmds;
    std::string group;
    for (const auto& option : Options()) {
        if (!(option.commands & wanted)) {
            continue;
        }
        // A heading is printed each time the group changes between one option and the next.
        if (group != option.group) {
            group = option.group;
            out << "\n" << group << ":\n";
        }
        std::string left = std::string("  --") + option.name;
        if (option.value) {
            left += std::string(" ") + option.value;
        }
        // In the full help, options not shared by all three commands are tagged with the commands
        // they apply to, such as [status, unit].
        if (!only && option.commands != kAllCmds) {
            std::string scope;
            for (const auto kind : {CommandKind::kStatus, CommandKind::kUnit, CommandKind::kLoad}) {
                if (option.commands & CommandBit(kind)) {
                    scope += (scope.empty() ? "" : ", ") + std::string(CommandName(kind));
                }
            }
            left += "  [" + scope + "]";
        }
        out << left;
        // The help text starts at kHelpColumn; if the left part is too long for that, the help
        // text moves to the next line, indented to that column.
        if (left.size() < kHelpColumn) {
            out << std::string(kHelpColumn - left.size(), ' ');
        } else {
            out << "\n" << std::string(kHelpColumn, ' ');
        }
        out << WrapHelp(option.help) << "\n";
    }
    // The examples and the exit-status note close the help for every topic.
    out << "\nExamples:\n"
           "  unit-sim status --host 127.0.0.1 --port 4500 --reg WX12345 --id 0011223344556677"
           " --speed 12.34\n"
           "  unit-sim unit --reg WX12345 --damage 5,17\n"
           "  unit-sim load --units 1000 --concurrent 200\n"
           "\nThe server closes each connection about 10 s after its work, so a status session\n"
           "takes about 10 s. Exit status: 0 when every session ended by a close, 1 otherwise,\n"
           "2 for a command line that cannot be run.\n";
    return out.str();
}

}  // namespace serwer::unit_sim::cli
