// The controls of TfrmMain, top to bottom: the settings group, the vehicle grid, the bottom
// panel. Each control carries its name as objectName.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/hour_radio_group.h"
#include "app/main_window.h"
#include "app/vehicle_grid.h"

namespace serwer {

namespace {

// Sets objectName from a Latin-1 name and returns the same pointer, so it can wrap a
// new-expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Bold, pointSizeDelta points larger than the default, with the colour set by a style sheet, e.g.
// "#c00000" gives "color: #c00000;".
QLabel* BoldLabel(const QString& text, const char* colour, int pointSizeDelta, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + pointSizeDelta);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return label;
}

// Bold at the default size, for values that change while the program runs.
QLabel* ValueLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

void TfrmMain::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(BuildSettingsGroup());
    // The grid shows display_, which is empty until FormCreate or ReloadDisplay fills it.
    grid_ = Named(new VehicleGrid(display_, this), "DBGridEH1");
    // A stretch of 1 gives the grid all the spare height; the settings group and the bottom panel
    // keep their natural heights.
    layout->addWidget(grid_, 1);
    layout->addWidget(BuildBottomPanel());
}

// Port, Start/Stop and the two check boxes; the counters; the reading hour; the read requests,
// the planned reading and the clock: side by side.
QWidget* TfrmMain::BuildSettingsGroup() {
    auto* settings = Named(new QGroupBox(QStringLiteral("Ustawienia"), this), "gbUstawienia");
    rgGodzina_ = Named(new THourRadioGroup(QStringLiteral("Godzina odbierania danych"), settings),
                       "rgGodzina");
    // Index 0 until FormCreate applies the saved reading hour.
    rgGodzina_->SetItemIndex(0);

    auto* settingsLayout = new QHBoxLayout(settings);
    // Left to right: server controls, counters, reading hour, read requests with the plan and the
    // clock.
    settingsLayout->setSpacing(14);
    settingsLayout->addLayout(BuildServerControls(settings));
    settingsLayout->addLayout(BuildCounters(settings));
    settingsLayout->addWidget(rgGodzina_);
    settingsLayout->addLayout(BuildReadingControls(settings));
    return settings;
}

QLayout* TfrmMain::BuildServerControls(QWidget* settings) {
    // "4500" shows only until FormCreate writes the port from the settings.
    edPort_ = Named(new QLineEdit(QStringLiteral("4500"), settings), "edPort");
    edPort_->setMaximumWidth(80);
    button1_ = Named(new QPushButton(QStringLiteral("Start"), settings), "Button1");
    button2_ = Named(new QPushButton(QStringLiteral("Stop"), settings), "Button2");
    cbKasuj_ = Named(new QCheckBox(QStringLiteral("Kasuj dane po odebraniu"), settings), "cbKasuj");
    cbOdbieraj_ = Named(new QCheckBox(QStringLiteral("Odbieraj dane"), settings), "cbOdbieraj");

    // Row 0 holds the port, row 1 Start and Stop, rows 2 and 3 the check boxes across both
    // columns; the stretch in row 4 keeps them at the top.
    auto* server = new QGridLayout;
    server->setVerticalSpacing(6);
    auto* portLabel = new QLabel(QStringLiteral("Port"), settings);
    portLabel->setBuddy(edPort_);
    server->addWidget(portLabel, 0, 0);
    server->addWidget(edPort_, 0, 1);
    server->addWidget(button1_, 1, 0);
    server->addWidget(button2_, 1, 1);
    server->addWidget(cbKasuj_, 2, 0, 1, 2);
    server->addWidget(cbOdbieraj_, 3, 0, 1, 2);
    server->setRowStretch(4, 1);
    return server;
}

QLayout* TfrmMain::BuildCounters(QWidget* settings) {
    // Both start at "0" and are replaced by the texts queued from connection threads.
    lbIlosc_ = Named(ValueLabel(QStringLiteral("0"), settings), "lbIlosc");
    lbWontki_ = Named(ValueLabel(QStringLiteral("0"), settings), "lbWontki");
    auto* counters = new QGridLayout;
    counters->setVerticalSpacing(6);
    counters->addWidget(new QLabel(QStringLiteral("Odebranych pakietów : "), settings), 0, 0);
    counters->addWidget(lbIlosc_, 0, 1);
    counters->addWidget(new QLabel(QStringLiteral("Otwartych wątków"), settings), 1, 0);
    counters->addWidget(lbWontki_, 1, 1);
    // The value column takes the spare width, and the empty row 2 keeps the two rows at the top.
    counters->setColumnStretch(1, 1);
    counters->setRowStretch(2, 1);
    return counters;
}

QLayout* TfrmMain::BuildReadingControls(QWidget* settings) {
    btOdczytajTeraz_ =
        Named(new QPushButton(QStringLiteral("Odczytaj wszystkie auta teraz"), settings),
              "btOdczytajTeraz");
    button3_ =
        Named(new QPushButton(QStringLiteral("Odczytaj wybrane auto teraz"), settings), "Button3");
    buttonHistoria_ =
        Named(new QPushButton(QStringLiteral("Historia"), settings), "ButtonHistoria");
    // Empty until the server starts or the core reports a planned reading.
    lbPlanOdczytu_ = Named(ValueLabel(QString(), settings), "lbPlanOdczytu");
    // ShowClock fills this every second: bold, three points larger, in a sunken frame at least 30
    // pixels high.
    jvClock1_ = Named(new QLabel(settings), "JvClock1");
    jvClock1_->setAlignment(Qt::AlignCenter);
    jvClock1_->setFrameShape(QFrame::StyledPanel);
    jvClock1_->setFrameShadow(QFrame::Sunken);
    QFont clockFont = jvClock1_->font();
    clockFont.setPointSize(clockFont.pointSize() + 3);
    clockFont.setBold(true);
    jvClock1_->setFont(clockFont);
    jvClock1_->setMinimumHeight(30);

    auto* reading = new QVBoxLayout;
    reading->setSpacing(6);
    reading->addWidget(btOdczytajTeraz_);
    reading->addWidget(button3_);
    reading->addWidget(buttonHistoria_);
    auto* plan = new QHBoxLayout;
    plan->addWidget(new QLabel(QStringLiteral("Planowany odczyt :"), settings));
    plan->addWidget(lbPlanOdczytu_, 1);
    reading->addLayout(plan);
    // The stretch pushes the clock to the bottom of the column, below the plan.
    reading->addStretch();
    reading->addWidget(jvClock1_);
    return reading;
}

// The server's state, the version, the service-mode label and the two buttons of the bottom.
QWidget* TfrmMain::BuildBottomPanel() {
    auto* bottom = Named(new QFrame(this), "pnDolny");
    bottom->setFrameShape(QFrame::StyledPanel);
    lbNieaktywny_ =
        Named(BoldLabel(QStringLiteral("Serwer nieaktywny"), "#c00000", 2, bottom), "lbNieaktywny");
    lbAktywny_ =
        Named(BoldLabel(QStringLiteral("Serwer aktywny"), "#008000", 2, bottom), "lbAktywny");
    // Hidden at first, matching a server that is not listening yet.
    lbAktywny_->setVisible(false);
    lbWersja_ = Named(ValueLabel(QStringLiteral("?"), bottom), "lbWersja");
    // Empty until FormShow, in service mode, puts the red warning in it.
    lbSerwisowa_ = Named(BoldLabel(QString(), "red", 6, bottom), "lbSerwisowa");
    buttonMapa_ = Named(new QPushButton(QStringLiteral("Mapa"), bottom), "ButtonMapa");
    buttonMapa_->setToolTip(QStringLiteral("Flota na mapie w przeglądarce (widok WWW)"));
    button5_ = Named(new QPushButton(QStringLiteral("Raport zbiorczy"), bottom), "Button5");
    button4_ = Named(new QPushButton(QStringLiteral("Zakończ pracę"), bottom), "Button4");

    auto* state = new QGridLayout;
    // The two state labels share one place; one of them is visible.
    state->addWidget(lbNieaktywny_, 0, 0);
    state->addWidget(lbAktywny_, 0, 0);
    // A hidden widget takes no room, so when only the shorter "Serwer aktywny" shows, this
    // minimum, the width of the longer inactive text, keeps the version label from moving.
    state->setColumnMinimumWidth(0, lbNieaktywny_->sizeHint().width());
    auto* version = new QHBoxLayout;
    version->setSpacing(0);
    version->addWidget(new QLabel(QStringLiteral("Wersja : "), bottom));
    version->addWidget(lbWersja_);

    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(10, 6, 10, 6);
    bottomLayout->setSpacing(12);
    bottomLayout->addLayout(state);
    bottomLayout->addSpacing(20);
    bottomLayout->addLayout(version);
    bottomLayout->addSpacing(20);
    bottomLayout->addWidget(lbSerwisowa_);
    // The stretch pushes the three buttons to the right edge.
    bottomLayout->addStretch();
    bottomLayout->addWidget(buttonMapa_);
    bottomLayout->addWidget(button5_);
    bottomLayout->addWidget(button4_);
    return bottom;
}

}  // namespace serwer
