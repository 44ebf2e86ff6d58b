#pragma once
// The summary report without a screen, for scheduled use:
//   serwer raport <Aktualne.txt> <raport.pdf> ["RRRR-MM-DD GG:MM[:SS]"]
// Reads the current-state file as the display table does (in NAZWA order), prepares the report for
// now (or for the time given) and writes it as a PDF, replacing the output file only when it is
// complete. Needs no display: without a running Qt application it starts one on the "offscreen"
// platform unless QT_QPA_PLATFORM names another.
namespace serwer {

// `argc`/`argv` as main() received them: argv[1] is "raport". Returns the process exit code:
// 0 done, 1 the file could not be read or the PDF not written, 2 wrong arguments.
int RunReportCommand(int argc, char** argv);

}  // namespace serwer
