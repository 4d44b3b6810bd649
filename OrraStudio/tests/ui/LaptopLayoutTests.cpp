// The qualitative and step screens in the real window on a 1366 × 768 laptop
// show what they hold: the quote bank's list takes the whole card, so every
// row the card has room for shows; after adding an entry the keyboard stays in
// the add card's name field, so the next letters typed never land in (or
// replace) an existing entry's text; and a step screen's text field keeps a
// visible label once it holds text, without the field moving as the first
// letter goes in. Screenshots beside the binary.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualQuotesView.hpp"
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "testing/Waiting.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <fstream>
#include <functional>
#include <vector>

namespace laptop_layout_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

class LaptopLayoutTest : public PipelineWindowTest {
protected:
    static constexpr QSize laptop{1366, 768};
    LaptopLayoutTest() { windowSize = laptop; }

    void SetUp() override {
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary)
            << "id,score,comment\n1,4,Loved the mentoring and the pace suited me\n2,2,Timing was hard\n"
               "3,5,Peers helped a lot\n";
        state.openProject(makePackage("Study"));
        state.importData(csv);
        state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
        state.applyStudyDesign(OrraStudyDesign::convergent);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
        show(OrraStudioScreen::overview);
    }
    void show(OrraStudioScreen screen) {
        state.setSelection(screen);
        settle();
    }
    QRect inWindow(const QWidget* widget) const { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); }
    // The first visible text field (single or several lines) with this placeholder.
    QWidget* field(const QString& placeholder) {
        for (auto* line : window.findChildren<QLineEdit*>()) {
            if (line->placeholderText() == placeholder && line->isVisibleTo(&window)) return line;
        }
        for (auto* area : window.findChildren<GrowingTextField*>()) {
            if (area->placeholderText() == placeholder && area->isVisibleTo(&window)) return area;
        }
        return nullptr;
    }
    void typeInto(QWidget* target, const QString& text) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(12, 12));
        QTest::keyClicks(QApplication::focusWidget(), text);
        settle();
    }
};

TEST_F(LaptopLayoutTest, TheQuoteBankShowsEveryRowItsCardHasRoomFor) {
    state.addCode("Staff", "");
    state.addCode("Pacing", "");
    // The ids first: no loop over the workspace's codes calls into the state.
    std::vector<vantrel::UUID> codes;
    for (const auto& code : state.qualWorkspaceStorage().codes) codes.push_back(code.id);
    for (std::int64_t row = 0; row < 3; ++row) {
        const OrraQualResponseRef response{row, "comment"};
        for (const auto& code : codes) state.toggleCode(code, response);
        ASSERT_TRUE(state.saveQuote(response, ""));
    }
    show(OrraStudioScreen::qualCoding);
    click(QStringLiteral("Open Quote Bank"));
    auto* quotes = screen<OrraQualQuotesView>();
    ASSERT_NE(quotes, nullptr);
    QuoteListArea* list = quotes->list();
    ASSERT_NE(list, nullptr);
    uitest::grabAndSave(window, QStringLiteral("laptop-quote-bank"));

    // Three rows take about 300 pixels and the card offers more: all show, nothing scrolls.
    const QRect viewport = list->viewport()->rect();
    const std::vector<QuoteRow*> rows = quotes->visibleRows();
    ASSERT_EQ(rows.size(), 3u);
    for (QuoteRow* row : rows) EXPECT_TRUE(viewport.contains(row->geometry()));
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    // The list reaches down to the card's bottom padding.
    EXPECT_LE(inWindow(quotes->quotesCard()).bottom() - inWindow(list).bottom(), 20);
}

TEST_F(LaptopLayoutTest, AfterAddingTheKeyboardStaysInTheAddCard) {
    struct Case {
        const char* name;
        OrraStudioScreen screen;
        std::function<void(OrraStudioState&)> existing;
        QString placeholder;
        QString button;
        int section = -1; // the trustworthiness section to open first
    };
    const Case cases[] = {
        {"codebook", OrraStudioScreen::qualCodebook, [](OrraStudioState& s) { s.addCode("Staff", ""); },
         QStringLiteral("Code name"), QStringLiteral("Add to codebook")},
        {"themes", OrraStudioScreen::qualThemes, [](OrraStudioState& s) { s.addTheme("Support", ""); },
         QStringLiteral("Theme name"), QStringLiteral("Add theme")},
        {"member checks", OrraStudioScreen::qualTrustworthiness,
         [](OrraStudioState& s) { s.addMemberCheck("Peers matter"); }, QStringLiteral("Finding or theme checked"),
         QStringLiteral("Add to log"), 1},
        {"convergence", OrraStudioScreen::integrationConvergence,
         [](OrraStudioState& s) { s.addConvergenceNote("Workload"); }, QStringLiteral("Note title"),
         QStringLiteral("Add note")},
        {"meta-inferences", OrraStudioScreen::metaInferences,
         [](OrraStudioState& s) { s.addMetaInference("Support buffers stress"); }, QStringLiteral("Inference title"),
         QStringLiteral("Add inference")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.existing(state);
        show(c.screen);
        if (c.section >= 0) {
            auto* trust = screen<OrraQualTrustworthinessView>();
            ASSERT_NE(trust, nullptr);
            click(trust->sectionPicker()->segment(c.section), QStringLiteral("section"));
        }
        QWidget* name = field(c.placeholder);
        ASSERT_NE(name, nullptr);
        typeInto(name, QStringLiteral("First"));
        click(c.button);

        // The next letters go into the emptied name field, ready for the next entry.
        ASSERT_EQ(QApplication::focusWidget(), name);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Second"));
        EXPECT_EQ(static_cast<QLineEdit*>(name)->text(), QStringLiteral("Second"));
        for (auto* other : window.findChildren<QLineEdit*>()) {
            if (other == name) continue;
            EXPECT_NE(other->text(), QStringLiteral("Second")) << other->placeholderText().toStdString();
        }
    }
}

TEST_F(LaptopLayoutTest, StepFieldsKeepAVisibleLabelOnceFilled) {
    struct Case {
        OrraStudioScreen screen;
        std::function<void(OrraStudioState&)> record;
        QStringList labels;
    };
    const auto none = [](OrraStudioState&) {};
    const Case cases[] = {
        {OrraStudioScreen::integrationConvergence, [](OrraStudioState& s) { s.addConvergenceNote("Workload"); },
         {QStringLiteral("Quant evidence"), QStringLiteral("Qual evidence"),
          QStringLiteral("Meta-inference (your integrated claim)")}},
        {OrraStudioScreen::identifyResults, [](OrraStudioState& s) { s.addQuantResultToExplain("Gap", "score"); },
         {QStringLiteral("What the numbers showed")}},
        {OrraStudioScreen::quantToQualMap, [](OrraStudioState& s) { s.addQuantToQualLink("Gap"); },
         {QStringLiteral("How qual explains this quant result")}},
        {OrraStudioScreen::qualToQuant, [](OrraStudioState& s) { s.addQualToQuantMeasure("support_index"); },
         {QStringLiteral("Operational definition"), QStringLiteral("Draft items (one per line)")}},
        {OrraStudioScreen::mergeCompare, [](OrraStudioState& s) { s.addMergeCompareRow(); },
         {QStringLiteral("Quant summary"), QStringLiteral("Qual summary")}},
        {OrraStudioScreen::contextualLens, [](OrraStudioState& s) { s.addContextualLensReview(); },
         {QStringLiteral("Voice (who is speaking, whose perspective)")}},
        {OrraStudioScreen::metaInferences, [](OrraStudioState& s) { s.addMetaInference("Claim"); },
         {QStringLiteral("Integrated claim"), QStringLiteral("Supporting evidence across strands")}},
        {OrraStudioScreen::qualSampling, none, {QStringLiteral("Who to sample and why")}},
        {OrraStudioScreen::evidenceStrength, none, {QStringLiteral("Limitations to acknowledge")}},
        {OrraStudioScreen::integrationRigor, none,
         {QStringLiteral("Notes (optional)"), QStringLiteral("Integration narrative")}},
    };
    for (const Case& c : cases) {
        c.record(state);
        show(c.screen);
        ASSERT_EQ(window.size(), laptop);
        for (const QString& label : c.labels) {
            SCOPED_TRACE(label.toStdString());
            QWidget* target = field(label);
            ASSERT_NE(target, nullptr);
            const QRect before = inWindow(target);
            typeInto(target, QStringLiteral("Stress falls"));
            EXPECT_EQ(inWindow(target).topLeft(), before.topLeft()) << "the first letter moved the field";

            // A label with the field's name sits right above it, at its leading edge.
            const QRect at = inWindow(target);
            const QLabel* shown = nullptr;
            for (auto* candidate : window.findChildren<QLabel*>()) {
                if (candidate->text() != label || !candidate->isVisibleTo(&window)) continue;
                const QRect rect = inWindow(candidate);
                if (rect.bottom() < at.top() && at.top() - rect.bottom() <= 10 && std::abs(rect.left() - at.left()) <= 4)
                    shown = candidate;
            }
            EXPECT_NE(shown, nullptr);
        }
        uitest::grabAndSave(window, QStringLiteral("laptop-filled-") + QString::fromUtf8(rawValue(c.screen)));
    }
}

} // namespace
} // namespace laptop_layout_tests
