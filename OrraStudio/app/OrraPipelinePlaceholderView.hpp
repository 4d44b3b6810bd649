#pragma once

// What the pipeline workspace shows for a step that has no screen of its own:
// the step's strand tag, label and lede, a pill for a design pivot, and a
// line that places the step in the chosen design. Empty when the active step
// is not in the design's list. Follows the state in place.

#include <QWidget>

class QScrollArea;

namespace orra {

class KitLabel;
class OrraStudioState;
class StatusPill;

class OrraPipelinePlaceholderView : public QWidget {
public:
    explicit OrraPipelinePlaceholderView(OrraStudioState& state, QWidget* parent = nullptr);

    KitLabel* tagLabel() const { return tag_; }
    KitLabel* titleLabel() const { return title_; }
    KitLabel* ledeLabel() const { return lede_; }
    StatusPill* pivotPill() const { return pivot_; }
    KitLabel* roadmapLabel() const { return roadmap_; }

    void refresh();

private:
    OrraStudioState& state_;
    QWidget* stack_ = nullptr;
    KitLabel* tag_ = nullptr;
    KitLabel* title_ = nullptr;
    KitLabel* lede_ = nullptr;
    StatusPill* pivot_ = nullptr;
    KitLabel* roadmap_ = nullptr;
};

} // namespace orra
