#include "OrraStudio/app/common/CardDraft.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace orra {

namespace {

// Keeps the listing as long as the form lives.
class Listing : public QObject {
public:
    Listing(QObject* form, DraftEditors::Registration registration)
        : QObject(form), registration_(std::move(registration)) {}

private:
    DraftEditors::Registration registration_;
};

} // namespace

void listCardDraft(QWidget* form, OrraStudioState& state, const QString& editor, std::function<bool()> hasDraft,
                   QAbstractButton* button, std::function<std::optional<DraftEditors::Fields>()> held) {
    form->setProperty(kDraftEditorProperty, editor);
    std::function<void()> commit;
    if (button)
        commit = [button = QPointer(button)] {
            if (button && button->isEnabled()) button->click();
        };
    new Listing(form, state.drafts().add({.name = editor.toStdString(),
                                          .hasDraft = std::move(hasDraft),
                                          .commit = std::move(commit),
                                          .held = std::move(held)}));
}

} // namespace orra
