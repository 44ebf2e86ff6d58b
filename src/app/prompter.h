#pragma once
// Every message box of the window goes through a Prompter, so that tests can answer the
// questions and read what the operator would have been shown.
#include <optional>
#include <string>

class QWidget;

namespace serwer {

class Prompter {
public:
    virtual ~Prompter() = default;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // The name of a file to write, `suggestedName` offered first; `filter` as a file dialog takes
    // it ("Plik GPX (*.gpx)"). Nothing when the operator gives up. The path is in the file
    // system's encoding.
    virtual std::optional<std::string> AskSaveFile(const std::string& title,
                                                   const std::string& suggestedName,
                                                   const std::string& filter) = 0;
};

// The operator's message boxes.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<std::string> AskSaveFile(const std::string& title,
                                           const std::string& suggestedName,
                                           const std::string& filter) override;

private:
    QWidget* parent_;
};

// Without a screen nobody can answer: texts go to standard error and every question is answered
// No (or no file), the answer that changes nothing.
class ConsolePrompter final : public Prompter {
public:
    bool AskYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<std::string> AskSaveFile(const std::string& title,
                                           const std::string& suggestedName,
                                           const std::string& filter) override;
};

}  // namespace serwer
