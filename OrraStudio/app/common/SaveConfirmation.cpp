#include "OrraStudio/app/common/SaveConfirmation.hpp"

#include "OrraStudio/app/common/CardDraft.hpp"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <memory>
#include <utility>

namespace orra {

namespace {

// The controls of a kind in the form, the form itself first when it is one.
template <typename Control> QList<Control*> controlsIn(QWidget* form) {
    QList<Control*> all = form->findChildren<Control*>();
    if (auto* self = qobject_cast<Control*>(form)) all.prepend(self);
    return all;
}

// Runs `then` whenever the watched widget takes the keyboard focus.
class OnFocusIn : public QObject {
public:
    OnFocusIn(QObject* watched, std::function<void()> then) : QObject(watched), then_(std::move(then)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) then_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
};

QScrollArea* pageOf(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    return nullptr;
}

} // namespace

SaveConfirmation::SaveConfirmation(QWidget* parent)
    : KitLabel(QString(), kitFont(12), TextStyle::secondary, parent) {
    setObjectName(QStringLiteral("saveConfirmation"));
    setWordWrap(false);
    hide();
}

void SaveConfirmation::confirm(const QString& text) {
    hasDraft_ = false;
    setText(text);
    show();
}

void SaveConfirmation::markDraft() {
    hasDraft_ = true;
    setText(unsavedText());
    show();
}

void SaveConfirmation::showDraftOf(QWidget* form, bool holds) {
    form_ = form;
    if (holds) {
        markDraft();
    } else {
        hasDraft_ = false;
        hide();
    }
}

void SaveConfirmation::withdraw() {
    if (!hasDraft_) hide();
}

void SaveConfirmation::keepDraftOf(QWidget* form, OrraStudioState& state, const QString& editor,
                                   QAbstractButton* save, std::string record,
                                   std::function<std::optional<DraftEditors::Fields>()> held) {
    form_ = form;
    const auto edited = [this] { markDraft(); };
    for (auto* field : controlsIn<QLineEdit>(form)) connect(field, &QLineEdit::textEdited, this, edited);
    // A text area has no signal of the user's own: only changes while the
    // user is in it count, not the screen filling it in.
    for (auto* area : controlsIn<QPlainTextEdit>(form))
        connect(area, &QPlainTextEdit::textChanged, this, [this, area] {
            if (area->hasFocus()) markDraft();
        });
    for (auto* picker : controlsIn<QComboBox>(form)) {
        // A choice picked is an edit once it is another than the picker
        // showed: its index moves first (the screen's own updates move it
        // with the signals blocked), then the pick is told.
        auto moved = std::make_shared<bool>(false);
        connect(picker, &QComboBox::currentIndexChanged, this, [moved] { *moved = true; });
        connect(picker, &QComboBox::activated, this, [this, moved] {
            if (std::exchange(*moved, false)) markDraft();
        });
    }
    for (auto* slider : controlsIn<QAbstractSlider>(form)) {
        // A text area's scroll bar moves under the wheel; it edits nothing.
        if (qobject_cast<QScrollBar*>(slider)) continue;
        // The action comes before the value follows it, also where the value
        // stays (a step past either end): only a move is an edit.
        connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider] {
            if (slider->sliderPosition() != slider->value()) markDraft();
        });
    }
    for (auto* button : controlsIn<QAbstractButton>(form))
        if (button->isCheckable()) connect(button, &QAbstractButton::clicked, this, edited);

    bringIntoViewOnFocus(save);
    listCardDraft(form, state,
                  {.editor = editor,
                   .record = std::move(record),
                   .hasDraft = [line = QPointer(this)] { return line && line->hasDraft(); },
                   .button = save,
                   .held = std::move(held)});
}

void SaveConfirmation::bringIntoViewOnFocus(QAbstractButton* button) {
    save_ = button;
    new OnFocusIn(button, [this] { bringButtonIntoView(); });
}

void SaveConfirmation::bringButtonIntoView() {
    if (!save_) return;
    QScrollArea* page = pageOf(save_);
    if (!page) return;
    page->ensureWidgetVisible(save_, 0, 16);
}

QHBoxLayout* SaveConfirmation::rowWith(QAbstractButton* button) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addWidget(this, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

} // namespace orra
