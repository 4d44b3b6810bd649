#pragma once

// Questions the workspace asks before it does something the user may not
// want, behind an interface: the application shows a message box, tests
// script the answer. Every call is modal and returns when the box closes.

#include <array>
#include <string>

namespace orra {

// Every question the workspace asks, one value each. Each request names its
// question, so that a question added here joins every table that runs the
// questions with their answers (kWindowQuestions).
enum class WindowQuestion {
    replaceData,          // "Replace the data of <title>?"
    fieldStudyInProgress, // "Continue the field study in progress or …?"
    heldElsewhere,        // "<title> is open in another window."
    leaveProject,         // "Some changes to <title> are not saved yet." / "… could not be saved."
                          // (the browser-hosted page's: "Some changes are not saved yet.")
    copyUnderWay,         // "A copy is still being saved as <name>." (at a quit; the page's
                          // save: "A save is still being written.")
    packageUnderWay,      // "The field study package is still being saved as <name>." (at a quit)
    draftBehind,          // "Your latest field study edits are not in the local draft yet." (at a quit)
    changesLostAfterClosing, // "Some changes to <title> could not be saved after it was closed." (at a quit)
    heldDraftsNotKept,    // "The unsaved changes in <cards> are not kept for the next start." / "The unsaved
                          // changes erased from the cards are still kept for the next start." (at a quit)
};
inline constexpr std::array kWindowQuestions{
    WindowQuestion::replaceData,  WindowQuestion::fieldStudyInProgress, WindowQuestion::heldElsewhere,
    WindowQuestion::leaveProject, WindowQuestion::copyUnderWay,         WindowQuestion::packageUnderWay,
    WindowQuestion::draftBehind,  WindowQuestion::changesLostAfterClosing, WindowQuestion::heldDraftsNotKept,
};

struct ConfirmationRequest {
    WindowQuestion question{}; // set by the state as it asks
    std::string message;       // the question: "Replace the data of Study?"
    std::string detail;        // what follows from it, under the question
    std::string confirmTitle;  // "Replace"
    std::string cancelTitle;   // "Cancel"
    bool destructive = false;  // the confirming button loses or moves work
};

// A question with two ways forward and a way back.
struct ChoiceRequest {
    WindowQuestion question{}; // set by the state as it asks
    std::string message;       // "Continue the field study in progress or start a new one?"
    std::string detail;        // under the question; empty: none
    std::string firstTitle;    // "Continue"
    std::string secondTitle;   // "Start New"
    std::string cancelTitle;   // "Cancel"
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
