// The page's own questions (the leave question of a page that guards its
// work, confirm, alert, prompt) against every navigation the shell makes,
// each answered, refused, and left open past the load limit: the page and
// its work are kept or replaced only as the answer says, the view lives, and
// the load limit never replaces the page.

#include "WebShellTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/desktop/OrraNotificationCenter.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <fstream>

namespace web_page_question_tests {

using namespace orra;
using namespace orra::webtest;
using nlohmann::json;

enum class Answer { accept, refuse, none };
constexpr std::array kAnswers{Answer::accept, Answer::refuse, Answer::none};
const char* nameOf(Answer answer) {
    return answer == Answer::accept ? "accept" : answer == Answer::refuse ? "refuse" : "no answer past the limit";
}
const std::array<std::string, 4> kQuestions{"beforeunload", "confirm", "alert", "prompt"};

// Short, so that "past the limit" is reached in a test; long beside a local
// page's load on a busy machine (a load past it fails the row).
constexpr int kLoadLimit = 15000;

// Answers the page's questions as they come up, from the event loop the box
// runs: at once, or once the box has stayed open past the load limit.
class Answerer : public QObject {
public:
    explicit Answerer(Answer answer) : answer_(answer) {
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(20);
    }
    int asked = 0;
    std::vector<QString> titles;
    bool outlivedLimit = false;

private:
    void look() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || (!qobject_cast<QMessageBox*>(box) && !qobject_cast<QInputDialog*>(box))) return;
        if (box != current_) {
            current_ = box;
            ++asked;
            titles.push_back(box->windowTitle());
            open_.start();
        }
        if (answer_ == Answer::none && open_.elapsed() < 2 * kLoadLimit) return;
        if (answer_ == Answer::none) outlivedLimit = true;
        if (answer_ == Answer::refuse) {
            static_cast<QDialog*>(box)->reject();
        } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
            input->setTextValue(QStringLiteral("typed"));
            input->accept();
        } else {
            auto* message = static_cast<QMessageBox*>(box);
            message->button(QMessageBox::Ok)->click();
        }
    }
    Answer answer_;
    QTimer poll_;
    QPointer<QWidget> current_;
    QElapsedTimer open_;
};

class WebPageQuestions : public WebAppTest {
protected:
    void SetUp() override {
        WebAppTest::SetUp();
        asks = folder.filePath(QStringLiteral("asks.txt")).toStdString();
        ::setenv("ORRA_TEST_PAGE_ASKS", asks.c_str(), 1);
        webLoadLimitMilliseconds = kLoadLimit;
    }
    void TearDown() override {
        ::unsetenv("ORRA_TEST_PAGE_ASKS");
        WebAppTest::TearDown();
    }
    // The page of the step asks the question.
    void askOn(const std::string& step, const std::string& question) {
        std::ofstream(asks) << step << ' ' << question << '\n';
    }
    // The failure that replaced the page, if any, for a verdict's message.
    static std::string failure(OrraStudioApp& app) {
        const auto error = app.shellCoordinator()->startupError();
        return error ? "the page was replaced: " + error->toStdString() : std::string();
    }
    // The window shown and its page at the start step; null when it did not come.
    static QPointer<OrraV4WebHostView> pageAtStart(OrraStudioApp& app) {
        app.window().show();
        if (!waitUntil([&] { return pageShows(app); })) return nullptr;
        QPointer<OrraV4WebHostView> page = app.window().webShellView()->webHostView();
        if (!page || waitForValue(*page, stepIs("start")) != 1) return nullptr;
        return page;
    }
    static QString stepIs(const std::string& step) {
        return QString::fromUtf8("document.getElementById('step') && document.getElementById('step').textContent === %1 "
                                 "? 1 : null")
            .arg(QString::fromStdString(json(step).dump()));
    }
    // Lets the event loop run past the load limit: the scenario's own time.
    static void pastTheLimit() {
        QEventLoop loop;
        QTimer::singleShot(2 * kLoadLimit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::string asks;
};

struct Navigation {
    std::string name;
    // Starts the navigation to the stage.
    std::function<void(OrraStudioApp&, const std::string& stage)> go;
};

std::vector<Navigation> navigations() {
    std::vector<Navigation> made;
    made.push_back({"Workflow item", [](OrraStudioApp& app, const std::string& stage) {
                        for (const auto& entry : OrraStudioMenus::stages())
                            if (entry.identifier == stage) {
                                app.window().menus().action(QStringLiteral("Workflow"), QString::fromUtf8(entry.title))->trigger();
                            }
                    }});
    made.push_back({"desktop action", [](OrraStudioApp&, const std::string& stage) {
                        OrraNotificationCenter::defaultCenter().post(
                            QString::fromUtf8(OrraNotificationName::orraNavigate.data()),
                            {{QStringLiteral("stage"), QString::fromStdString(stage)}});
                    }});
    made.push_back({"the page's report builder", [](OrraStudioApp& app, const std::string&) {
                        run(*app.window().webShellView()->webHostView(),
                            QStringLiteral("window.__TAURI__.core.invoke('open_report_builder', {})"));
                    }});
    return made;
}

// One question at one navigation a test, so that the table's rows run side by side.
struct Row {
    std::size_t question;
    std::size_t navigation;
};
void PrintTo(const Row& row, std::ostream* out) { *out << kQuestions[row.question] << " at navigation " << row.navigation; }
std::vector<Row> rows() {
    std::vector<Row> made;
    for (std::size_t question = 0; question < kQuestions.size(); ++question)
        for (std::size_t navigation = 0; navigation < navigations().size(); ++navigation)
            made.push_back({question, navigation});
    return made;
}

class EveryNavigation : public WebPageQuestions, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryNavigation, TheQuestionKeepsThePageAndItsView) {
    const std::string& question = kQuestions[GetParam().question];
    const Navigation navigation = navigations()[GetParam().navigation];
    const auto& stages = OrraStudioMenus::stages();
    // Every stage over the rows of all the questions and navigations.
    std::size_t nextStage = (GetParam().question * navigations().size() + GetParam().navigation) * kAnswers.size();
    for (const Answer answer : kAnswers) {
        // Every stage over the rows; the report builder goes to its own.
        std::string target(stages[nextStage++ % stages.size()].identifier);
        if (navigation.name == "the page's report builder") target = "report";
        if (target == "start") target = std::string(stages[nextStage++ % stages.size()].identifier);
        SCOPED_TRACE(question + " at " + navigation.name + " to " + target + ", " + nameOf(answer));
        const bool leave = question == "beforeunload";
        askOn(leave ? "start" : target, question);
        auto app = launchWeb();
        QPointer<OrraV4WebHostView> page = pageAtStart(*app);
        ASSERT_TRUE(page) << failure(*app);
        run(*page, QStringLiteral("window.work = 'kept'"));
        if (leave) {
            // A page may ask before it is left only once the user has used it.
            // The click is sent again until the page has it (the view's input may not be ready).
            ASSERT_TRUE(waitUntil([&] {
                QWidget* clicked = page->focusProxy() ? page->focusProxy() : page.data();
                QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(20, 20));
                return waitForValue(*page, QStringLiteral("navigator.userActivation.hasBeenActive ? 1 : null"), 500) == 1;
            }));
        }

        Answerer answerer(answer);
        navigation.go(*app, target);
        const bool stays = leave && answer == Answer::refuse;
        if (stays) {
            ASSERT_TRUE(waitUntil([&] { return answerer.asked > 0; }));
            pastTheLimit();
            ASSERT_TRUE(page) << failure(*app);
            ASSERT_EQ(waitForValue(*page, stepIs("start")), 1);
            EXPECT_EQ(waitForValue(*page, QStringLiteral("window.work")), "kept");
        } else {
            // Ends at the page, or at a failure that took the view away.
            ASSERT_TRUE(waitUntil([&] {
                return !page || app->shellCoordinator()->startupError() || waitForValue(*page, stepIs(target), 2000) == 1;
            }));
            ASSERT_TRUE(page) << failure(*app);
            if (!leave) {
                json expected = answer == Answer::refuse ? json(question == "alert" ? json(true) : json(question == "prompt" ? json(nullptr) : json(false)))
                                                         : json(question == "prompt" ? json("typed") : json(true));
                EXPECT_EQ(waitForValue(*page, QStringLiteral("window.asked")), json({{"value", expected}}));
            }
        }
        EXPECT_EQ(answerer.asked, 1);
        if (answer == Answer::none) EXPECT_TRUE(answerer.outlivedLimit);
        for (const QString& title : answerer.titles) {
            EXPECT_EQ(title, QStringLiteral("Orra Studio"));
        }
        // The view that asked is the one showing, and no failure replaced it.
        EXPECT_TRUE(page);
        EXPECT_EQ(app->window().webShellView()->webHostView(), page.data());
        EXPECT_FALSE(app->shellCoordinator()->startupError().has_value()) << failure(*app);
    }
}

INSTANTIATE_TEST_SUITE_P(PageQuestions, EveryNavigation, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name = kQuestions[info.param.question] + "_at_" +
                                                navigations()[info.param.navigation].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The first load asks from its head while it loads: the limit stands still
// while the question is open, whatever the answer. A question a test.
class FirstLoadQuestion : public WebPageQuestions, public ::testing::WithParamInterface<std::string> {};

TEST_P(FirstLoadQuestion, IsNoTimeOut) {
    const std::string& question = GetParam();
    for (const Answer answer : kAnswers) {
        SCOPED_TRACE(question + ", " + nameOf(answer));
        askOn("start", question);
        Answerer answerer(answer);
        auto app = launchWeb();
        QPointer<OrraV4WebHostView> page = pageAtStart(*app);
        ASSERT_TRUE(page) << failure(*app);
        EXPECT_EQ(waitForValue(*page, QStringLiteral("window.headAnswer.ok")), true);
        EXPECT_EQ(answerer.asked, 1);
        EXPECT_FALSE(app->shellCoordinator()->startupError().has_value()) << failure(*app);
        EXPECT_EQ(app->window().webShellView()->webHostView(), page.data());
    }
}

INSTANTIATE_TEST_SUITE_P(PageQuestions, FirstLoadQuestion, ::testing::Values(kQuestions[1], kQuestions[2], kQuestions[3]),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The server dies while the page's question is open: the failure screen
// comes, the question is closed, and the view goes only once it has
// returned (deleting it under its own question would free it twice).
TEST_F(WebPageQuestions, AFailureUnderAnOpenQuestionClosesItBeforeTheViewGoes) {
    askOn("start", "confirm");
    auto app = launchWeb();
    app->window().show();
    bool killed = false;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (killed || !qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
        killed = true;
        ::kill(static_cast<pid_t>(app->shellCoordinator()->phpRuntime()->processId()), SIGKILL);
    });
    killer.start(20);
    ASSERT_TRUE(waitUntil([&] { return app->shellCoordinator()->startupError().has_value(); }));
    EXPECT_TRUE(killed);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return app->window().webShellView()->findChild<OrraV4WebHostView*>() == nullptr; }));
    EXPECT_EQ(app->window().webShellView()->webHostView(), nullptr);
}

} // namespace web_page_question_tests
