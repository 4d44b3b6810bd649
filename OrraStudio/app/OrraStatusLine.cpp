/*
 * Shows whichever of the state's status text and import error is current, in one plain-text line
 * that hides itself when empty. Each new text goes through noteNewText, which clears settled_ and
 * sets it again only on the next turn of the event loop. userMovedOn ignores moves until then, so
 * a move made by the same operation keeps that operation's message.
 */
#include "OrraStudio/app/OrraStatusLine.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QHBoxLayout>
#include <QPainter>

namespace orra {

OrraStatusLine::OrraStatusLine(OrraStudioState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("statusLine"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 1, 16, 0);
    row->setSpacing(6);
    symbol_ = new SymbolView("info.circle", 14, 12, QFont::Normal, Color::orraStudioIndigo(), this);
    message_ = new KitLabel(QString(), kitFont(12), TextStyle::primary, this);
    // Plain text, so a file name or error containing markup is shown as written.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(false);
    // A long message is cut at the window's edge (whole in the tool tip); it
    // never widens the window.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message_->setMinimumWidth(0);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(symbol_);
    row->addWidget(message_, 1);
    connect(&state_, &OrraStudioState::statusMessageChanged, this, [this] {
        // A new status text outranks an earlier import error.
        importErrorIsNewer_ = false;
        noteNewText();
    });
    connect(&state_, &OrraStudioState::importErrorChanged, this, [this] {
        // A cleared import error does not count as newer, and a new one is shown again even after
        // the user moved past the previous one.
        importErrorIsNewer_ = state_.importError().has_value();
        importErrorPassed_ = false;
        noteNewText();
    });
    for (auto moved : {&OrraStudioState::selectionChanged, &OrraStudioState::activePipelineStepIDChanged,
                       &OrraStudioState::isFieldStudioActiveChanged}) {
        connect(&state_, moved, this, &OrraStatusLine::userMovedOn);
    }
    noteNewText();
}

void OrraStatusLine::noteNewText() {
    settled_ = false;
    refresh();
    // Queued, so it runs after the current signals finish; moves emitted in the same turn still
    // see settled_ false.
    QMetaObject::invokeMethod(this, [this] { settled_ = true; }, Qt::QueuedConnection);
}

void OrraStatusLine::userMovedOn() {
    // A hidden line has nothing to clear.
    if (!settled_ || isHidden()) return;
    // The import's failure keeps its banner on the pages that show one; the
    // status text is cleared in the state, so that the same sentence said
    // again shows again.
    importErrorPassed_ = true;
    if (state_.statusMessage()) state_.clearStatusMessage();
    refresh();
}

void OrraStatusLine::refresh() {
    auto text = [](const std::optional<std::string>& message) {
        return message ? QString::fromStdString(*message) : QString();
    };
    const QString status = text(state_.statusMessage());
    const QString importError = importErrorPassed_ ? QString() : text(state_.importError());
    // The import error is shown when it is newer and not passed, or when there is no status text;
    // otherwise the status text. Example: status "Saved", then an import fails: newer is true, so
    // the error shows.
    const QString shown = (importErrorIsNewer_ && !importError.isEmpty()) || status.isEmpty() ? importError : status;
    setVisible(!shown.isEmpty());
    message_->setText(shown);
    message_->setToolTip(shown);
}

void OrraStatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::studioSidebar().resolved(*this));
    painter.fillRect(QRect(0, 0, width(), 1), Color::studioLine().resolved(*this));
}

} // namespace orra
