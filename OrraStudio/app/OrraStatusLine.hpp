#pragma once

// The line along the bottom of the window that shows the state's status text
// (project created, opened, saved, or why that failed), so that a failed
// save or open never passes for a success, and an import's failure when that
// came last (an import clears the status text as it fails). Hidden while
// there is no text.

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
    OrraStudioState& state_;
    // The import's failure came after the last status text.
    bool importErrorIsNewer_ = false;
    SymbolView* symbol_ = nullptr;
    KitLabel* message_ = nullptr;
};

} // namespace orra
