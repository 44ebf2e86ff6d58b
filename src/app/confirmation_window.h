#pragma once
// The look and the "Wykonaj" step shared by the two windows that force readings: a white tool
// window with the heading "Uwaga !", a word-wrapped text, and the buttons "Wykonaj" and "Anuluj"
// (the default). "Wykonaj" changes the working table under TableLock without blocking the window:
// while the lock is awaited the window says so and its buttons are disabled.
#include <QDialog>
#include <functional>
#include <string>

#include "app/background_table_change.h"
#include "app/prompter.h"
#include "register/current_state_saver.h"
#include "register/table_lock.h"

class QLabel;
class QPushButton;

namespace serwer {

inline constexpr char kWaitingForTableText[] = "Czekam na dostęp do tabeli…";

class TConfirmationWindow : public QDialog {
    Q_OBJECT

public:
    TConfirmationWindow(TableLock& lock, Prompter& prompter, CurrentStateSaver& saver,
                        QWidget* parent = nullptr);

    // Button1 "Wykonaj".
    void Execute();

    void reject() override;

protected:
    // The change, made on the waiting thread while TableLock is held. It carries copies of what
    // it needs and never reaches back into the window. An exception it throws is shown to the
    // operator and the window stays open.
    virtual std::function<void(WorkingTable&)> MakeChange() const = 0;

    QLabel* Label1() const { return label1_; }
    CurrentStateSaver& Saver() const { return saver_; }

private:
    void Finished(const QString& error);
    void SetWaiting(bool waiting);

    TableLock& lock_;
    Prompter& prompter_;
    CurrentStateSaver& saver_;
    QLabel* label1_;
    QLabel* lbCzekam_;
    QPushButton* button1_;
    QPushButton* button2_;
    BackgroundTableChange change_;
};

}  // namespace serwer
