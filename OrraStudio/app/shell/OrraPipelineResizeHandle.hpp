#pragma once

// The grab strip of a divider between two columns of the pipeline workspace:
// a transparent strip 8 points wide, laid centred over the divider's hairline. A drag that has moved at least 10
// points sets the column width to the width at the drag's start plus the
// horizontal travel (minus it for a handle on the leading edge of a
// right-hand column), clamped to the column's limits.

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace orra {

class OrraPipelineResizeHandle : public QWidget {
public:
    static constexpr int kStripWidth = 8;
    static constexpr int kMinimumDragDistance = 10;

    // The width a drag gives: start plus (or, trailing, minus) the travel, clamped.
    static int draggedWidth(int start, int translation, int lo, int hi, bool trailing);

    // width reads the column's current width, setWidth writes it.
    OrraPipelineResizeHandle(std::function<int()> width, std::function<void(int)> setWidth, int lo, int hi,
                             bool trailing, QWidget* parent = nullptr);

    // The column width recorded when the current drag began; none between drags.
    std::optional<int> dragStart() const { return dragStart_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<int()> width_;
    std::function<void(int)> setWidth_;
    int lo_;
    int hi_;
    bool trailing_;
    std::optional<QPointF> press_;
    bool dragging_ = false;
    std::optional<int> dragStart_;
};

} // namespace orra
