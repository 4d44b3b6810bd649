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
                   QAbstractButton* button) {
    form->setProperty(kDraftEditorProperty, editor);
    new Listing(form, state.drafts().add({.name = editor.toStdString(),
                                          .hasDraft = std::move(hasDraft),
                                          .commit = [button = QPointer(button)] {
                                              if (button && button->isEnabled()) button->click();
                                          }}));
}

} // namespace orra
