/*
 * Runs the headless report command. It checks the argument count and takes the report time from
 * the system clock or from an optional argument. It then reads the current-state file into a
 * display table, stopping on a read problem and only warning on a partial read. A Qt GUI
 * application is created here only when none exists. Any SerwerError from writing the PDF becomes
 * exit code 1.
 */
#include "app/report/report_command.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/report/summary_report_painter.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "register/current_state_file.h"
#include "register/display_table.h"
#include "schedule/summary_report.h"

namespace serwer {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(const char* program) {
    std::fprintf(stderr,
                 "Użycie: %s raport <Aktualne.txt> <raport.pdf> [\"RRRR-MM-DD GG:MM[:SS]\"]\n",
                 program);
}

// "2011-03-14 09:30" or "2011-03-14 09:30:15".
std::optional<DateTime> ParseReportTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    // %n stores the number of characters consumed without counting as a field. The second %n
    // overwrites used only when seconds are matched, so used always covers the whole match.
    // "2011-03-14 09:30" gives 5 fields and used 16; "2011-03-14 09:30:15" gives 6 fields and used
    // 19.
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n:%2d%n", &year, &month, &day,
                                   &hour, &minute, &used, &second, &used);
    // Fewer than five fields, or trailing text such as "09:30x" where used is 16 but the size is
    // 17, is rejected.
    if (fields < 5 || used != int(text.size())) {
        return std::nullopt;
    }
    return MakeDateTime(year, month, day, hour, minute, fields == 6 ? second : 0);
}

}  // namespace

int RunReportCommand(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "serwer";
    // argv[1] is "raport", so there are 4 arguments without a time and 5 with one.
    if (argc < 4 || argc > 5) {
        PrintUsage(program);
        return kExitUsage;
    }
    const std::string inputPath = argv[2];
    const std::string outputPath = argv[3];
    DateTime now = SystemClock::Instance().Now();
    if (argc == 5) {
        const auto given = ParseReportTime(argv[4]);
        if (!given) {
            std::fprintf(stderr, "Błędny czas raportu: %s\n", argv[4]);
            PrintUsage(program);
            return kExitUsage;
        }
        now = *given;
    }

    DisplayTable table;
    const CurrentStateReadReport read =
        ReadCurrentStateFile(inputPath, VehicleTable::Display,
                             [&table](VehicleRow&& row) { table.Append(std::move(row)); });
    // CurrentStateReadProblem returns the text of a fatal problem and fills partial with a warning
    // when only some rows could be read.
    std::string partial;
    if (const std::string problem = CurrentStateReadProblem(read, inputPath, partial);
        !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return kExitFailed;
    }
    if (!partial.empty()) {
        // The report still lists every row that could be read, as the window would.
        std::fprintf(stderr, "%s\n", partial.c_str());
    }

    // Fonts and PDF painting need a GUI application object, though not a screen.
    int appArgc = 1;
    // QGuiApplication keeps a reference to its argc, so appArgc and appArgv are declared before
    // app and outlive it.
    char* appArgv[] = {argv[0], nullptr};
    std::unique_ptr<QGuiApplication> app;
    // An existing application is reused, and app then stays null.
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            // An explicit QT_QPA_PLATFORM setting is left as it is.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QGuiApplication>(appArgc, appArgv);
    }

    try {
        // The output path arrives in the locale's 8-bit encoding and is decoded from it.
        WriteSummaryReportPdf(PrepareSummaryReport(table.Rows(), now),
                              QString::fromLocal8Bit(outputPath.c_str()));
    } catch (const SerwerError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace serwer
