#include "app/report/report_command.h"

namespace serwer {

// Placeholder until the report is painted.
int RunReportCommand(int, char**) { return 1; }

}  // namespace serwer
