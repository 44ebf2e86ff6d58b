#pragma once
// The command line of `unit-sim`: a subcommand and its options, read into the simulator's own
// option structures. Every option and its help line live in one table, so --help always lists
// exactly what the parser accepts.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit-sim/load_run.h"
#include "unit-sim/simulated_unit.h"

namespace serwer::unit_sim::cli {

enum class CommandKind { kHelp, kStatus, kUnit, kLoad };

struct Command {
    CommandKind kind = CommandKind::kHelp;
    std::string helpTopic;  // a subcommand for its own help, or empty for all
    UnitOptions unit;       // for load: the template of every unit
    LoadOptions load;
    bool quiet = false;
};

// A command line the tool cannot run; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `arguments` without the program name. `now` gives the default unit time.
Command ParseCommandLine(const std::vector<std::string>& arguments,
                         std::chrono::system_clock::time_point now);

// The help of one subcommand, or of everything for an empty or unknown topic.
std::string HelpText(const std::string& topic);

}  // namespace serwer::unit_sim::cli
