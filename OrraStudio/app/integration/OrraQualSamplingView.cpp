/*
 * Edits the workspace's qualitative sampling plan through a draft copy, plan_: a strategy picker,
 * two text areas and one switch for each quant finding marked for follow-up. appear() reloads the
 * draft from the state and refills the fields. Edits change only plan_ until "Save sampling plan"
 * passes the whole draft to updateQualSamplingPlan. Each change to the workspace storage reruns
 * refreshFindings, which rebuilds the switches and sets them from the draft, so unsaved links
 * survive.
 */
#include "OrraStudio/app/integration/OrraQualSamplingView.hpp"

#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"

#include <QSignalBlocker>

#include <algorithm>

namespace orra {

using pipeline::stdText;

namespace {

// Each strategy text is both the shown label and the stored value, so the plan stores the text
// itself. The static list is built on the first call only.
const std::vector<std::pair<QString, QString>>& strategyItems() {
    static const std::vector<std::pair<QString, QString>> items = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const char* text : {"Purposeful maximum variation", "Extreme or deviant cases", "Critical case", "Typical case"})
            out.emplace_back(QString::fromUtf8(text), QString::fromUtf8(text));
        return out;
    }();
    return items;
}

} // namespace

OrraQualSamplingView::OrraQualSamplingView(OrraStudioState& state, QWidget* parent) : QWidget(parent), state_(state) {
    const setup::ScrolledPage page = pipeline::pipelineScroll(this);
    // The header and the card are made children of the widget that holds the page's column layout.
    QWidget* pageColumn = page.column->parentWidget();
    header_ = new pipeline::PipelineHeader(state_, QStringLiteral("QUAL"), QStringLiteral("Qualitative Sampling Plan"),
                                           true, pageColumn);
    page.column->addWidget(header_);

    QVBoxLayout* column = nullptr;
    QWidget* content = qual::makeCardContent(column, 10);
    strategy_ = pipeline::addLabelledPicker(column, QStringLiteral("Strategy"), content);
    targetCases_ = pipeline::addTextArea(column, QStringLiteral("Who to sample and why"), 3, 6, content);
    rationale_ = pipeline::addTextArea(column, QStringLiteral("Rationale linked to quant findings"), 4, 10, content);

    linkedSection_ = new QWidget(content);
    auto* linked = new QVBoxLayout(linkedSection_);
    linked->setContentsMargins(0, 4, 0, 4);
    linked->setSpacing(8);
    linked->addWidget(new KitLabel(QStringLiteral("Linked quant findings"), kitFont(12, QFont::DemiBold),
                                   TextStyle::primary, linkedSection_));
    toggles_.setColumn(linked, 1);
    column->addWidget(linkedSection_);

    save_ = new StudioButton(QStringLiteral("Save sampling plan"), ButtonStyle::borderedProminent, {},
                             Color::orraStudioIndigo(), content);
    saved_ = new SaveConfirmation(content);
    column->addLayout(saved_->rowWith(save_));
    page.column->addWidget(
        new StudioCard(QStringLiteral("Sampling strategy"), QStringLiteral("Explanatory follow-up"), content, pageColumn));
    page.column->addStretch(1);

    connect(strategy_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means the picker has no selection, and the handler ignores it. The draft
        // then keeps its stored strategy, even one that matches no item.
        if (index >= 0) plan_.strategy = stdText(strategy_->itemData(index).toString());
    });
    connect(targetCases_, &QPlainTextEdit::textChanged, this,
            [this] { plan_.targetCases = stdText(targetCases_->toPlainText()); });
    connect(rationale_, &QPlainTextEdit::textChanged, this, [this] { plan_.rationale = stdText(rationale_->toPlainText()); });
    // The finding switches made later mark the draft in setLinked.
    saved_->keepDraftOf(content, state_, QStringLiteral("Sampling plan"), save_);
    connect(save_, &QAbstractButton::clicked, this, [this] {
        state_.updateQualSamplingPlan(plan_);
        saved_->confirm();
    });
    // Only the findings are redrawn on a storage change; plan_ is not reread, so edits not yet
    // saved stay in the draft.
    connect(&state_, &OrraStudioState::integrationWorkspaceStorageChanged, this, [this] { refreshFindings(); });
    // plan_ has not been read from the state yet, so this shows the default plan; appear() loads
    // the stored one.
    syncPicker(strategy_, strategyItems(), qs(plan_.strategy));
    refreshFindings();
}

void OrraQualSamplingView::appear() {
    // Replacing the draft here drops any edits that were not saved.
    plan_ = state_.integrationWorkspaceStorage().qualSamplingPlan;
    syncPicker(strategy_, strategyItems(), qs(plan_.strategy));
    targetCases_->setTextQuietly(qs(plan_.targetCases));
    rationale_->setTextQuietly(qs(plan_.rationale));
    refreshFindings();
}

void OrraQualSamplingView::setLinked(const vantrel::UUID& id, bool on) {
    // The draft is marked even when the list does not change, such as switching on an id that is
    // already linked.
    saved_->markDraft();
    auto& ids = plan_.linkedResultIDs;
    if (!on) {
        std::erase(ids, id);
    } else if (std::ranges::find(ids, id) == ids.end()) {
        ids.push_back(id);
    }
}

void OrraQualSamplingView::refreshFindings() {
    const auto& findings = state_.integrationWorkspaceStorage().quantResultsToExplain;
    // The section shows whenever any findings exist, even when none is selected for follow-up; it
    // then holds only its heading.
    linkedSection_->setVisible(!findings.empty());
    std::vector<const OrraQuantResultToExplain*> selected;
    std::vector<vantrel::UUID> ids;
    for (const auto& finding : findings) {
        if (!finding.selectedForFollowUp) continue;
        selected.push_back(&finding);
        ids.push_back(finding.id);
    }
    // The factory runs only for ids that have no switch yet. It copies the id, because selected
    // points into storage that later changes may move.
    toggles_.sync(ids, [&](std::size_t index) {
        auto* toggle = new OrraSwitch(QString(), linkedSection_);
        toggle->setFont(kitFont(13));
        const vantrel::UUID id = selected[index]->id;
        connect(toggle, &QAbstractButton::toggled, this, [this, id](bool on) { setLinked(id, on); });
        return toggle;
    });
    for (std::size_t i = 0; i < selected.size(); ++i) {
        OrraSwitch* toggle = toggles_.at(i);
        toggle->setLabel(pipeline::shownTitle(qs(selected[i]->title)));
        // The blocker stops toggled from reaching setLinked, so redrawing a switch does not mark
        // the draft.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(std::ranges::find(plan_.linkedResultIDs, selected[i]->id) != plan_.linkedResultIDs.end());
    }
}

} // namespace orra
