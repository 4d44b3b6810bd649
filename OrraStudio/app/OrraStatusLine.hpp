#pragma once

// The line along the bottom of the window that shows the state's status text
// (project created, opened, saved, or why that failed), so that a failed
// save or open never passes for a success, and an import's failure when that
// came last (an import clears the status text as it fails). Hidden while
// there is no text. A text stays until the user moves on: the first change of
// screen, step or studio after the event loop has turned once since it came
// (so the move an operation makes itself, such as an open going to its step,
// keeps the operation's own text) removes it.

#include <QWidget>

namespace orra {

class KitLabel;
class OrraStudioState;
class SymbolView;

class OrraStatusLine : public QWidget {
public:
    static constexpr int kHeight = 28;

    explicit OrraStatusLine(OrraStudioState& state, QWidget* parent = nullptr);

    KitLabel* messageLabel() const { return message_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A new text: it is shown, and a move from the next turn of the event loop on removes it.
    void noteNewText();
    void userMovedOn();

    OrraStudioState& state_;
    // The import's failure came after the last status text.
    bool importErrorIsNewer_ = false;
    // The import's failure is no longer shown here (the user moved on); its banner stays.
    bool importErrorPassed_ = false;
    // The text shown has been on screen for a turn of the event loop.
    bool settled_ = false;
    SymbolView* symbol_ = nullptr;
    KitLabel* message_ = nullptr;
};

} // namespace orra
