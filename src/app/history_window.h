#pragma once
// "Historia": one vehicle's positions over a chosen range of position times, from the history
// file in the data directory, as a table, as a route drawn to scale with the distance and the
// time driven, and as GPX, KML, GeoJSON or CSV files. The window only reads the file, which the
// server writes beside it; a file not made yet is an empty history, a damaged one an error.
#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "app/prompter.h"
#include "history/export_format.h"
#include "history/position.h"
#include "platform/date_time.h"

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace serwer {

class RouteView;

inline constexpr char kNoHistoryFileText[] =
    "Serwer nie zapisał jeszcze żadnej pozycji (brak pliku historii).";
inline constexpr char kNoPositionsText[] = "Brak pozycji pojazdu w wybranym okresie.";
inline constexpr char kHistoryUnreadableText[] = "Nie można odczytać historii.";
inline constexpr char kRangeReversedText[] = "Czas „Od” jest późniejszy niż czas „Do”.";

class HistoryWindow : public QDialog {
    Q_OBJECT

public:
    // Shows the positions of `now`'s day (00:00 to 23:59) at once. Errors go to `prompter`.
    HistoryWindow(std::string registration, std::filesystem::path dataDir, Prompter& prompter,
                  DateTime now, QWidget* parent = nullptr);

    // "Pokaż": the positions from "Od" to the end of the minute "Do" shows.
    void ShowRange();
    // Sets the two edits (to the minute) and shows that range.
    void ShowRange(DateTime from, DateTime to);
    // "Eksport ...": the shown positions in `format`, to a file the operator names.
    void AskAndExport(ExportFormat format);

    const std::string& Registration() const { return registration_; }
    const std::vector<Position>& Positions() const { return positions_; }

private:
    void BuildControls();
    QLayout* BuildRangeRow();
    QLayout* BuildSummaryRow();
    // The positions of the range, or the reason there are none in the note.
    void Load(DateTime from, DateTime to);
    void ShowPositions();

    std::string registration_;
    std::filesystem::path historyFile_;
    Prompter& prompter_;
    std::vector<Position> positions_;
    DateTime shownFrom_{};

    QLabel* lbNazwa_ = nullptr;
    QDateTimeEdit* edOd_ = nullptr;
    QDateTimeEdit* edDo_ = nullptr;
    QPushButton* btPokaz_ = nullptr;
    QTableWidget* tbPozycje_ = nullptr;
    RouteView* routeView_ = nullptr;
    QLabel* lbPrzejechano_ = nullptr;
    QLabel* lbCzasJazdy_ = nullptr;
    QLabel* lbUwaga_ = nullptr;
};

// A window title that shows `text` as it is: Qt would take "[*]" in it for the marker of
// unsaved changes and hide it.
QString LiteralWindowTitle(const QString& text);

}  // namespace serwer
