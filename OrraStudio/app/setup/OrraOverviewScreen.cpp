#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orra {


namespace {

const QString kOverviewLede = QStringLiteral(
    "Everything from your setup in one place \u2014 the data you brought in and the questions you answered.");

// A label beside the top of a value, a hairline under the row.
QWidget* overviewRow(const QString& label, QWidget* value, QWidget* parent) {
    auto* row = new setup::HairlineRow(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 13, 16, 13);
    layout->setSpacing(16);
    auto* name = new KitLabel(label, kitFont(13, QFont::DemiBold), TextStyle::secondary, row);
    name->setFixedWidth(110);
    layout->addWidget(name, 0, Qt::AlignTop);
    value->setParent(row);
    layout->addWidget(value, 1, Qt::AlignTop);
    return row;
}

// Upper-cased section title over a white outlined card; returns the card's column.
QVBoxLayout* overviewSection(const QString& title, QVBoxLayout* page, QWidget* parent, QWidget** sectionOut) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new KitLabel(title.toUpper(), kitFont(11, QFont::Bold), TextStyle::secondary, section);
    column->addWidget(heading);
    auto* card = new setup::OutlinedCard(12, section);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    column->addWidget(card);
    page->addWidget(section);
    if (sectionOut) *sectionOut = section;
    return cardColumn;
}

KitLabel* wrapped(KitLabel* label) {
    label->setWordWrap(true);
    return label;
}

} // namespace

struct OrraOverviewScreen::Parts {
    setup::ScrolledPage page;
    KitLabel* lede = nullptr;
    KitLabel* designText = nullptr;
    setup::Capsule* designChip = nullptr;
    KitLabel* title = nullptr;
    KitLabel* description = nullptr;
    QWidget* dataRows = nullptr;
    QWidget* noDataset = nullptr;
    KitLabel* datasetText = nullptr;
    KitLabel* textResponses = nullptr;
    KitLabel* counts[4] = {};
    KitLabel* readiness = nullptr;
    StudioButton* runDescriptives = nullptr;
    StudioButton* groupComparison = nullptr;
    StudioButton* nextStep = nullptr;
    StudioCard* importIssue = nullptr;
    KitLabel* importIssueText = nullptr;
};

OrraOverviewScreen::OrraOverviewScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 900, 24);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    // Heading.
    auto* header = new QWidget(pageColumn);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(new KitLabel(QStringLiteral("SETUP \u00B7 WHAT YOU BROUGHT IN"), kitFont(11, QFont::Bold),
                                         Color::orraStudioIndigo(), header));
    auto* title = new KitLabel(QStringLiteral("Overview"), kitFont(28, QFont::Bold), TextStyle::primary, header);
    markPageTitle(*title);
    headerColumn->addWidget(title);
    p.lede = wrapped(new KitLabel(kOverviewLede, kitFont(15), TextStyle::secondary, header));
    p.lede->setObjectName(QStringLiteral("overviewLede"));
    p.lede->setMaximumWidth(620);
    headerColumn->addWidget(p.lede, 0, Qt::AlignLeft);
    column->addWidget(header);

    // Setup card.
    auto* setupCard = overviewSection(QStringLiteral("Setup \u00B7 what you brought in"), column, pageColumn, nullptr);
    QWidget* setupHost = setupCard->parentWidget();
    {
        auto* design = new QWidget;
        auto* row = new QHBoxLayout(design);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        p.designText = new KitLabel(QString(), kitFont(14, QFont::DemiBold), TextStyle::primary, design);
        p.designText->setObjectName(QStringLiteral("overviewDesign"));
        p.designChip = new setup::Capsule(QString(), kitFont(9, QFont::Black), Color::orraStudioIndigo(), 0.12,
                                          QMargins(7, 2, 7, 2), design);
        p.designChip->setObjectName(QStringLiteral("overviewDesignChip"));
        auto* edit = new QToolButton(design);
        edit->setText(QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("overviewDesignMenu"));
        edit->setPopupMode(QToolButton::InstantPopup);
        edit->setAutoRaise(true);
        edit->setCursor(Qt::PointingHandCursor);
        auto* menu = new QMenu(edit);
        for (OrraStudyDesign choice : vantrel::allCases<OrraStudyDesign>()) {
            menu->addAction(qs(label(choice)), this, [this, choice] { state_.applyStudyDesign(choice); });
        }
        edit->setMenu(menu);
        row->addWidget(p.designText, 0, Qt::AlignVCenter);
        row->addWidget(p.designChip, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(edit, 0, Qt::AlignVCenter);
        setupCard->addWidget(overviewRow(QStringLiteral("Design"), design, setupHost));

        p.title = wrapped(new KitLabel(QString(), kitFont(14, QFont::DemiBold), TextStyle::primary));
        p.title->setObjectName(QStringLiteral("overviewTitle"));
        setupCard->addWidget(overviewRow(QStringLiteral("Title"), p.title, setupHost));
        p.description = wrapped(new KitLabel(QString(), kitFont(14), TextStyle::secondary));
        p.description->setObjectName(QStringLiteral("overviewDescription"));
        setupCard->addWidget(overviewRow(QStringLiteral("Description"), p.description, setupHost));
    }

    // Data card.
    auto* dataCard = overviewSection(QStringLiteral("Your data"), column, pageColumn, nullptr);
    QWidget* dataHost = dataCard->parentWidget();
    {
        p.dataRows = new QWidget(dataHost);
        auto* rows = new QVBoxLayout(p.dataRows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        p.datasetText = new KitLabel(QString(), kitFont(14, QFont::DemiBold), TextStyle::primary);
        p.datasetText->setObjectName(QStringLiteral("overviewDataset"));
        rows->addWidget(overviewRow(QStringLiteral("Dataset"), p.datasetText, p.dataRows));
        p.textResponses = new KitLabel(QString(), kitFont(14, QFont::DemiBold), TextStyle::primary);
        p.textResponses->setObjectName(QStringLiteral("overviewTextResponses"));
        rows->addWidget(overviewRow(QStringLiteral("Text responses"), p.textResponses, p.dataRows));

        auto* readiness = new QWidget;
        auto* readinessColumn = new QVBoxLayout(readiness);
        readinessColumn->setContentsMargins(0, 0, 0, 0);
        readinessColumn->setSpacing(10);
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(16);
        const QString tileNames[4] = {QStringLiteral("Descriptives"), QStringLiteral("Outcomes"),
                                      QStringLiteral("Groups"), QStringLiteral("Reliability")};
        for (int i = 0; i < 4; ++i) {
            auto* tile = new QWidget(readiness);
            auto* tileColumn = new QVBoxLayout(tile);
            tileColumn->setContentsMargins(0, 0, 0, 0);
            tileColumn->setSpacing(2);
            p.counts[i] = new KitLabel(QString(), kitFont(16, QFont::Bold), TextStyle::primary, tile);
            p.counts[i]->setObjectName(QStringLiteral("overviewCount") + tileNames[i]);
            tileColumn->addWidget(p.counts[i]);
            tileColumn->addWidget(new KitLabel(tileNames[i], kitFont(11), TextStyle::secondary, tile));
            tiles->addWidget(tile);
        }
        tiles->addStretch(1);
        readinessColumn->addLayout(tiles);
        p.readiness = wrapped(new KitLabel(QString(), kitFont(13), TextStyle::secondary, readiness));
        p.readiness->setObjectName(QStringLiteral("overviewReadiness"));
        readinessColumn->addWidget(p.readiness);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        p.runDescriptives = new StudioButton(QStringLiteral("Run descriptives"), ButtonStyle::borderedProminent, "sum",
                                             Color::orraStudioIndigo(), readiness);
        p.groupComparison =
            new StudioButton(QStringLiteral("Group comparison"), ButtonStyle::bordered, "person.3", std::nullopt, readiness);
        connect(p.runDescriptives, &QAbstractButton::clicked, this,
                [this] { state_.goToPipelineStep(OrraPipelineStepID::quantDescriptives); });
        connect(p.groupComparison, &QAbstractButton::clicked, this,
                [this] { state_.goToPipelineStep(OrraPipelineStepID::quantInferential); });
        buttons->addWidget(p.runDescriptives);
        buttons->addWidget(p.groupComparison);
        buttons->addStretch(1);
        readinessColumn->addLayout(buttons);
        rows->addWidget(overviewRow(QStringLiteral("Quant analysis"), readiness, p.dataRows));

        auto* snapshot = new QWidget;
        auto* snapshotRow = new QHBoxLayout(snapshot);
        snapshotRow->setContentsMargins(0, 0, 0, 0);
        snapshotRow->addWidget(wrapped(new KitLabel(QStringLiteral("Sample size, variable types, completion, and missingness."),
                                                    kitFont(13), TextStyle::secondary, snapshot)),
                               1, Qt::AlignVCenter);
        auto* openQuality = new StudioButton(QStringLiteral("Open data quality \u2192"), ButtonStyle::bordered, {},
                                             std::nullopt, snapshot);
        openQuality->setFont(kitFont(11));
        connect(openQuality, &QAbstractButton::clicked, this,
                [this] { state_.goToPipelineStep(OrraPipelineStepID::dataQuality); });
        snapshotRow->addWidget(openQuality, 0, Qt::AlignVCenter);
        rows->addWidget(overviewRow(QStringLiteral("Full snapshot"), snapshot, p.dataRows));

        auto* actions = new QWidget(p.dataRows);
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(16, 4, 16, 12);
        actionRow->setSpacing(10);
        auto* replace = new StudioButton(QStringLiteral("Replace data\u2026"), ButtonStyle::bordered,
                                         "arrow.triangle.2.circlepath", std::nullopt, actions);
        auto* preview =
            new StudioButton(QStringLiteral("Preview data"), ButtonStyle::bordered, "tablecells", std::nullopt, actions);
        p.nextStep = new StudioButton(QString(), ButtonStyle::borderedProminent, "arrow.right", Color::orraStudioIndigo(),
                                      actions);
        p.nextStep->setObjectName(QStringLiteral("overviewNextStep"));
        connect(replace, &QAbstractButton::clicked, this, [this] { state_.importData(); });
        connect(preview, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::dataPreview); });
        connect(p.nextStep, &QAbstractButton::clicked, this, [this] {
            const auto steps = OrraPipelineBuilder::steps(state_.selectedStudyDesign());
            const auto next = static_cast<std::size_t>(state_.activePipelineIndex()) + 1;
            if (next < steps.size()) state_.goToPipelineStep(steps[next].id);
        });
        actionRow->addWidget(replace);
        actionRow->addWidget(preview);
        actionRow->addWidget(p.nextStep);
        actionRow->addStretch(1);
        rows->addWidget(actions);
        dataCard->addWidget(p.dataRows);

        // Without a dataset: a message and the import button on their own outlined surface.
        p.noDataset = new setup::OutlinedCard(12, dataHost);
        auto* block = new QVBoxLayout(p.noDataset);
        block->setContentsMargins(16, 16, 16, 16);
        block->setSpacing(12);
        block->addWidget(wrapped(new KitLabel(
            QStringLiteral("No dataset linked to this project \u2014 import data from Start or File."), kitFont(14),
            TextStyle::secondary, p.noDataset)));
        auto* importButton = new StudioButton(QStringLiteral("Import data\u2026"), ButtonStyle::borderedProminent,
                                              "square.and.arrow.down", Color::orraStudioIndigo(), p.noDataset);
        connect(importButton, &QAbstractButton::clicked, this, [this] { state_.importData(); });
        block->addWidget(importButton, 0, Qt::AlignLeft);
        dataCard->addWidget(p.noDataset);
    }

    // Import failure.
    p.importIssueText = wrapped(new KitLabel(QString(), kitFont(13), TextStyle::secondary));
    p.importIssueText->setObjectName(QStringLiteral("overviewImportIssue"));
    p.importIssue = new StudioCard(QStringLiteral("Import issue"), QStringLiteral("Action needed"), p.importIssueText,
                                   pageColumn);
    column->addWidget(p.importIssue);
    column->addStretch(1);

    for (auto signal : {&OrraStudioState::manifestChanged, &OrraStudioState::datasetChanged,
                        &OrraStudioState::importErrorChanged, &OrraStudioState::activePipelineStepIDChanged}) {
        connect(&state_, signal, this, &OrraOverviewScreen::refresh);
    }
    // A failed import's card is the last of the page: bring it into view once laid out.
    connect(&state_, &OrraStudioState::importErrorChanged, this, [this] {
        if (!state_.importError()) return;
        QTimer::singleShot(0, this, [this] {
            parts_->page.page->layout()->activate();
            parts_->page.scroll->ensureWidgetVisible(parts_->importIssue, 0, 24);
        });
    });
    refresh();
}

OrraOverviewScreen::~OrraOverviewScreen() { delete parts_; }

QWidget* OrraOverviewScreen::page() const { return parts_->page.page; }

void OrraOverviewScreen::refresh() {
    auto& p = *parts_;
    const auto step = state_.activePipelineStep();
    p.lede->setText(step ? qs(step->lede) : kOverviewLede);

    const OrraStudyDesign design = state_.selectedStudyDesign();
    p.designText->setText(qs(shortLabel(design)));
    p.designChip->setText(qs(leadTag(design)));
    const auto& manifest = state_.manifest();
    p.title->setText(manifest ? qs(manifest->title) : QStringLiteral("Untitled Study"));
    const bool hasSummary = manifest && manifest->summary && !manifest->summary->empty();
    p.description->setText(hasSummary ? qs(*manifest->summary) : QStringLiteral("No description yet."));
    p.description->setTextStyle(hasSummary ? TextStyle::primary : TextStyle::secondary);

    const auto& dataset = state_.dataset();
    const bool hasData = !dataset.headers.empty();
    p.dataRows->setVisible(hasData);
    p.noDataset->setVisible(!hasData);
    if (hasData) {
        p.datasetText->setText(countText(static_cast<std::int64_t>(dataset.rowCount()), "row", "rows") +
                               QStringLiteral(" \u00B7 ") +
                               countText(static_cast<std::int64_t>(dataset.columnCount()), "column", "columns"));
        p.textResponses->setText(countText(state_.qualVariableCount(), "open-ended variable", "open-ended variables"));
        const auto descriptives = state_.descriptiveNumericVariables().size();
        const auto outcomes = state_.outcomeVariables().size();
        const auto groups = state_.groupingVariables().size();
        const auto reliability = state_.reliabilityCandidates().size();
        const std::size_t values[4] = {descriptives, outcomes, groups, reliability};
        for (int i = 0; i < 4; ++i) p.counts[i]->setText(integerText(static_cast<std::int64_t>(values[i])));
        // Group comparison goes to the design's inferential step; a design
        // without one (exploratory) offers no button and says so.
        const bool comparisonListed = state_.designLists(OrraPipelineStepID::quantInferential);
        QString readiness =
            descriptives == 0
                ? QStringLiteral("No quant variables are ready yet. Open Variable Roles and apply inferred roles, or "
                                 "re-import your data.")
            : comparisonListed
                ? QStringLiteral("Quant roles were inferred on import. Continue through Data Map, then run descriptives "
                                 "and inferential steps.")
                : QStringLiteral("Quant roles were inferred on import. Continue through Data Map, then run descriptives.");
        if (!comparisonListed)
            readiness += QStringLiteral(" Group comparison is not a step of the ") + qs(shortLabel(design)) +
                         QStringLiteral(" design.");
        p.readiness->setText(readiness);
        p.runDescriptives->setEnabled(descriptives > 0);
        p.groupComparison->setVisible(comparisonListed);
        p.groupComparison->setEnabled(outcomes > 0 && groups > 0);

        const auto steps = OrraPipelineBuilder::steps(design);
        const auto next = static_cast<std::size_t>(state_.activePipelineIndex()) + 1;
        p.nextStep->setVisible(next < steps.size());
        if (next < steps.size()) {
            setLiteralButtonText(*p.nextStep, QStringLiteral("Continue to ") + qs(steps[next].label) + QStringLiteral(" \u2192"));
            p.nextStep->updateGeometry();
        }
    }

    const auto& error = state_.importError();
    p.importIssue->setVisible(error.has_value());
    p.importIssueText->setText(error ? qs(*error) : QString());
}

} // namespace orra
