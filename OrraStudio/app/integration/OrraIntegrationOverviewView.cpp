/*
 * Builds the integration landing page and keeps it current. The constructor lays out a scrolled
 * column with the header, a three-column grid card for strand readiness, a workflow card of
 * navigation buttons and a study design card, then connects five state signals to refresh().
 * refresh() reads the state each time it runs, deletes and remakes the three metric tiles in the
 * grid, and shows or hides the design card by the manifest's design. The buttons only call
 * setSelection on the state with their screen, so nothing here writes the workspace or the
 * project.
 */
#include "OrraStudio/app/integration/OrraIntegrationOverviewView.hpp"

#include <QPointer>

#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QGridLayout>
#include <QHBoxLayout>

namespace orra {


namespace {


// Maps each of the three designs to its sentence for the design card. A value outside the three
// cases falls through to an empty string, which leaves the card's text blank.
QString designSentence(OrraStudyDesign design) {
    switch (design) {
    case OrraStudyDesign::convergent:
        return QStringLiteral("Convergent parallel: compare quant and qual findings for convergence and disconfirmation.");
    case OrraStudyDesign::explanatory:
        return QStringLiteral("Explanatory sequential: use qual to explain or elaborate quant results.");
    case OrraStudyDesign::exploratory:
        return QStringLiteral("Exploratory sequential: use quant to inform qual sampling or focus.");
    }
    return {};
}

} // namespace

// A flat row that acts as one button. Its layout holds the symbol, the title, a stretch, the
// detail and a chevron. Every child is made transparent to the mouse, so a press anywhere on the
// row reaches the button and fires clicked.
IntegrationNavButton::IntegrationNavButton(const QString& title, const std::string& symbol, const QString& detail,
                                           QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    auto* icon = new SymbolView(symbol, 18, 14, QFont::DemiBold, Color::orraStudioIndigo(), this);
    auto* name = new KitLabel(title, kitFont(14, QFont::DemiBold), TextStyle::primary, this);
    name->setWordWrap(false);
    auto* note = new KitLabel(detail, kitFont(12), TextStyle::secondary, this);
    note->setWordWrap(false);
    auto* chevron = new SymbolView("chevron.right", 14, 11, QFont::DemiBold, SystemColor::gray(), this);
    row->addWidget(icon);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(note);
    row->addWidget(chevron);
    for (QWidget* part : {static_cast<QWidget*>(icon), static_cast<QWidget*>(name), static_cast<QWidget*>(note),
                          static_cast<QWidget*>(chevron)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The size comes from the row layout, because QAbstractButton has no content of its own to
// measure.
QSize IntegrationNavButton::sizeHint() const { return layout()->sizeHint(); }

// Paints nothing itself: the children draw the row, and no pressed, hover or focus background is
// drawn.
void IntegrationNavButton::paintEvent(QPaintEvent*) {}

OrraIntegrationOverviewView::OrraIntegrationOverviewView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    const setup::ScrolledPage page = setup::makeScrolledPage(this, 0, 20);
    // The cards are parented to the column's widget, so they live inside the scrolled page.
    QWidget* pageColumn = page.column->parentWidget();
    page.column->addWidget(new WorkspaceHeader(
        QStringLiteral("Mixed methods"), QStringLiteral("Integration"),
        QStringLiteral("Bring quant and qual strands together with joint displays, convergence notes, and rigor checks."),
        pageColumn));

    {
        auto* content = new QWidget;
        grid_ = new QGridLayout(content);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(12);
        // Three columns with equal stretch, one per tile. The small minimum width lets them share
        // the card evenly instead of sizing by their text.
        for (int c = 0; c < 3; ++c) {
            grid_->setColumnStretch(c, 1);
            grid_->setColumnMinimumWidth(c, 10);
        }
        page.column->addWidget(new StudioCard(QStringLiteral("Strand readiness"), QStringLiteral("Live"), content, pageColumn));
    }
    {
        QVBoxLayout* column = nullptr;
        QWidget* content = qual::makeCardContent(column, 10);
        struct Target {
            const char* title;
            const char* symbol;
            const char* detail;
            OrraStudioScreen screen;
        };
        // Each target names the screen its button selects. The order here is the order of the rows
        // in the card and of buttons_.
        const Target targets[] = {
            {"Joint Displays", "tablecells.badge.ellipsis", "Quant + qual by group", OrraStudioScreen::integrationJoint},
            {"Convergence", "arrow.triangle.branch", "Meta-inferences across strands",
             OrraStudioScreen::integrationConvergence},
            {"Rigor", "checkmark.shield", "Trustworthiness checklist + narrative", OrraStudioScreen::integrationRigor},
        };
        for (const Target& target : targets) {
            auto* button = new IntegrationNavButton(QString::fromUtf8(target.title), target.symbol,
                                                    QString::fromUtf8(target.detail), content);
            column->addWidget(button);
            buttons_.push_back(button);
            // The screen is copied into the lambda, so each button keeps its own target after the
            // loop ends.
            connect(button, &QAbstractButton::clicked, this,
                    [this, screen = target.screen] { state_.setSelection(screen); });
        }
        page.column->addWidget(
            new StudioCard(QStringLiteral("Integration workflow"), QStringLiteral("Phase 4"), content, pageColumn));
    }
    {
        QVBoxLayout* column = nullptr;
        QWidget* content = qual::makeCardContent(column, 0);
        designText_ = new KitLabel(QString(), kitFont(13), TextStyle::secondary, content);
        column->addWidget(designText_);
        // The tag starts as a blank placeholder. refresh() puts the design's label there when the
        // manifest has one.
        designCard_ = new StudioCard(QStringLiteral("Study design"), QStringLiteral(" "), content, pageColumn);
        page.column->addWidget(designCard_);
    }
    page.column->addStretch(1);

    // Any of these five changes can alter a tile figure or the design, so each one leads to a full
    // refresh.
    for (auto signal : {&OrraStudioState::datasetChanged, &OrraStudioState::qualWorkspaceStorageChanged,
                        &OrraStudioState::integrationWorkspaceStorageChanged, &OrraStudioState::manifestChanged,
                        &OrraStudioState::quantSettingsStorageChanged})
        connect(&state_, signal, this, [this] { refresh(); });
    // Runs once at construction, so the tiles and the design card are filled before any signal
    // arrives.
    refresh();
}

void OrraIntegrationOverviewView::refresh() {
    // The coded answers are counted once the state keeps the answers (a large
    // table's are read on a worker); until then the Qual tile says so.
    const bool answersKept = state_.qualAnswersOrStart([view = QPointer(this)] {
        if (view) view->refresh();
    });
    const auto readiness = state_.integrationReadiness();
    const auto numeric = static_cast<std::int64_t>(state_.descriptiveNumericVariables().size());
    const auto themes = static_cast<std::int64_t>(state_.qualWorkspaceStorage().themes.size());
    // Coded stays 0 while the answers are still being read. In that case the Qual tile shows the
    // reading note instead of the number, so the 0 is never displayed.
    const std::int64_t coded = answersKept ? state_.qualCodingProgress().coded : 0;
    // Ready strands take the indigo accent; strands still in setup take orange.
    auto accent = [](bool ready) -> const StudioColor& { return ready ? Color::orraStudioIndigo() : SystemColor::orange(); };

    // Tiles are fixed at creation: made again with the figures.
    for (MetricTile* tile : tiles_) {
        // Each old tile leaves the grid before it is deleted. tiles_ is then reassigned, so it
        // holds no deleted pointer past this step.
        grid_->removeWidget(tile);
        delete tile;
    }
    // The new tiles are parented to the grid card's content widget, the same widget the grid lays
    // out.
    QWidget* content = grid_->parentWidget();
    tiles_ = {
        new MetricTile(QStringLiteral("Quant"), readiness.quantReady ? QStringLiteral("Ready") : QStringLiteral("Setup"),
                       countText(numeric, "quant field", "quant fields"), "chart.bar", accent(readiness.quantReady), content),
        new MetricTile(QStringLiteral("Qual"),
                       readiness.qualReady ? QStringLiteral("Ready") : QStringLiteral("Setup"),
                       countText(themes, "theme", "themes") + QStringLiteral(" \u00b7 ") +
                           (answersKept ? integerText(coded) + QStringLiteral(" coded") : QStringLiteral("reading the answers\u2026")),
                       "text.quote", accent(readiness.qualReady), content),
        new MetricTile(QStringLiteral("Rigor"),
                       integerText(readiness.rigorComplete) + QStringLiteral("/") + integerText(readiness.rigorTotal),
                       QStringLiteral("Checklist complete"), "checkmark.shield", Color::orraStudioIndigo(), content),
    };
    // The tiles go in row 0, columns 0 to 2, in the order Quant, Qual, Rigor. The loop relies on
    // tiles_ holding exactly the three tiles built above.
    for (int i = 0; i < 3; ++i) grid_->addWidget(tiles_[static_cast<std::size_t>(i)], 0, i);

    const auto& manifest = state_.manifest();
    // With no manifest, or a manifest without a design, the card is hidden and its earlier chip
    // and text are left as they were.
    const bool hasDesign = manifest && manifest->design;
    designCard_->setVisible(hasDesign);
    if (hasDesign) {
        designCard_->tagChip()->setText(qs(label(*manifest->design)));
        designText_->setText(designSentence(*manifest->design));
    }
}

} // namespace orra
