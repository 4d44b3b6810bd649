/*
 * Builds the rigor screen: a checklist card whose rows are kept in step with the stored items, and
 * a narrative card with its own save. Each RigorRow writes only its own item through
 * setRigorItemComplete. The narrative save copies the stored workspace, replaces its narrative and
 * stores the copy back. Every integrationWorkspaceStorageChanged leads to refresh(), which
 * recounts the card's tag and syncs the rows by item id.
 */
#include "OrraStudio/app/integration/OrraIntegrationRigorView.hpp"

#include "OrraStudio/app/common/RowDescription.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace orra {

using pipeline::stdText;

// The switch and the notes start from the stored item. They stay drafts until "Save item" writes
// both together.
RigorRow::RigorRow(OrraStudioState& state, const OrraRigorChecklistItem& item, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    complete_ = new OrraSwitch(qs(item.label), this);
    complete_->setFont(kitFont(13, QFont::DemiBold));
    complete_->setChecked(item.isComplete);
    column->addWidget(complete_, 0, Qt::AlignLeft);
    notes_ = pipeline::addLineField(column, QStringLiteral("Notes (optional)"), this);
    notes_->setText(qs(item.notes));
    save_ = new StudioButton(QStringLiteral("Save item"), ButtonStyle::bordered, {}, std::nullopt, this);
    save_->setFont(kitFont(12));
    auto* saved = new SaveConfirmation(this);
    column->addLayout(saved->rowWith(save_));
    // The item's id is passed with the row, which ties this confirmation to this one item among
    // the rows.
    saved->keepDraftOf(this, state, QStringLiteral("Rigor item"), save_, item.id);
    // The switch and the notes are read when the button is clicked, not at construction. The state
    // is captured by reference, so it must outlive the row.
    connect(save_, &QAbstractButton::clicked, this, [this, &state, id = item.id, saved] {
        state.setRigorItemComplete(id, complete_->isChecked(), stdText(notes_->text()));
        saved->confirm();
    });
    // Six rows each have "Notes (optional)" and "Save item": each says which item it is for.
    describeRowControls(*this, qs(item.label));
}

void RigorRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A one-pixel line along the bottom edge separates the rows. The colour is resolved against
    // this widget for the current appearance.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
}

OrraIntegrationRigorView::OrraIntegrationRigorView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    const setup::ScrolledPage page = pipeline::pipelineScroll(this);
    QWidget* pageColumn = page.column->parentWidget();
    page.column->addWidget(new WorkspaceHeader(
        QStringLiteral("Integration"), QStringLiteral("Rigor & narrative"),
        QStringLiteral("Trustworthiness checklist and draft integration narrative for your report."), pageColumn));

    QVBoxLayout* items = nullptr;
    QWidget* itemsContent = qual::makeCardContent(items, 0);
    // The rows go into the checklist card's column. The tag reads 0/0 until refresh() counts the
    // items.
    rows_.setColumn(items);
    checklist_ = new StudioCard(QStringLiteral("Rigor checklist"), QStringLiteral("0/0"), itemsContent, pageColumn);
    page.column->addWidget(checklist_);

    QVBoxLayout* column = nullptr;
    QWidget* content = qual::makeCardContent(column, 10);
    column->addWidget(new KitLabel(
        QStringLiteral("Write how quant and qual findings fit together. This draft feeds the Report builder."),
        kitFont(13), TextStyle::secondary, content));
    narrative_ = pipeline::addTextArea(column, QStringLiteral("Integration narrative"), 6, 16, content);
    saveNarrative_ = new StudioButton(QStringLiteral("Save narrative"), ButtonStyle::borderedProminent, {},
                                      Color::orraStudioIndigo(), content);
    auto* narrativeSaved = new SaveConfirmation(content);
    column->addLayout(narrativeSaved->rowWith(saveNarrative_));
    // No item id is given here: the workspace has a single narrative.
    narrativeSaved->keepDraftOf(content, state_, QStringLiteral("Integration narrative"), saveNarrative_);
    page.column->addWidget(new StudioCard(QStringLiteral("Integration narrative"), QStringLiteral("Feeds report export"),
                                          content, pageColumn));
    page.column->addStretch(1);

    connect(saveNarrative_, &QAbstractButton::clicked, this, [this, narrativeSaved] {
        // The save works on a copy of the stored workspace, so only the narrative changes and
        // every other field goes back as it was.
        OrraIntegrationWorkspace workspace = state_.integrationWorkspaceStorage();
        workspace.integrationNarrative = stdText(narrative_->toPlainText());
        state_.setIntegrationWorkspaceStorage(std::move(workspace));
        // The project is marked dirty first, then the workspace is persisted, then the
        // confirmation shows.
        state_.setDirty(true);
        state_.persistIntegrationWorkspaceIfNeeded();
        narrativeSaved->confirm();
    });
    // Stored changes reload only the checklist. The narrative field is not touched here, so a
    // typed narrative survives refreshes while the screen is shown.
    connect(&state_, &OrraStudioState::integrationWorkspaceStorageChanged, this, [this] { refresh(); });
    refresh();
}

// Only this call loads the stored narrative into the field.
void OrraIntegrationRigorView::appear() { narrative_->setTextQuietly(qs(state_.integrationWorkspaceStorage().integrationNarrative)); }

void OrraIntegrationRigorView::refresh() {
    // Stored completions over stored items (the readiness figures, without
    // the strands' figures it also computes).
    const auto& items = state_.integrationWorkspaceStorage().rigorItems;
    // Counts the stored completions: for example, six items with two complete give the tag "2/6".
    const auto complete = std::ranges::count_if(items, [](const OrraRigorChecklistItem& item) { return item.isComplete; });
    checklist_->tagChip()->setText(qs(vantrel::numtext::integer(complete)) + QStringLiteral("/") +
                                   qs(vantrel::numtext::integer(static_cast<std::int64_t>(items.size()))));
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const auto& item : items) ids.push_back(item.id);
    // The rows are keyed by item id. The factory builds a row from the item at the given index and
    // parents it to the card's content.
    rows_.sync(ids, [&](std::size_t index) { return new RigorRow(state_, items[index], checklist_->content()); });
}

} // namespace orra
