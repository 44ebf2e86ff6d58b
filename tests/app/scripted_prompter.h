#pragma once
// A prompter that answers the window's questions from a script and keeps what the operator would
// have been shown.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/prompter.h"

namespace serwer::test {

class ScriptedPrompter final : public Prompter {
public:
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    // Answers from `saveFiles` (nothing: the operator gave up); keeps what was offered.
    std::optional<std::string> AskSaveFile(const std::string& title,
                                           const std::string& suggestedName,
                                           const std::string& filter) override {
        saveQuestions.push_back({title, suggestedName, filter});
        if (saveFiles.empty()) {
            ADD_FAILURE() << "unexpected file question: " << title;
            return std::nullopt;
        }
        std::optional<std::string> answer = saveFiles.front();
        saveFiles.pop_front();
        return answer;
    }

    struct SaveQuestion {
        std::string title;
        std::string suggestedName;
        std::string filter;
    };

    std::deque<bool> answers;
    std::deque<std::optional<std::string>> saveFiles;
    std::vector<SaveQuestion> saveQuestions;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
};

}  // namespace serwer::test
