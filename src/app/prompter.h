#pragma once
// Every message box of the window goes through a Prompter, so that tests can answer the
// questions and read what the operator would have been shown.
#include <string>

class QWidget;

namespace serwer {

class Prompter {
public:
    virtual ~Prompter() = default;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
};

// The operator's message boxes.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;

private:
    QWidget* parent_;
};

// Without a screen nobody can answer: texts go to standard error and every question is answered
// No, the answer that changes nothing.
class ConsolePrompter final : public Prompter {
public:
    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
};

}  // namespace serwer
