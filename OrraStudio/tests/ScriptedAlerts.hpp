#pragma once

// Answers each question with the next scripted choice (none left: Cancel)
// and keeps the questions for inspection. Shared by the state and screen tests.

#include "OrraStudio/state/Alerts.hpp"

#include <deque>
#include <string>
#include <vector>

namespace orra::testing {

class ScriptedAlerts : public Alerts {
public:
    std::deque<bool> answers;
    std::vector<ConfirmationRequest> requests;

    bool confirm(const ConfirmationRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The question and its detail as one text, as the box shows them.
    static std::string sentence(const ConfirmationRequest& request) { return request.message + " " + request.detail; }
};

} // namespace orra::testing
