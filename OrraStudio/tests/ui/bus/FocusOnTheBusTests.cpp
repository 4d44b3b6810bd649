// What a screen reader says at every focus stop, read as Orca reads it:
// through the AT-SPI bus, from the object the bus reports as newly focused.
// The keyboard walks every screen the program lists (the start page in each
// of its modes, every screen of the pipeline shell, every step page of every
// design, the field studio's screens, the agreement and the previews of
// field artifacts), and every object the bus reports as focused on the way,
// as the source of a focus event or by its state, has a role and a name that
// is not blank; a scrolling page's name tells it from the pages of other
// screens. Each screen's stops as the reader heard them go to
// screen-reader-census/<test>.txt beside the test binary.

#include "OrraStudio/tests/ui/PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/ArtifactPreviewWindow.hpp"
#include "OrraStudio/app/OrraStudioWindow.hpp"
#include "OrraStudio/app/common/TabOrder.hpp"
#include "OrraStudio/app/start/StartPageModel.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "testing/TestData.hpp"

#include "testing/ui/BusFocusReader.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace focus_on_the_bus_tests {
namespace {

using namespace orra;
using namespace orra::apptest;
using Node = uitest::BusFocusReader::Node;

// Walks a window with Tab and checks what the bus reported at each stop;
// every stop goes into the census.
class BusWalk {
public:
    explicit BusWalk(uitest::BusFocusReader& reader) : reader_(reader) {}

    // `screen` tells which screen the walk is on: pages of one screen may
    // share a name, pages of two may not, unless the name is a pipeline
    // step's label (a header that follows the active step shows it).
    void operator()(QWidget& window, const QString& where, const std::string& screen) {
        // The walk goes round from the control with the keyboard; on a screen
        // just shown, from the window's first Tab stop. (Clearing the focus
        // would not do: on X11 the window's activation may give it back.)
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != &window)
            if (QWidget* first = firstTabStop(&window)) first->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        reader_.heard();
        census_ << "== " << where << "\n";
        int stops = 0;
        QString trap;
        uitest::tabWalk(window, [&](QWidget* stop) {
            ++stops;
            const std::vector<Node> nodes = reader_.heard();
            const std::string place = where.toStdString() + ", Tab stop " + std::to_string(stops) + " (" + uitest::typeName(*stop) +
                                      " \"" + stop->objectName().toStdString() + "\")";
            if (nodes.empty()) ADD_FAILURE() << place << ": the bus reported no focused object";
            const bool page = qobject_cast<QScrollArea*>(stop) != nullptr;
            // One line a stop: what the focus events said, then what else says it is focused.
            QString events, states;
            for (const Node& node : nodes) {
                const QString said = QStringLiteral("[%1] '%2'").arg(node.role, node.name);
                QString& into = node.via == Node::Via::event ? events : states;
                if (!events.contains(said) && !into.contains(said))
                    into += (into.isEmpty() ? QString() : QStringLiteral(", ")) + said;
            }
            census_ << "  " << events << (states.isEmpty() ? QString() : QStringLiteral("; focused too: ") + states) << "\n";
            for (const Node& node : nodes) {
                if (page && !stepLabels_.count(node.name.toStdString())) pageNames_[node.name.toStdString()].insert(screen);
                if (node.role.isEmpty() || node.role == QStringLiteral("unknown") || node.role == QStringLiteral("invalid"))
                    ADD_FAILURE() << place << ": reported with no role, named '" << node.name.toStdString() << "'";
                if (node.name.trimmed().isEmpty())
                    ADD_FAILURE() << place << ": reported as [" << node.role.toStdString() << "] with no name";
            }
        }, &trap, 400, [&](QWidget* focused) { reader_.pressKey(*focused, Qt::Key_Tab); });
        EXPECT_GT(stops, 0) << where.toStdString() << " has no Tab stop";
        EXPECT_TRUE(trap.isEmpty()) << where.toStdString() << ": Tab stays in " << trap.toStdString();
        ASSERT_TRUE(reader_.problem().isEmpty()) << reader_.problem().toStdString();
    }

    // A page's name says what it holds: no name serves the pages of two screens.
    void checkPageNames() const {
        for (const auto& [name, screens] : pageNames_) {
            if (screens.size() < 2) continue;
            std::string list;
            for (const std::string& screen : screens) list += (list.empty() ? "" : ", ") + screen;
            ADD_FAILURE() << "the pages of " << list << " are all named '" << name << "'";
        }
    }

    // The census, written beside the test binary.
    void save(const QString& test) const {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screen-reader-census");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + QString(test).replace(QLatin1Char('/'), QLatin1Char('.')) +
                   QStringLiteral(".txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text_.toUtf8());
    }

private:
    uitest::BusFocusReader& reader_;
    QString text_;
    QTextStream census_{&text_};
    std::map<std::string, std::set<std::string>> pageNames_;
    const std::set<std::string> stepLabels_ = [] {
        std::set<std::string> labels;
        for (OrraStudyDesign design : vantrel::allCases<OrraStudyDesign>())
            for (const OrraPipelineStep& step : OrraPipelineBuilder::steps(design)) labels.insert(step.label);
        return labels;
    }();
};

// The application with a study in every area, so that the pages have rows,
// cards and text to scroll, at the window's smallest size.
class FocusOnTheBusTest : public PipelineWindowTest {
protected:
    void SetUp() override {
        windowSize = {1180, 760};
        state.openProject(makePackage("Wellbeing Study"));
        state.importData(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
        state.applyStudyDesign(OrraStudyDesign::convergent);
        state.setStrand(OrraVariableStrand::qualText, variableID(state, "comments"));
        for (const char* code : {"Time", "Group", "Teacher", "Sleep", "Stress", "Cost"})
            state.addCode(code, "Where a participant speaks of it.");
        for (const char* theme : {"Feeling heard", "Making time", "Rest"})
            state.addTheme(theme, "What the answers share.");
        const auto answers = state.qualResponses("comments");
        for (std::size_t i = 0; i < 3 && i < answers.size(); ++i) {
            state.toggleCode(state.qualWorkspaceStorage().codes.front().id, answers[i]);
            state.saveQuote(answers[i], "");
        }
        state.addMemberCheck("Participants felt heard");
        state.buildJointDisplay("Scores by condition", "condition", "total_score", {});
        state.addConvergenceNote("Scores and comments agree");
        state.addQuantResultToExplain("Higher scores with mindfulness", "total_score");
        state.addQuantToQualLink("Higher scores with mindfulness");
        state.addQualToQuantMeasure("Feeling heard scale");
        state.addMergeCompareRow();
        state.addContextualLensReview();
        state.addMetaInference("Mindfulness helps those who feel heard");
        state.goToPipelineStep(OrraPipelineStepID::dataMap);
        ASSERT_TRUE(uitest::showActive(window, windowSize));
        settle();
        ASSERT_TRUE(reader.problem().isEmpty()) << reader.problem().toStdString();
        // The reader hears the application once the registry has told it of
        // the reader's listeners.
        auto* chip = window.findChild<OrraPipelineStepChip*>();
        auto* row = window.findChild<OrraPipelineSidebarRow*>();
        ASSERT_TRUE(chip && row);
        bool onChip = false;
        reader.waitUntilHeard([&] {
            onChip = !onChip;
            (onChip ? static_cast<QWidget*>(chip) : row)->setFocus(Qt::TabFocusReason);
        });
        ASSERT_TRUE(reader.problem().isEmpty()) << reader.problem().toStdString();
    }
    // The kind of screen the shell shows now.
    std::string shown() {
        auto* shell = window.findChild<OrraStudioPipelineShellView*>();
        QWidget* content = shell ? shell->contentView() : nullptr;
        return content ? uitest::typeName(*content) : "no screen";
    }

    void TearDown() override {
        walk.checkPageNames();
        walk.save(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    uitest::BusFocusReader reader;
    BusWalk walk{reader};
};

TEST_F(FocusOnTheBusTest, TheStartPageInEveryMode) {
    int modes = 0;
    forEachStartMode([&](const QString& where) {
        ++modes;
        walk(window, where, "start page");
    });
    EXPECT_GT(modes, 3);
}

TEST_F(FocusOnTheBusTest, EveryScreenOfTheShell) {
    forEachShellScreen([&](const QString& where) { walk(window, where, shown()); });
}

// Every step page of each design, one design to a test.
class StepPagesOnTheBusTest : public FocusOnTheBusTest, public ::testing::WithParamInterface<OrraStudyDesign> {};

TEST_P(StepPagesOnTheBusTest, EveryStepPageOfTheDesign) {
    const OrraStudyDesign design = GetParam();
    state.applyStudyDesign(design);
    for (const OrraPipelineStep& step : OrraPipelineBuilder::steps(design)) {
        if (step.id == OrraPipelineStepID::start) continue; // the start page, in its own test
        state.goToPipelineStep(step.id);
        settle();
        walk(window, qs(rawValue(design)) + QStringLiteral(", ") + qs(step.label), shown());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDesign, StepPagesOnTheBusTest, ::testing::ValuesIn(vantrel::allCases<OrraStudyDesign>()),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

TEST_F(FocusOnTheBusTest, EveryScreenOfTheFieldStudio) {
    forEachFieldScreen([&](const QString& where) { walk(window, where, where.toStdString()); });
}

// The agreement at the first start.
class AgreementOnTheBusTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app = launch();
};

TEST_F(AgreementOnTheBusTest, TheAgreement) {
    OrraStudioWindow& window = app->window();
    ASSERT_TRUE(uitest::showActive(window, {1320, 860}));
    uitest::BusFocusReader reader;
    ASSERT_TRUE(reader.problem().isEmpty()) << reader.problem().toStdString();
    QAbstractButton* quit = uitest::findByText<QAbstractButton>(&window, QStringLiteral("Quit"));
    QAbstractButton* agree = uitest::findByText<QAbstractButton>(&window, QStringLiteral("I Agree"));
    ASSERT_TRUE(quit && agree);
    bool onQuit = false;
    reader.waitUntilHeard([&] {
        onQuit = !onQuit;
        (onQuit ? quit : agree)->setFocus(Qt::TabFocusReason);
    });
    BusWalk walk(reader);
    walk(window, QStringLiteral("agreement"), "agreement");
    walk.checkPageNames();
    walk.save(QStringLiteral("TheAgreement"));
}

// The previews of field artifacts: the view of an image, a PDF and a text
// file takes the keyboard, and the bus names it, and all it reports focused
// with it, by the file it shows.
TEST(PreviewOnTheBusTest, EachViewIsNamedByItsFile) {
    QTemporaryDir folder;
    const auto text = std::filesystem::path(folder.path().toStdString()) / "crew notes.txt";
    std::ofstream(text) << "Crew interview, night shift.\n";
    const auto documents = orra::testing::sourceRoot() / "pellix" / "tests" / "data" / "documents";
    ArtifactPreviewWindow previews;
    std::optional<uitest::BusFocusReader> reader;
    for (const auto& file : {documents / "notes.png", documents / "report.pdf", text}) {
        SCOPED_TRACE(file.filename().string());
        previews.preview(file);
        QWidget* window = previews.window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(uitest::showActive(*window, window->size()));
        QWidget* view = firstTabStop(window);
        ASSERT_NE(view, nullptr) << "the preview takes no keyboard";
        const auto focusView = [&] {
            view->clearFocus();
            view->setFocus(Qt::TabFocusReason);
        };
        if (!reader) {
            reader.emplace();
            ASSERT_TRUE(reader->problem().isEmpty()) << reader->problem().toStdString();
            reader->waitUntilHeard(focusView);
        }
        reader->heard();
        focusView();
        const std::vector<Node> nodes = reader->heard();
        ASSERT_TRUE(reader->problem().isEmpty()) << reader->problem().toStdString();
        EXPECT_FALSE(nodes.empty()) << "the bus reported no focused object";
        for (const Node& node : nodes)
            EXPECT_EQ(node.name, QString::fromStdString(file.filename().string())) << "[" << node.role.toStdString() << "]";
    }
}

} // namespace
} // namespace focus_on_the_bus_tests
