#pragma once

// A layout that lines its items up left to right at their ideal sizes and
// wraps to a new row when the next item, placed after the items and gaps
// before it on the row, would pass the available width. The first item of a
// row never wraps, so an item wider than the width sits alone on its row and
// overflows on the right. The same gap separates items on a row and rows.
// With no width to go by (sizeHint), the layout measures itself 400 wide.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace orra {

class FlowLayout : public QLayout {
public:
    static constexpr int kDefaultWidth = 400;

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    int flowSpacing() const { return spacing_; }

    // The rule itself, on ideal sizes. measure: the layout's size for a
    // proposed width (absent: kDefaultWidth); its width is always that width.
    static QSize measure(const std::vector<QSize>& sizes, std::optional<int> width, int spacing);
    // place: each item's rectangle inside the bounds, in order.
    static std::vector<QRect> place(const std::vector<QSize>& sizes, const QRect& bounds, int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // Moves the item of a widget already in the layout to a position.
    void moveWidget(QWidget* widget, int index);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSize> idealSizes() const;
    QList<QLayoutItem*> items_;
    int spacing_;
};

} // namespace orra
