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

void listCardDraft(QWidget* form, OrraStudioState& state, CardDraft draft) {
    form->setProperty(kDraftEditorProperty, draft.editor);
    form->setProperty(kDraftRecordProperty, QString::fromStdString(draft.record));
    std::function<void()> commit = std::move(draft.commit);
    if (!commit && draft.button)
        commit = [button = QPointer(draft.button)] {
            if (button && button->isEnabled()) button->click();
        };
    new Listing(form, state.drafts().add({.name = draft.editor.toStdString(),
                                          .record = std::move(draft.record),
                                          .hasDraft = std::move(draft.hasDraft),
                                          .commit = std::move(commit),
                                          .held = std::move(draft.held),
                                          .onAnswers = std::move(draft.onAnswers),
                                          .letGo = std::move(draft.letGo)}));
}

} // namespace orra
