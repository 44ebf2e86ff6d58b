/*
 * Two Prompter implementations. MessageBoxPrompter asks through Qt message boxes and a save-file
 * dialog, each parented to an optional widget and titled with the application's name.
 * ConsolePrompter writes each text to standard error and returns the answer that changes nothing.
 */
#include "app/prompter.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <cstdio>

namespace serwer {

namespace {

QString ApplicationTitle() {
    return QStringLiteral("Serwer pozycjonowania");
}

}  // namespace

bool MessageBoxPrompter::AskYesNo(const std::string& text) {
    const auto answer =
        QMessageBox::question(parent_, ApplicationTitle(), QString::fromStdString(text),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MessageBoxPrompter::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, ApplicationTitle(), QString::fromStdString(text));
}

std::optional<std::string> MessageBoxPrompter::AskSaveFile(const std::string& title,
                                                           const std::string& suggestedName,
                                                           const std::string& filter) {
    const QString path = QFileDialog::getSaveFileName(parent_, QString::fromStdString(title),
                                                      QString::fromStdString(suggestedName),
                                                      QString::fromStdString(filter));
    // An empty path means the operator cancelled the dialog.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // encodeName converts the dialog's Unicode path to the file system's 8-bit encoding, as
    // Prompter::AskSaveFile promises.
    return QFile::encodeName(path).toStdString();
}

bool ConsolePrompter::AskYesNo(const std::string& text) {
    // The "[No]" suffix records in the log the answer that was given.
    std::fprintf(stderr, "serwer: %s [No]\n", text.c_str());
    return false;
}

void ConsolePrompter::ShowError(const std::string& text) {
    std::fprintf(stderr, "serwer: error: %s\n", text.c_str());
}

std::optional<std::string> ConsolePrompter::AskSaveFile(const std::string& title,
                                                        const std::string&, const std::string&) {
    // Only the title is logged; the suggested name and filter have no use without a dialog.
    std::fprintf(stderr, "serwer: %s [brak pliku]\n", title.c_str());
    return std::nullopt;
}

}  // namespace serwer
