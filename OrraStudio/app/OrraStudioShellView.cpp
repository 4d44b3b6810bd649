/*
 * Shows one child view at a time, chosen from the workspace state and filling the widget edge to
 * edge. route turns three state values into one of four positions by ordered rules, and makeView
 * builds the screen for a position. The constructor listens to the three signals behind those
 * values and calls reroute once, so a view exists from the start. reroute builds a new view only
 * when the position changes, and defers deleting the old one. An injected factory replaces
 * makeView; an empty one falls back to it.
 */
#include "OrraStudio/app/OrraStudioShellView.hpp"

#include "OrraStudio/app/OrraRootViews.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/StudioColor.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace orra {

// Worked cases: field study active with no project gives fieldStudio; active step Start with a
// project open gives startPageAtStart; another step with no project gives startPageWithoutProject.
OrraStudioShellView::Position OrraStudioShellView::route(bool isFieldStudioActive, OrraPipelineStepID activeStep,
                                                         bool hasOpenProject) {
    if (isFieldStudioActive) return Position::fieldStudio;
    if (activeStep == OrraPipelineStepID::start) return Position::startPageAtStart;
    if (hasOpenProject) return Position::pipelineShell;
    return Position::startPageWithoutProject;
}

QWidget* OrraStudioShellView::makeView(Position position, OrraStudioState& state) {
    switch (position) {
    case Position::fieldStudio: return makeFieldStudioShell(state);
    case Position::pipelineShell: return makePipelineShell(state);
    // Both start-page positions build the same page, but because they are distinct positions,
    // moving between them makes reroute build a fresh page.
    case Position::startPageAtStart:
    case Position::startPageWithoutProject: return makeStartPage(state);
    }
    // Reached only for a value outside the four enumerators.
    return makeStartPage(state);
}

OrraStudioShellView::OrraStudioShellView(OrraStudioState& state, ViewFactory factory, QWidget* parent)
    : QWidget(parent), state_(state), factory_(factory ? std::move(factory) : ViewFactory(&makeView)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The three values the routing reads; a change that keeps the position
    // keeps the view.
    connect(&state_, &OrraStudioState::isFieldStudioActiveChanged, this, &OrraStudioShellView::reroute);
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, &OrraStudioShellView::reroute);
    connect(&state_, &OrraStudioState::projectURLChanged, this, &OrraStudioShellView::reroute);
    // view_ is still null here, so the guard in reroute cannot skip this first build even though
    // position_ already holds its default.
    reroute();
}

void OrraStudioShellView::reroute() {
    const Position next = route(state_.isFieldStudioActive(), state_.activePipelineStepID(), state_.hasOpenProject());
    if (view_ && next == position_) return;
    position_ = next;
    if (view_) {
        // The old view may be the sender of the change (a button of its own):
        // hide it now and delete it once its handler has returned.
        view_->hide();
        layout()->removeWidget(view_);
        view_->deleteLater();
    }
    // setParent makes this widget the owner whatever parent the factory gave, so the view is
    // deleted with the shell.
    view_ = factory_(position_, state_);
    view_->setParent(this);
    layout()->addWidget(view_);
    view_->show();
    emit routed();
}

void OrraStudioShellView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::studioBackground().resolved(*this));
}

} // namespace orra
