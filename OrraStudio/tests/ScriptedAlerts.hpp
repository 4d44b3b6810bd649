#pragma once

// Answers each question with the next scripted answer (none left: Cancel)
// and keeps the questions for inspection. Shared by the state and screen tests.

#include "OrraStudio/state/Alerts.hpp"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orra::testing {

class ScriptedAlerts : public Alerts {
public:
    std::deque<bool> answers;
    std::vector<ConfirmationRequest> requests;
    std::deque<ChoiceAnswer> choiceAnswers;
    std::vector<ChoiceRequest> choiceRequests;

    ChoiceAnswer choose(const ChoiceRequest& request) override {
        choiceRequests.push_back(request);
        if (choiceAnswers.empty()) return ChoiceAnswer::cancel;
        const ChoiceAnswer answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }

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

// Questions answered as scripted; the first one asked also runs `whenAsked`
// (a test lets held work go once the question is up).
class AlertsThatAct : public ScriptedAlerts {
public:
    std::function<void()> whenAsked;
    ChoiceAnswer choose(const ChoiceRequest& request) override {
        if (whenAsked) std::exchange(whenAsked, {})();
        return ScriptedAlerts::choose(request);
    }
};

} // namespace orra::testing
