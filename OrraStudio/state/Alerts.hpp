#pragma once

// Questions the workspace asks before it does something the user may not
// want, behind an interface: the application shows a message box, tests
// script the answer. Every call is modal and returns when the box closes.

#include <string>

namespace orra {

struct ConfirmationRequest {
    std::string message;       // the question: "Replace the data of Study?"
    std::string detail;        // what follows from it, under the question
    std::string confirmTitle;  // "Replace"
    std::string cancelTitle;   // "Cancel"
    bool destructive = false;  // the confirming button loses or moves work
};

// A question with two ways forward and a way back.
struct ChoiceRequest {
    std::string message;     // "Continue the field study in progress or start a new one?"
    std::string detail;      // under the question; empty: none
    std::string firstTitle;  // "Continue"
    std::string secondTitle; // "Start New"
    std::string cancelTitle; // "Cancel"
};

enum class ChoiceAnswer { first, second, cancel };

class Alerts {
public:
    virtual ~Alerts() = default;

    // True only when the user chose the confirming button.
    virtual bool confirm(const ConfirmationRequest& request) = 0;
    // The button the user chose; cancel also when the box was closed.
    virtual ChoiceAnswer choose(const ChoiceRequest& request) = 0;
};

// Answers every question with Cancel: the state's default until the
// application injects real alerts, so nothing is replaced unasked.
class CancellingAlerts : public Alerts {
public:
    bool confirm(const ConfirmationRequest&) override { return false; }
    ChoiceAnswer choose(const ChoiceRequest&) override { return ChoiceAnswer::cancel; }
};

} // namespace orra
