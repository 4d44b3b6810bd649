/*
 * Shows a generic page for a pipeline step that has no screen of its own: a scroll area holds a
 * left-aligned column of tag, title, lede, pivot pill and roadmap line, all created empty. refresh
 * fills them from the state's active step and selected design. It runs once at construction and
 * again on every change of the active step or the manifest, so the page follows the state in
 * place.
 */
#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orra {

namespace {
} // namespace

OrraPipelinePlaceholderView::OrraPipelinePlaceholderView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(scroll);
    outer->addWidget(scroll);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    stack_ = page;
    tag_ = new KitLabel(QString(), kitFont(11, QFont::Bold), Color::orraStudioIndigo(), page);
    title_ = new KitLabel(QString(), kitFont(28, QFont::Bold), TextStyle::primary, page);
    markPageTitle(*title_);
    lede_ = new KitLabel(QString(), kitFont(15), TextStyle::secondary, page);
    lede_->setWordWrap(true);
    // Wrapped lede lines stop at 560 pixels however wide the page is.
    lede_->setMaximumWidth(560);
    pivot_ = new StatusPill(QStringLiteral("Design pivot — handoff between strands"), SystemColor::green(),
                            "arrow.triangle.merge", page);
    roadmap_ = new KitLabel(QString(), kitFont(13), TextStyle::secondary, page);
    roadmap_->setWordWrap(true);
    for (QWidget* item : {static_cast<QWidget*>(tag_), static_cast<QWidget*>(title_), static_cast<QWidget*>(lede_),
                          static_cast<QWidget*>(pivot_), static_cast<QWidget*>(roadmap_)}) {
        column->addWidget(item, 0, Qt::AlignLeft);
    }
    column->addStretch();
    scroll->setWidget(page);
    page->setAutoFillBackground(false); // setWidget turned it on
    setup::nameScrolledPage(*scroll);

    // Both signals rebuild the page; the connections use this view as context, so they end when it
    // is destroyed.
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refresh(); });
    refresh();
}

void OrraPipelinePlaceholderView::refresh() {
    const auto step = state_.activePipelineStep();
    for (QWidget* item : {static_cast<QWidget*>(tag_), static_cast<QWidget*>(title_), static_cast<QWidget*>(lede_),
                          static_cast<QWidget*>(roadmap_)}) {
        // Without an active step every label is hidden, leaving an empty page.
        item->setVisible(step.has_value());
    }
    // The pill shows only for a step marked as a design pivot.
    pivot_->setVisible(step && step->isPivot);
    if (!step) return;
    tag_->setText(qs(tag(step->strand)));
    title_->setText(qs(step->label));
    // The scrolled page's naming is renewed from the title after each new title text.
    setup::renameScrolledPage(*title_);
    lede_->setText(qs(step->lede));
    // The design's short label is read again on each refresh, so a manifest change that switches
    // the design updates this sentence.
    roadmap_->setText(QStringLiteral("This workstation is on the v6 roadmap. The step is in the correct place for your ") +
                      qs(shortLabel(state_.selectedStudyDesign())) + QStringLiteral(" design."));
}

} // namespace orra
