#pragma once
// A prompter that answers the window's questions from a script and keeps what the operator would
// have been shown.
#include <gtest/gtest.h>

#include <deque>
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

    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
};

}  // namespace serwer::test
