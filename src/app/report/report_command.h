#pragma once
// The summary report without a screen, for scheduled use:
//   serwer raport <Aktualne.txt> <output.pdf>
// Returns the process exit code.
namespace serwer {

int RunReportCommand(int argc, char** argv);

}  // namespace serwer
