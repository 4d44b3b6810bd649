// The chip layout's wrapping: a chip moves to the next row when its right edge,
// after the chips and gaps before it on the row, would pass the width; the
// first chip of a row never moves; rows are as tall as their tallest chip; the
// layout is as wide as the width it is given (400 when it is given none).
// Expected places worked out by hand from that rule, one line per case.

#include "OrraStudio/app/qual/FlowLayout.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>

#include <optional>
#include <vector>

namespace orra {
namespace flow_layout_tests {

namespace {

struct FlowCase {
    const char* name;
    std::vector<QSize> sizes;
    std::optional<int> width;
    int spacing;
    std::vector<QPoint> places;
    int height;
};

const std::vector<FlowCase>& flowCases() {
    static const std::vector<FlowCase> cases = {
        // 0, 108, 216: the third ends at 316, exactly the width, and stays.
        {"exact fit stays", {{100, 20}, {100, 20}, {100, 20}}, 316, 8, {{0, 0}, {108, 0}, {216, 0}}, 20},
        // One point less and the third wraps: row 2 starts at 20 + 8.
        {"one over wraps", {{100, 20}, {100, 20}, {100, 20}}, 315, 8, {{0, 0}, {108, 0}, {0, 28}}, 48},
        // The gap counts: 58 + 60 = 118 fits in 150; the next row starts below the taller chip (30 + 8).
        {"tallest chip sets the row", {{50, 10}, {60, 30}, {200, 20}}, 150, 8, {{0, 0}, {58, 0}, {0, 38}}, 58},
        // A chip wider than the width stays first on its row and overflows; the next one wraps.
        {"over-wide first chip", {{500, 20}, {30, 20}}, 100, 8, {{0, 0}, {0, 28}}, 48},
        // An over-wide chip in the middle wraps, sits alone, and pushes the next one down.
        {"over-wide middle chip", {{30, 20}, {500, 24}, {30, 20}}, 100, 8, {{0, 0}, {0, 28}, {0, 60}}, 80},
        // No width: 400. 0, 108, 216; 324 + 100 > 400 wraps.
        {"no width measures 400", {{100, 20}, {100, 20}, {100, 20}, {100, 20}, {100, 20}}, std::nullopt, 8,
         {{0, 0}, {108, 0}, {216, 0}, {0, 28}, {108, 28}}, 48},
        // No gap: two halves fill the row exactly.
        {"spacing zero", {{50, 16}, {50, 16}, {1, 16}}, 100, 0, {{0, 0}, {50, 0}, {0, 16}}, 32},
        {"no chips", {}, 200, 8, {}, 0},
    };
    return cases;
}

TEST(FlowLayoutTest, MeasuresAndPlacesByTheWrappingRule) {
    for (const auto& c : flowCases()) {
        SCOPED_TRACE(c.name);
        const QSize size = FlowLayout::measure(c.sizes, c.width, c.spacing);
        EXPECT_EQ(size.width(), c.width.value_or(400));
        EXPECT_EQ(size.height(), c.height);
        const auto rects = FlowLayout::place(c.sizes, QRect(0, 0, c.width.value_or(400), size.height()), c.spacing);
        ASSERT_EQ(rects.size(), c.places.size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].topLeft(), c.places[i]) << "chip " << i;
            EXPECT_EQ(rects[i].size(), c.sizes[i]) << "chip " << i;
        }
    }
}

TEST(FlowLayoutTest, PlacesFromTheBoundsOrigin) {
    // Bounds at (10, 5), 216 wide: the right edge is 226; 118 + 100 = 218 fits, 226 + 100 does not.
    const auto rects = FlowLayout::place({{100, 20}, {100, 20}, {100, 20}}, QRect(10, 5, 216, 100), 8);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].topLeft(), QPoint(10, 5));
    EXPECT_EQ(rects[1].topLeft(), QPoint(118, 5));
    EXPECT_EQ(rects[2].topLeft(), QPoint(10, 33));
}

// A widget of a fixed ideal size, as a chip is.
class Block : public QWidget {
public:
    explicit Block(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

TEST(FlowLayoutTest, LaysOutWidgetsAndReportsHeightForWidth) {
    QWidget holder;
    auto* flow = new FlowLayout(8, &holder);
    std::vector<Block*> blocks;
    for (const QSize& size : {QSize(100, 20), QSize(100, 20), QSize(100, 20)}) {
        blocks.push_back(new Block(size, &holder));
        flow->addWidget(blocks.back());
    }
    EXPECT_TRUE(holder.hasHeightForWidth());
    EXPECT_EQ(flow->sizeHint(), QSize(400, 20));
    EXPECT_EQ(holder.heightForWidth(316), 20);
    EXPECT_EQ(holder.heightForWidth(315), 48);
    // The layout's minimum stays small, so a narrow card does not widen for a long chip.
    EXPECT_LE(flow->minimumSize().width(), 1);

    uitest::settle(holder, {315, 48});
    EXPECT_EQ(blocks[0]->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(blocks[1]->geometry(), QRect(108, 0, 100, 20));
    EXPECT_EQ(blocks[2]->geometry(), QRect(0, 28, 100, 20));

    // A hidden chip takes no place; moving one changes the order.
    blocks[1]->hide();
    flow->moveWidget(blocks[2], 0);
    flow->activate();
    uitest::settle(holder, {315, 48});
    EXPECT_EQ(blocks[2]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(blocks[0]->geometry().topLeft(), QPoint(108, 0));
}

} // namespace
}  // namespace flow_layout_tests
} // namespace orra
