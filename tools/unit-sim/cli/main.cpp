// unit-sim: the command-line face of the unit simulator, for an operator checking an
// installation and for developers driving the server by hand.
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "unit-sim/cli/arguments.h"
#include "unit-sim/load_run.h"
#include "unit-sim/simulated_unit.h"

namespace {

using namespace serwer::unit_sim;

// Exit codes: 0 for help or a completed run, 1 for an incomplete run or any other exception, 2 for
// a command line the parser rejected.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Prints milliseconds as seconds to one decimal; 2500 ms gives "2.5 s".
std::string SecondsText(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(duration.count()) / 1000.0);
    return text;
}

void PrintEvent(const UnitEvent& event) {
    char stamp[32];
    // Right-aligns the seconds since the session start to width 8 with millisecond precision; 1234
    // ms gives "[   1.234 s] ".
    std::snprintf(stamp, sizeof stamp, "[%8.3f s] ", double(event.at.count()) / 1000.0);
    // std::endl flushes, so each event appears as it happens.
    std::cout << stamp << event.text << std::endl;
}

// Serves both status and unit. The callback is set on the options before they are copied into
// SimulatedUnit, so the copy carries it.
int RunUnit(cli::Command& command) {
    if (!command.quiet) {
        command.unit.onEvent = PrintEvent;
    }
    const UnitResult result = SimulatedUnit(command.unit).Run();
    std::cout << "\nResult: " << SessionEndText(result.end);
    if (result.statusSent) {
        std::cout << ", " << SecondsText(result.afterStatus) << " after the status text";
    }
    std::cout << "\n";
    if (!result.error.empty()) {
        std::cout << "Error: " << result.error << "\n";
    }
    if (result.DownloadRequested()) {
        std::cout << "Download requests: " << result.downloadRequests.size()
                  << ", page repeats asked: " << result.repeatRequests.size();
        // Lists the requested page numbers after the count; requests for pages 3 and 7 print "page
        // repeats asked: 2 (3, 7)".
        for (std::size_t i = 0; i < result.repeatRequests.size(); ++i) {
            std::cout << (i == 0 ? " (" : ", ") << result.repeatRequests[i];
        }
        std::cout << (result.repeatRequests.empty() ? "" : ")")
                  << ", erase commands: " << result.eraseNumbers.size() << "\n";
    } else if (result.statusSent && result.end == SessionEnd::kServerClosed) {
        std::cout << "The server did not ask for the memory (no reading due).\n";
    }
    // A close by the server within 5 s of the status text, with no download request, is treated as
    // a sign that the record was rejected.
    if (result.end == SessionEnd::kServerClosed && result.statusSent &&
        result.afterStatus < std::chrono::seconds(5) && !result.DownloadRequested()) {
        std::cout << "Note: the server closed early; it normally waits about 10 s. Check its "
                     "logs (err.txt) for a rejected record.\n";
    }
    return result.Completed() ? kExitOk : kExitFailed;
}

int RunLoadCommand(cli::Command& command) {
    std::mutex printMutex;
    int lastShown = 0;
    if (!command.quiet) {
        // Prints roughly every twentieth of the units; 100 units gives a step of 5, and 10 units
        // gives 1.
        const int step = std::max(1, command.load.units / 20);
        // printMutex and lastShown are captured by reference; they live until RunLoad has returned
        // and joined every worker.
        command.load.onProgress = [&, step](int finished, int total) {
            std::lock_guard lock(printMutex);
            // The check finished == total makes sure the last count is always printed, even off
            // the step.
            if (finished - lastShown >= step || finished == total) {
                lastShown = finished;
                std::cout << "  " << finished << " / " << total << " units done" << std::endl;
            }
        };
        std::cout << "Running " << command.load.units << " units, " << command.load.concurrent
                  << " at a time, against " << command.unit.host << ":" << command.unit.port
                  << " ..." << std::endl;
    }
    const LoadResult result = RunLoad(command.load);
    std::cout << "\nUnits:              " << result.units << " (" << result.threads << " threads)\n"
              << "Connected:          " << result.connected << "\n"
              << "Status texts sent:  " << result.sent << "\n"
              << "Ended by a close:   " << result.completed
              << " (by the server: " << result.serverClosed << ")\n"
              << "Timed out:          " << result.timedOut << "\n"
              << "Failed:             " << result.failed << "\n"
              << "Elapsed:            " << SecondsText(result.elapsed) << "\n"
              << "After status text:  average " << SecondsText(result.averageAfterStatus)
              << ", longest " << SecondsText(result.longestAfterStatus) << "\n";
    for (const auto& error : result.errors) {
        std::cout << "Error: " << error << "\n";
    }
    // Succeeds only when every unit's session ended with a close.
    return result.completed == result.units ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The program name is skipped, and the current time is read once for the default unit
        // time.
        cli::Command command = cli::ParseCommandLine(
            std::vector<std::string>(argv + 1, argv + argc), std::chrono::system_clock::now());
        switch (command.kind) {
            case cli::CommandKind::kHelp:
                std::cout << cli::HelpText(command.helpTopic);
                return kExitOk;
            case cli::CommandKind::kStatus:
            case cli::CommandKind::kUnit:
                return RunUnit(command);
            case cli::CommandKind::kLoad:
                return RunLoadCommand(command);
        }
    } catch (const cli::UsageError& error) {
        std::cerr << "unit-sim: " << error.what() << "\nSee 'unit-sim --help'.\n";
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "unit-sim: " << error.what() << "\n";
        return kExitFailed;
    }
    // Reached only for a command kind that the switch does not handle.
    return kExitFailed;
}
