/*
 * Builds the history dialog and fills it from the history file. The constructor lays out a range
 * row, a splitter holding the position table and the RouteView, and a summary row with one export
 * button per format, then shows today's range. ShowRange reads the two edits, Load queries
 * HistoryStore into positions_ and sets the note, and ShowPositions rebuilds the table, the route
 * and the summary from positions_. AskAndExport writes positions_ as last loaded and names the
 * file after the registration and the shown start.
 */
#include "app/history_window.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <system_error>

#include "app/route_view.h"
#include "history/export_text.h"
#include "history/history_command.h"
#include "history/history_store.h"
#include "history/route_export.h"
#include "history/route_summary.h"
#include "platform/number_format.h"
#include "platform/safe_file_name.h"
#include "protocol/coordinates.h"

namespace serwer {

namespace {

// The window's first size; the splitter's initial split is also derived from kWidth.
constexpr int kWidth = 1320;
constexpr int kHeight = 760;
// The table's time form, and the command line's.
constexpr char kEditFormat[] = "yyyy-MM-dd HH:mm";

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// Plain text, so a registration or a note is never read as rich-text markup.
QLabel* PlainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An absent coordinate leaves the cell empty; a present one goes through FormatFixed with 7 places
// and the given separator.
std::string OptionalDegrees(std::optional<double> value, char separator) {
    return value ? FormatFixed(*value, 7, separator) : std::string();
}

// The table's columns: title, the cell's text and whether it is a number (right-aligned).
struct PositionColumn {
    const char* title;
    // Takes the decimal separator so that numbers follow DecimalSeparator(); the text columns
    // ignore it.
    std::string (*text)(const Position& p, char decimalSeparator);
    bool number;
};

// The order here is the table's column order and its header order; every load calls text once for
// each cell.
const std::array<PositionColumn, 9> kPositionColumns = {{
    {"Czas pozycji",
     [](const Position& p, char) {
         return p.positionTime ? FormatLocalTime(*p.positionTime) : std::string();
     },
     false},
    {"Szerokość", [](const Position& p, char s) { return OptionalDegrees(p.latitude, s); }, true},
    {"Długość", [](const Position& p, char s) { return OptionalDegrees(p.longitude, s); }, true},
    {"Prędkość km/h", [](const Position& p, char s) { return FormatFixed(p.speedKmh, 2, s); },
     true},
    {"GPS", [](const Position& p, char) { return GpsFixText(p.gpsFix); }, false},
    {"Silnik", [](const Position& p, char) { return EngineText(p.engineOn); }, false},
    {"Paliwo", [](const Position& p, char) { return p.fuel; }, false},
    {"Przebieg", [](const Position& p, char) { return std::to_string(p.mileage); }, true},
    {"Kierowca", [](const Position& p, char) { return p.driver; }, false},
}};

// The edits show wall-clock time as it is: UTC in Qt's terms, so that no daylight-saving rule
// of the machine shifts or refuses an hour.
QDateTime ToEditTime(DateTime value) {
    // Copies the date, hour and minute one to one, with seconds left at zero, so the edit shows
    // exactly the stored clock time.
    const DateTimeParts parts = SplitDateTime(value);
    return QDateTime(QDate(parts.year, parts.month, parts.day), QTime(parts.hour, parts.minute),
                     Qt::UTC);
}

// Rebuilds a DateTime from the edit's fields; if MakeDateTime rejects them, the default DateTime
// is used.
DateTime FromEditTime(const QDateTimeEdit& edit) {
    const QDateTime value = edit.dateTime();
    return MakeDateTime(value.date().year(), value.date().month(), value.date().day(),
                        value.time().hour(), value.time().minute())
        .value_or(DateTime{});
}

// The time spec must match the UTC used by ToEditTime, or the edit would convert the value to
// local time.
QDateTimeEdit* RangeEdit(QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QString::fromLatin1(kEditFormat));
    edit->setCalendarPopup(true);
    return edit;
}

}  // namespace

// Doubling each marker makes Qt show one literal "[*]"; for example "A[*]" becomes "A[*][*]".
QString LiteralWindowTitle(const QString& text) {
    QString title = text;
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

HistoryWindow::HistoryWindow(std::string registration, std::filesystem::path dataDir,
                             Prompter& prompter, DateTime now, QWidget* parent)
    : QDialog(parent),
      registration_(std::move(registration)),
      historyFile_(std::move(dataDir) / kHistoryFileName),
      prompter_(prompter) {
    setObjectName(QStringLiteral("HistoriaWindow"));
    setWindowTitle(
        LiteralWindowTitle(QStringLiteral("Historia – ") + QString::fromStdString(registration_)));
    // BuildControls must run before ShowRange, which reads edOd_ and edDo_ and fills the table.
    BuildControls();
    resize(kWidth, kHeight);
    // Today's range runs from 00:00 to 23:59, and ShowRange then passes the end through RangeEnd.
    const DateTime dayStart = StartOfDay(now);
    ShowRange(dayStart, dayStart + std::chrono::hours(23) + std::chrono::minutes(59));
}

void HistoryWindow::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(BuildRangeRow());

    tbPozycje_ =
        Named(new QTableWidget(0, int(kPositionColumns.size()), this), QStringLiteral("tbPozycje"));
    QStringList titles;
    for (const PositionColumn& column : kPositionColumns) {
        titles << QString::fromUtf8(column.title);
    }
    tbPozycje_->setHorizontalHeaderLabels(titles);
    tbPozycje_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbPozycje_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbPozycje_->setAlternatingRowColors(true);
    tbPozycje_->setWordWrap(false);
    tbPozycje_->verticalHeader()->setVisible(false);
    tbPozycje_->horizontalHeader()->setStretchLastSection(true);
    tbPozycje_->verticalHeader()->setDefaultSectionSize(
        tbPozycje_->verticalHeader()->minimumSectionSize() + 4);
    routeView_ = Named(new RouteView(this), QStringLiteral("RouteView"));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tbPozycje_);
    splitter->addWidget(routeView_);
    // Room for every column of the table; the drawing takes what remains.
    splitter->setSizes({kWidth * 11 / 20, kWidth * 9 / 20});
    // Only the drawing grows when the window is resized.
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);
    layout->addLayout(BuildSummaryRow());
    // Focus starts on Pokaż, so Enter shows the range at once.
    btPokaz_->setFocus();
}

QLayout* HistoryWindow::BuildRangeRow() {
    lbNazwa_ = Named(PlainLabel(this), QStringLiteral("lbNazwa"));
    lbNazwa_->setText(QString::fromStdString(registration_));
    QFont bold = lbNazwa_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lbNazwa_->setFont(bold);
    edOd_ = Named(RangeEdit(this), QStringLiteral("edOd"));
    edDo_ = Named(RangeEdit(this), QStringLiteral("edDo"));
    btPokaz_ = Named(new QPushButton(QStringLiteral("Pokaż"), this), QStringLiteral("btPokaz"));
    btPokaz_->setDefault(true);  // Enter in an edit shows the range
    // The lambda picks the overload without arguments, which reads the edits.
    connect(btPokaz_, &QPushButton::clicked, this, [this]() { ShowRange(); });

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Pojazd:"), this));
    row->addWidget(lbNazwa_);
    row->addStretch();
    auto* od = new QLabel(QStringLiteral("Od"), this);
    od->setBuddy(edOd_);
    row->addWidget(od);
    row->addWidget(edOd_);
    row->addSpacing(8);
    auto* to = new QLabel(QStringLiteral("Do"), this);
    to->setBuddy(edDo_);
    row->addWidget(to);
    row->addWidget(edDo_);
    row->addSpacing(8);
    row->addWidget(btPokaz_);
    return row;
}

QLayout* HistoryWindow::BuildSummaryRow() {
    lbPrzejechano_ = Named(PlainLabel(this), QStringLiteral("lbPrzejechano"));
    lbCzasJazdy_ = Named(PlainLabel(this), QStringLiteral("lbCzasJazdy"));
    lbUwaga_ = Named(PlainLabel(this), QStringLiteral("lbUwaga"));
    lbUwaga_->setStyleSheet(QStringLiteral("color: #a05000;"));
    QFont bold = lbPrzejechano_->font();
    bold.setBold(true);
    lbPrzejechano_->setFont(bold);
    lbCzasJazdy_->setFont(bold);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(lbPrzejechano_);
    row->addWidget(lbCzasJazdy_);
    row->addWidget(lbUwaga_, 1);
    // There is one button per entry of ExportFormats, named btEksport plus the format's name; each
    // lambda carries its own format by value.
    for (const ExportFormatInfo& info : ExportFormats()) {
        const QString name = QString::fromLatin1(info.name.data(), qsizetype(info.name.size()));
        auto* button = Named(new QPushButton(QStringLiteral("Eksport ") + name, this),
                             QStringLiteral("btEksport") + name);
        // It is not an auto-default button, so Enter keeps going to Pokaż rather than to a focused
        // export button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, format = info.format]() { AskAndExport(format); });
        row->addWidget(button);
    }
    return row;
}

void HistoryWindow::ShowRange() {
    const DateTime from = FromEditTime(*edOd_);
    const DateTime to = FromEditTime(*edDo_);
    // A reversed range is refused before any read and leaves the table as it was.
    if (from > to) {
        prompter_.ShowError(kRangeReversedText);
        return;
    }
    Load(from, RangeEnd(to));
}

void HistoryWindow::ShowRange(DateTime from, DateTime to) {
    edOd_->setDateTime(ToEditTime(from));
    edDo_->setDateTime(ToEditTime(to));
    ShowRange();
}

void HistoryWindow::Load(DateTime from, DateTime to) {
    // positions_ is cleared first, so any failure below leaves an empty table rather than the
    // previous range's rows.
    positions_.clear();
    shownFrom_ = from;
    std::string note;
    std::error_code missingCheck;
    // Only a file known to be absent counts as no history; if the existence check itself fails,
    // the read is attempted and its error is reported.
    if (!std::filesystem::exists(historyFile_, missingCheck) && !missingCheck) {
        note = kNoHistoryFileText;
    } else {
        try {
            // The store is opened anew for each load and goes out of scope after the query.
            positions_ = HistoryStore::OpenForReading(historyFile_).Query(registration_, from, to);
            if (positions_.empty()) {
                note = kNoPositionsText;
            }
        } catch (const std::exception& error) {
            note = kHistoryUnreadableText;
            prompter_.ShowError(error.what());
        }
    }
    lbUwaga_->setText(QString::fromStdString(note));
    ShowPositions();
}

void HistoryWindow::ShowPositions() {
    const char separator = DecimalSeparator();
    // Setting zero rows first deletes every item of the previous load before the new count is set.
    tbPozycje_->setRowCount(0);
    tbPozycje_->setRowCount(int(positions_.size()));
    for (std::size_t row = 0; row < positions_.size(); ++row) {
        for (std::size_t column = 0; column < kPositionColumns.size(); ++column) {
            const PositionColumn& definition = kPositionColumns[column];
            // An item shows its text as it is: no markup in a registration or driver is read.
            auto* item = new QTableWidgetItem(
                QString::fromStdString(definition.text(positions_[row], separator)));
            if (definition.number) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            tbPozycje_->setItem(int(row), int(column), item);
        }
    }
    tbPozycje_->resizeColumnsToContents();
    // The route and the summary come from the same positions_, so they match the table.
    routeView_->SetRoute(RoutePoints(positions_));
    const RouteSummary summary = SummariseRoute(positions_);
    lbPrzejechano_->setText(QString::fromStdString(DistanceText(summary.distanceKm, separator)));
    lbCzasJazdy_->setText(QString::fromStdString(DrivingTimeText(summary.drivingTime)));
}

void HistoryWindow::AskAndExport(ExportFormat format) {
    const ExportFormatInfo& info = ExportFormatOf(format);
    const std::string name(info.name);
    const std::string extension(info.extension);
    // The registration is the unit's text: safe before it names a file.
    const std::string suggested = SafeFileNamePart(registration_) + "_" +
                                  FormatFileTime(shownFrom_).substr(0, 10) + extension;
    std::optional<std::string> path = prompter_.AskSaveFile(
        "Eksport " + name, suggested, "Plik " + name + " (*" + extension + ")");
    if (!path) {
        return;
    }
    // A name typed without an extension gets the format's extension; a name with another extension
    // is kept as typed.
    if (std::filesystem::path(*path).extension().empty()) {
        *path += extension;
    }
    try {
        // This writes positions_ as last loaded, which may differ from what the edits show if they
        // were changed without pressing Pokaż.
        ExportRoute(*path, format, registration_, positions_);
    } catch (const std::exception& error) {
        prompter_.ShowError(error.what());
    }
}

}  // namespace serwer
