#pragma once

// The root of the native workspace: shows the field-study shell, the start
// page or the pipeline shell, decided by the workspace state alone. Each of
// the four positions holds its own view: leaving a position deletes its view,
// and coming back creates it afresh, so transient view state starts over.

#include "project-model/pipeline/OrraPipeline.hpp"

#include <QWidget>

#include <functional>

namespace orra {

class OrraStudioState;

class OrraStudioShellView : public QWidget {
    Q_OBJECT
public:
    // The first rule that holds wins: field study active; active step Start;
    // a project open (the pipeline shell); otherwise the start page again, as
    // a separate position.
    enum class Position { fieldStudio, startPageAtStart, pipelineShell, startPageWithoutProject };
    static Position route(bool isFieldStudioActive, OrraPipelineStepID activeStep, bool hasOpenProject);

    // Makes the view of a position; the default makes the application's screens.
    using ViewFactory = std::function<QWidget*(Position, OrraStudioState&)>;
    static QWidget* makeView(Position position, OrraStudioState& state);

    explicit OrraStudioShellView(OrraStudioState& state, ViewFactory factory = {}, QWidget* parent = nullptr);

    Position position() const { return position_; }
    QWidget* currentView() const { return view_; }

signals:
    // A new view took its position.
    void routed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reroute();
    OrraStudioState& state_;
    ViewFactory factory_;
    Position position_ = Position::startPageAtStart;
    QWidget* view_ = nullptr;
};

} // namespace orra
