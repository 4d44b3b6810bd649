#include "VantrelUI/kit/GrowingTextField.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace orra {
namespace growing_text_field_tests {

namespace {

// Where each wrapped line of the field's only block starts.
std::vector<int> lineStarts(const GrowingTextField& field) {
    std::vector<int> starts;
    const QTextLayout* layout = field.document()->firstBlock().layout();
    for (int i = 0; i < layout->lineCount(); ++i) starts.push_back(layout->lineAt(i).textStart());
    return starts;
}

TEST(GrowingTextField, ProseWrapsAtWordsAndAnOverlongWordAnywhere) {
    const QString prose = QStringLiteral("Teachers at both rural sites described workload as the main constraint "
                                         "on how often they could meet, and the head teachers agreed.");
    const QString huge(100'000, QLatin1Char('w'));
    struct Case {
        QString text;
        QTextOption::WrapMode mode;
    };
    for (const Case& c : {Case{prose, QTextOption::WrapAtWordBoundaryOrAnywhere},
                          Case{prose + QLatin1Char(' ') + huge, QTextOption::WrapAnywhere},
                          Case{QString(500, QLatin1Char('w')), QTextOption::WrapAtWordBoundaryOrAnywhere}}) {
        SCOPED_TRACE(c.text.size());
        GrowingTextField field(QString(), 2, 5);
        field.setTextQuietly(c.text);
        uitest::settle(field, QSize(260, 40));
        EXPECT_EQ(field.wordWrapMode(), c.mode);
        if (c.text.size() > 1000) EXPECT_EQ(field.visibleLines(), 5);
        if (c.text == prose) {
            ASSERT_GT(lineStarts(field).size(), 2u);
            for (int start : lineStarts(field)) EXPECT_TRUE(start == 0 || prose.at(start - 1).isSpace()) << start;
        }
    }
}

TEST(GrowingTextField, RemovingTheOverlongWordBringsBackWordWrap) {
    GrowingTextField field(QString(), 1, 3);
    field.setPlainText(QString(2'000, QLatin1Char('x')));
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAnywhere);
    field.setPlainText(QStringLiteral("a short note"));
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The scroll indicator is the slim one however the text came to outgrow the
// field, and the text is laid out beside it at that width.
TEST(GrowingTextField, TextOutgrowingTheFieldShowsTheSlimIndicator) {
    QString lines;
    for (int i = 0; i < 30; ++i) lines += QStringLiteral("line\n");
    for (const bool beforeShown : {true, false}) {
        SCOPED_TRACE(beforeShown);
        GrowingTextField field(QString(), 2, 5);
        if (beforeShown) field.setTextQuietly(lines);
        uitest::settle(field, QSize(260, 40));
        if (!beforeShown) {
            field.setPlainText(lines);
            QCoreApplication::processEvents();
        }
        QScrollBar* bar = field.verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->width(), 10);
        EXPECT_EQ(field.viewport()->width(), field.contentsRect().width() - 10);
    }
}

} // namespace
} // namespace growing_text_field_tests
} // namespace orra
