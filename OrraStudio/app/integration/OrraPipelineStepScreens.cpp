/*
 * Six list screens for the mixed-methods steps, each built on StepRecordListScreen. Each
 * constructor hands the base a PipelineHeader, its StepListTexts and the OrraIntegrationWorkspace
 * list it shows, then calls refresh(). addRecord passes the typed title, or nothing, to a state
 * add operation. makeRecordRow builds a StepRecordRow whose heading is worked out from the draft,
 * binds its fields to record members, and links Save to the state's update and Delete to its
 * delete by id. Two screens keep extra widgets in step with the state in refreshOwn: the identify
 * screen's variable picker and the merge screen's pivot notice.
 */
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QHBoxLayout>

namespace orra {

using pipeline::PipelineHeader;
using pipeline::StepListTexts;
using pipeline::StepRecordRow;
using pipeline::StepRowCard;
using vantrel::UUID;

namespace {

// The strand label for the four headers that belong to neither strand alone.
const QString kMixed = QStringLiteral("MIXED");

// Builds a row for any record type; the heading is a callable that takes the current draft and
// returns a pair of title and tag.
template <typename Record>
StepRecordRow<Record>* newRow(OrraStudioState& state, const Record& record,
                               typename StepRecordRow<Record>::Heading heading) {
    return new StepRecordRow<Record>(state, record, std::move(heading));
}

} // namespace

// ---- findings to explain ----

OrraIdentifyResultsView::OrraIdentifyResultsView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(state,
                           new PipelineHeader(state, QStringLiteral("QUAN \u2192 QUAL"),
                                              QStringLiteral("Identify Results to Explain"), true),
                           StepListTexts{
                               .addTitle = QStringLiteral("Flag a quantitative finding"),
                               .addTag = QStringLiteral("Explanatory pivot"),
                               .addPlaceholder = QStringLiteral("Finding title (e.g. Group gap on engagement)"),
                               .addLabel = QStringLiteral("Add finding"),
                               .emptyTitle = QStringLiteral("No findings flagged yet"),
                               .emptyMessage = QStringLiteral("Run descriptives or inferential steps first, then mark "
                                                              "which results need qualitative explanation."),
                           },
                           &OrraIntegrationWorkspace::quantResultsToExplain, parent) {
    // The picker sits in its own row widget so that refreshOwn can hide the label and the picker
    // together.
    variableRow_ = new QWidget;
    auto* rowColumn = new QVBoxLayout(variableRow_);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    variable_ = pipeline::addLabelledPicker(rowColumn, QStringLiteral("Linked variable"), variableRow_);
    // Index 1 of the add card's column lies after the title field (index 0) and before the Add
    // button, so the picker appears between them.
    addColumn()->insertWidget(1, variableRow_);
    // Qt reports index -1 when the combo is emptied, for example while syncPicker refills it;
    // skipping that keeps the last choice. The "None" item carries an empty string, so picking it
    // clears selectedVariable_.
    connect(variable_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) selectedVariable_ = pipeline::stdText(variable_->itemData(index).toString());
    });
    // refresh runs here, after variableRow_ and variable_ exist, because refreshOwn uses them.
    refresh();
}

void OrraIdentifyResultsView::refreshOwn() {
    // With no numeric variables in descriptives the whole row is hidden, but selectedVariable_
    // keeps whatever it held.
    const std::vector<vantrel::DataVariable> variables = state_.descriptiveNumericVariables();
    variableRow_->setVisible(!variables.empty());
    std::vector<std::pair<QString, QString>> items{{QStringLiteral("None"), QString()}};
    // The label is shown and the name is stored. Example: a variable named "age" with label "Age
    // (years)" gives the items [("None", ""), ("Age (years)", "age")]; with no label, both parts
    // read "age".
    for (const auto& variable : variables) items.emplace_back(qs(variable.label.value_or(variable.name)), qs(variable.name));
    syncPicker(variable_, items, qs(selectedVariable_));
}

void OrraIdentifyResultsView::addRecord(const std::string& text) {
    // selectedVariable_ is the empty string while "None" is chosen or nothing was ever picked.
    state_.addQuantResultToExplain(text, selectedVariable_);
}

StepRowCard* OrraIdentifyResultsView::makeRecordRow(const OrraQuantResultToExplain& record) {
    auto* row = newRow<OrraQuantResultToExplain>(state_, record, [](const OrraQuantResultToExplain& draft) {
        // The tag follows the switch bound below, so toggling "Selected for qual follow-up" turns
        // the tag from "Optional" into "Follow-up" once the heading is worked out again from the
        // draft.
        return std::pair{qs(draft.title), draft.selectedForFollowUp ? QStringLiteral("Follow-up") : QStringLiteral("Optional")};
    });
    row->bindSwitch(QStringLiteral("Selected for qual follow-up"), &OrraQuantResultToExplain::selectedForFollowUp);
    // Each pair is the text shown and the value stored in priority.
    row->bindChoice(QStringLiteral("Priority"),
                    {{QStringLiteral("High"), QStringLiteral("high")},
                     {QStringLiteral("Medium"), QStringLiteral("medium")},
                     {QStringLiteral("Low"), QStringLiteral("low")}},
                    &OrraQuantResultToExplain::priority);
    row->bindText(QStringLiteral("What the numbers showed"), 3, 8, &OrraQuantResultToExplain::findingSummary);
    // The first callable saves the whole edited draft through the state; the second deletes by the
    // record's id.
    row->finish([this](const auto& draft) { state_.updateQuantResultToExplain(draft); },
                [this](const UUID& id) { state_.deleteQuantResultToExplain(id); });
    return row;
}

// ---- explanation links ----

OrraQuantToQualMapView::OrraQuantToQualMapView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(
          state, new PipelineHeader(state, kMixed, QStringLiteral("Quant \u2192 Qual Explanation Map"), false),
          StepListTexts{
              .addTitle = QStringLiteral("New explanation link"),
              .addTag = QStringLiteral("Map strands"),
              .addPlaceholder = QStringLiteral("Quant result or pattern"),
              .addLabel = QStringLiteral("Add link"),
              .emptyTitle = QStringLiteral("No links yet"),
              .emptyMessage = QStringLiteral("Connect each quantitative result to the qualitative theme that explains it."),
          },
          &OrraIntegrationWorkspace::quantToQualLinks, parent) {
    refresh();
}

// The typed text becomes the link's quant label, which is also the row's title.
void OrraQuantToQualMapView::addRecord(const std::string& text) { state_.addQuantToQualLink(text); }

StepRowCard* OrraQuantToQualMapView::makeRecordRow(const OrraStrandLink& record) {
    auto* row = newRow<OrraStrandLink>(state_, record, [](const OrraStrandLink& draft) {
        return std::pair{qs(draft.quantLabel), QStringLiteral("Explanation map")};
    });
    row->bindTheme(QStringLiteral("Qual theme"), QStringLiteral("Select theme"), &OrraStrandLink::qualThemeID);
    row->bindText(QStringLiteral("How qual explains this quant result"), 3, 8, &OrraStrandLink::explanation);
    row->finish([this](const auto& draft) { state_.updateQuantToQualLink(draft); },
                [this](const UUID& id) { state_.deleteQuantToQualLink(id); });
    return row;
}

// ---- measures from themes ----

OrraQualToQuantView::OrraQualToQuantView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(
          state, new PipelineHeader(state, QStringLiteral("QUAL \u2192 QUAN"), QStringLiteral("Qual \u2192 Quant"), false),
          StepListTexts{
              .addTitle = QStringLiteral("Propose a measure from themes"),
              .addTag = QStringLiteral("Exploratory pivot"),
              .addPlaceholder = QStringLiteral("Proposed variable name"),
              .addLabel = QStringLiteral("Add measure"),
              .emptyTitle = QStringLiteral("No measures drafted"),
              .emptyMessage = QStringLiteral("Turn emergent themes into operational variables for the quantitative phase."),
          },
          &OrraIntegrationWorkspace::qualToQuantMeasures, parent) {
    refresh();
}

void OrraQualToQuantView::addRecord(const std::string& text) { state_.addQualToQuantMeasure(text); }

StepRowCard* OrraQualToQuantView::makeRecordRow(const OrraThemeToMeasure& record) {
    auto* row = newRow<OrraThemeToMeasure>(state_, record, [](const OrraThemeToMeasure& draft) {
        // A measure added with an empty name still shows a title.
        return std::pair{draft.proposedVariable.empty() ? QStringLiteral("Untitled measure") : qs(draft.proposedVariable),
                         QStringLiteral("Draft")};
    });
    row->bindTheme(QStringLiteral("Source theme"), QStringLiteral("Select theme"), &OrraThemeToMeasure::themeID);
    row->bindText(QStringLiteral("Operational definition"), 2, 5, &OrraThemeToMeasure::operationalDefinition);
    row->bindText(QStringLiteral("Draft items (one per line)"), 3, 8, &OrraThemeToMeasure::items);
    row->finish([this](const auto& draft) { state_.updateQualToQuantMeasure(draft); },
                [this](const UUID& id) { state_.deleteQualToQuantMeasure(id); });
    return row;
}

// ---- strand comparisons ----

OrraMergeCompareView::OrraMergeCompareView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(state, new PipelineHeader(state, kMixed, QStringLiteral("Merge & Compare"), false),
                           StepListTexts{
                               .addTitle = QStringLiteral("Compare strands by theme"),
                               .addTag = QStringLiteral("Convergent pivot"),
                               .addPlaceholder = std::nullopt,
                               .addLabel = QStringLiteral("Add comparison row"),
                               .emptyTitle = QStringLiteral("No comparisons yet"),
                               .emptyMessage = QStringLiteral("Bring quant summaries and qual themes together side by side."),
                           },
                           &OrraIntegrationWorkspace::mergeCompareRows, parent) {
    // The notice goes into a holder with a trailing stretch so the pill keeps its natural width at
    // the left. insertCard puts the holder just after the header, above the add card.
    pivot_ = new StatusPill(QStringLiteral("Design pivot \u2014 strands meet as equals"), SystemColor::green(),
                            "arrow.triangle.merge");
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(pivot_);
    line->addStretch(1);
    insertCard(holder);
    // Called after pivot_ exists, since refreshOwn reads pivot_->parentWidget().
    refresh();
}

void OrraMergeCompareView::refreshOwn() {
    const auto step = state_.activePipelineStep();
    // The holder is hidden rather than the pill, so its whole line takes no room. With no active
    // step the notice stays hidden.
    pivot_->parentWidget()->setVisible(step && step->isPivot);
}

// This screen has no add field, so the base passes an empty string and the record starts blank.
void OrraMergeCompareView::addRecord(const std::string&) { state_.addMergeCompareRow(); }

StepRowCard* OrraMergeCompareView::makeRecordRow(const OrraMergeCompareRow& record) {
    auto* row = newRow<OrraMergeCompareRow>(state_, record, [](const OrraMergeCompareRow& draft) {
        // The tag is the stored comparison value in capitals. Example: "partial" gives "Partial".
        // An empty comparison gives an empty tag.
        return std::pair{QStringLiteral("Strand comparison"), pipeline::capitalisedWords(draft.comparison)};
    });
    row->bindTheme(QStringLiteral("Theme"), QStringLiteral("Select theme"), &OrraMergeCompareRow::themeID);
    row->bindText(QStringLiteral("Quant summary"), 2, 5, &OrraMergeCompareRow::quantSummary);
    row->bindText(QStringLiteral("Qual summary"), 2, 5, &OrraMergeCompareRow::qualSummary);
    // The stored values are the lower-case ones that the heading above capitalises.
    row->bindChoice(QStringLiteral("Comparison"),
                    {{QStringLiteral("Align"), QStringLiteral("align")},
                     {QStringLiteral("Partial"), QStringLiteral("partial")},
                     {QStringLiteral("Tension"), QStringLiteral("tension")}},
                    &OrraMergeCompareRow::comparison);
    row->finish([this](const auto& draft) { state_.updateMergeCompareRow(draft); },
                [this](const UUID& id) { state_.deleteMergeCompareRow(id); });
    return row;
}

// ---- contextual lens ----

OrraContextualLensView::OrraContextualLensView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(state, new PipelineHeader(state, kMixed, QStringLiteral("Contextual Lens"), false),
                           StepListTexts{
                               .addTitle = QStringLiteral("Theme review"),
                               .addTag = QStringLiteral("Context \u00b7 voice \u00b7 consequences"),
                               .addPlaceholder = std::nullopt,
                               .addLabel = QStringLiteral("Add theme review"),
                               .emptyTitle = QStringLiteral("No reviews yet"),
                               .emptyMessage = QStringLiteral(
                                   "Review each theme through setting, participant voice, and practical consequences."),
                           },
                           &OrraIntegrationWorkspace::contextualLensReviews, parent) {
    refresh();
}

// Like the merge screen, this one has no add field; each click adds a blank review.
void OrraContextualLensView::addRecord(const std::string&) { state_.addContextualLensReview(); }

StepRowCard* OrraContextualLensView::makeRecordRow(const OrraContextualLensReview& record) {
    // The heading ignores the draft, so every row of this list shows the same title and tag.
    auto* row = newRow<OrraContextualLensReview>(state_, record, [](const OrraContextualLensReview&) {
        return std::pair{QStringLiteral("Contextual review"), QStringLiteral("Theme lens")};
    });
    row->bindTheme(QStringLiteral("Theme"), QStringLiteral("Select theme"), &OrraContextualLensReview::themeID);
    row->bindText(QStringLiteral("Context (setting, history, constraints)"), 2, 5, &OrraContextualLensReview::context);
    row->bindText(QStringLiteral("Voice (who is speaking, whose perspective)"), 2, 5, &OrraContextualLensReview::voice);
    row->bindText(QStringLiteral("Consequences (what this means in practice)"), 2, 5,
                  &OrraContextualLensReview::consequences);
    row->finish([this](const auto& draft) { state_.updateContextualLensReview(draft); },
                [this](const UUID& id) { state_.deleteContextualLensReview(id); });
    return row;
}

// ---- meta-inferences ----

OrraMetaInferencesView::OrraMetaInferencesView(OrraStudioState& state, QWidget* parent)
    : StepRecordListScreen(state, new PipelineHeader(state, kMixed, QStringLiteral("Meta-inferences"), false),
                           StepListTexts{
                               .addTitle = QStringLiteral("Higher-order inference"),
                               .addTag = QStringLiteral("Combined evidence only"),
                               .addPlaceholder = QStringLiteral("Inference title"),
                               .addLabel = QStringLiteral("Add inference"),
                               .emptyTitle = QStringLiteral("No meta-inferences yet"),
                               .emptyMessage = QStringLiteral("State claims only the combined quant and qual evidence supports."),
                           },
                           &OrraIntegrationWorkspace::metaInferences, parent) {
    refresh();
}

// The typed text becomes the inference's title, which the row heading shows.
void OrraMetaInferencesView::addRecord(const std::string& text) { state_.addMetaInference(text); }

StepRowCard* OrraMetaInferencesView::makeRecordRow(const OrraMetaInference& record) {
    auto* row = newRow<OrraMetaInference>(state_, record, [](const OrraMetaInference& draft) {
        return std::pair{qs(draft.title), QStringLiteral("Meta-inference")};
    });
    row->bindText(QStringLiteral("Integrated claim"), 3, 8, &OrraMetaInference::inference);
    row->bindText(QStringLiteral("Supporting evidence across strands"), 3, 8, &OrraMetaInference::supportingEvidence);
    // Both callables capture this, so the row calls through the screen's state_.
    row->finish([this](const auto& draft) { state_.updateMetaInference(draft); },
                [this](const UUID& id) { state_.deleteMetaInference(id); });
    return row;
}

} // namespace orra
