#include "app/prompter.h"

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

bool ConsolePrompter::AskYesNo(const std::string& text) {
    std::fprintf(stderr, "serwer: %s [No]\n", text.c_str());
    return false;
}

void ConsolePrompter::ShowError(const std::string& text) {
    std::fprintf(stderr, "serwer: error: %s\n", text.c_str());
}

}  // namespace serwer
