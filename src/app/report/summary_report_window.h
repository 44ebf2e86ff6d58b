#pragma once
// Button5 "Raport zbiorczy": a fresh summary report of the display table in a preview window
// with print, page set-up, zoom, page navigation and export to PDF.
#include "app/prompter.h"
#include "platform/date_time.h"
#include "register/display_table.h"

class QWidget;

namespace serwer {

void ShowSummaryReport(QWidget* parent, Prompter& prompter, const DisplayTable& table,
                       DateTime now);

}  // namespace serwer
