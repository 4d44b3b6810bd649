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

class Alerts {
public:
    virtual ~Alerts() = default;

    // True only when the user chose the confirming button.
    virtual bool confirm(const ConfirmationRequest& request) = 0;
};

// Answers every question with Cancel: the state's default until the
// application injects real alerts, so nothing is replaced unasked.
class CancellingAlerts : public Alerts {
public:
    bool confirm(const ConfirmationRequest&) override { return false; }
};

} // namespace orra
