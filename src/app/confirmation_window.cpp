/*
 * Builds the shared confirmation dialog and runs its change. Execute shows the waiting state and
 * hands the function from MakeChange to BackgroundTableChange. Its finished signal reaches
 * Finished, which restores the buttons, then either shows the error and keeps the window open or
 * accepts it. Cancelling is ignored while a change runs.
 */
#include "app/confirmation_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace serwer {

namespace {

constexpr int kWidth = 461;
constexpr int kHeight = 192;

}  // namespace

TConfirmationWindow::TConfirmationWindow(TableLock& lock, Prompter& prompter,
                                         CurrentStateSaver& saver, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      lock_(lock),
      prompter_(prompter),
      saver_(saver),
      label1_(new QLabel(this)),
      lbCzekam_(new QLabel(QString::fromUtf8(kWaitingForTableText), this)),
      button1_(new QPushButton(QStringLiteral("Wykonaj"), this)),
      button2_(new QPushButton(QStringLiteral("Anuluj"), this)) {
    setModal(true);
    setWindowTitle(QStringLiteral("Serwer pozycjonowania"));
    setFixedSize(kWidth, kHeight);
    // The palette's window colour is only painted when the widget fills its own background.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* heading = new QLabel(QStringLiteral("Uwaga !"), this);
    heading->setObjectName(QStringLiteral("lbUwaga"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(18);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setStyleSheet(QStringLiteral("color: red;"));
    heading->setAlignment(Qt::AlignHCenter);

    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lbCzekam_->setObjectName(QStringLiteral("lbCzekam"));
    lbCzekam_->setStyleSheet(QStringLiteral("color: #806000;"));
    lbCzekam_->setVisible(false);

    button1_->setObjectName(QStringLiteral("Button1"));
    // Button1 must not take Enter; Button2 is the default, so Enter cancels rather than changes
    // the table.
    button1_->setAutoDefault(false);
    button2_->setObjectName(QStringLiteral("Button2"));
    button2_->setDefault(true);
    connect(button1_, &QPushButton::clicked, this, &TConfirmationWindow::Execute);
    connect(button2_, &QPushButton::clicked, this, &TConfirmationWindow::reject);
    connect(&change_, &BackgroundTableChange::finished, this, &TConfirmationWindow::Finished);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbCzekam_);
    buttons->addStretch();
    buttons->addWidget(button1_);
    buttons->addWidget(button2_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 12);
    layout->addWidget(heading);
    layout->addWidget(label1_, 1);
    layout->addLayout(buttons);
}

void TConfirmationWindow::Execute() {
    // A second request while the lock is still awaited starts nothing.
    if (change_.Running()) {
        return;
    }
    SetWaiting(true);
    change_.Start(lock_, MakeChange());
}

// Escape and closing the window also reach reject through QDialog, so none of them can close the
// window while a change is under way.
void TConfirmationWindow::reject() {
    // The change is already on its way; the window closes when it is done.
    if (!change_.Running()) {
        QDialog::reject();
    }
}

void TConfirmationWindow::Finished(const QString& error) {
    SetWaiting(false);
    // An empty error means the change was made; on an error the buttons come back, so the operator
    // can try again or cancel.
    if (!error.isEmpty()) {
        prompter_.ShowError(error.toStdString());
        return;
    }
    accept();
}

// Both buttons are disabled while waiting, so neither a second Execute nor a cancel can come from
// them.
void TConfirmationWindow::SetWaiting(bool waiting) {
    lbCzekam_->setVisible(waiting);
    button1_->setEnabled(!waiting);
    button2_->setEnabled(!waiting);
}

}  // namespace serwer
