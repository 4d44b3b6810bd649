#pragma once

// The two navigation views of the pipeline workspace, both drawn from the
// step list of the project's study design: the bar of step chips across the
// top (steps behind the active one checked off, the active one named) and the
// sidebar with the design switcher and the flat "WORKFLOW" list of every step
// but Start. Neither keeps state: both follow OrraStudioState in place, and
// rebuild their chips or rows only when the design's step list changes.

#include "project-model/pipeline/OrraPipeline.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QVBoxLayout;
class QHBoxLayout;

namespace orra {

class FocusGroup;
class KitLabel;
class OrraStudioState;

// One chip of the step bar: a 24-point badge (number, or a checkmark for a
// done step) and, while active, the step's label on an indigo capsule.
class OrraPipelineStepChip : public QAbstractButton {
public:
    OrraPipelineStepChip(const OrraPipelineStep& step, QWidget* parent = nullptr);
    const OrraPipelineStep& step() const { return step_; }
    bool isActiveStep() const { return active_; }
    bool isDone() const { return done_; }
    void setMarks(bool active, bool done);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Checked means active, set from the state only: a click never toggles it.
    void nextCheckState() override {}

private:
    OrraPipelineStep step_;
    bool active_ = false;
    bool done_ = false;
};

class OrraPipelineStepperBar : public QWidget {
public:
    explicit OrraPipelineStepperBar(OrraStudioState& state, QWidget* parent = nullptr);
    const std::vector<OrraPipelineStepChip*>& chips() const { return chips_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(const std::vector<OrraPipelineStep>& steps);
    OrraStudioState& state_;
    QHBoxLayout* row_ = nullptr;
    std::vector<OrraPipelineStepID> ids_;
    std::vector<OrraPipelineStepChip*> chips_;
    FocusGroup* focus_ = nullptr;
};

// A row of the sidebar's step list: number badge, label over strand tag.
class OrraPipelineSidebarRow : public QAbstractButton {
public:
    OrraPipelineSidebarRow(const OrraPipelineStep& step, QWidget* parent = nullptr);
    const OrraPipelineStep& step() const { return step_; }
    bool isActiveStep() const { return active_; }
    void setActive(bool active);
    // The strand tag text and its colour as drawn.
    QString tagText() const;
    QColor tagColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    OrraPipelineStep step_;
    bool active_ = false;
};

// A segment of the design switcher.
class OrraDesignSegment : public QAbstractButton {
public:
    OrraDesignSegment(OrraStudyDesign design, QWidget* parent = nullptr);
    OrraStudyDesign design() const { return design_; }
    bool isSelectedDesign() const { return selected_; }
    void setSelectedDesign(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    OrraStudyDesign design_;
    bool selected_ = false;
};

class OrraPipelineSidebar : public QWidget {
public:
    explicit OrraPipelineSidebar(OrraStudioState& state, QWidget* parent = nullptr);
    const std::vector<OrraPipelineSidebarRow*>& rows() const { return rows_; }
    const std::vector<OrraDesignSegment*>& segments() const { return segments_; }
    KitLabel* descriptionLabel() const { return description_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(const std::vector<OrraPipelineStep>& steps);
    OrraStudioState& state_;
    KitLabel* description_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::vector<OrraPipelineStepID> ids_;
    std::vector<OrraDesignSegment*> segments_;
    std::vector<OrraPipelineSidebarRow*> rows_;
    FocusGroup* segmentFocus_ = nullptr;
    FocusGroup* rowFocus_ = nullptr;
};

} // namespace orra
