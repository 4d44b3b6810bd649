// The start page driven as a user would: sidebar modes and recent rows, the
// new-project actions and templates, the open panel's search and grouping, the
// import cards, the error banner, dropping a file, the dataset bar and the
// recent detail; then numbers under a German locale, markup drawn literally,
// and screenshots of every panel in both appearances.

#include "OrraStudio/app/start/OrraStartPage.hpp"
#include "OrraStudio/app/start/StartPageComponents.hpp"
#include "OrraStudio/app/start/StartPageModel.hpp"
#include "OrraStudio/tests/ForeignFileNames.hpp"
#include "OrraStudio/tests/StateTestSupport.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/StudioColor.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

namespace orra {
namespace start_page_tests {

namespace {

using namespace std::chrono_literals;
using testing::fixedNow;
using testing::ScriptedFileDialogs;

// The first visible widget of type T under root whose text is exactly text.
template <typename T>
T* visible(QWidget* root, const QString& text) {
    // Returns the first match in findChildren order, or nullptr when none is shown; the tests read
    // nullptr as "not on screen". isVisibleTo(root) judges visibility relative to root, so this
    // works even for a widget that is not itself a shown window.
    for (T* widget : root->findChildren<T*>()) {
        if (widget->text() == text && widget->isVisibleTo(root)) return widget;
    }
    return nullptr;
}

// Every visible label and button text under root.
QStringList visibleTexts(QWidget* root) {
    // Labels are collected before buttons, and each text is taken raw, markup included, so the
    // checks below see exactly what each widget holds.
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) texts << label->text();
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root)) texts << button->text();
    return texts;
}

// A null widget counts as not highlighted, so a failed findChild reads as "not highlighted" rather
// than crashing the test.
bool highlighted(QWidget* widget) { return widget != nullptr && widget->property("highlighted").toBool(); }

// Fixture that builds a fresh state and start page on demand. It pins the time zone and the ICU
// locale so that day grouping and relative ages such as "2 hr. ago" come out the same on every
// machine.
class StartPageTest : public testing::StateTest {
protected:
    void SetUp() override {
        // The base setup runs first, so root, settings and dialogs exist before any test helper
        // uses them.
        StateTest::SetUp();
        // Dates are grouped by the local calendar: pin it, and the formatter's language.
        const char* tz = std::getenv("TZ");
        // The previous TZ is kept, or its absence, so TearDown can put the environment back
        // exactly as it was.
        savedTZ_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library reread TZ; without it, local-time conversions could keep the
        // old zone.
        tzset();
        // Sets the default locale ICU uses for its formatting; ICU reports any failure into
        // icuStatus_.
        uloc_setDefault("en_US", &icuStatus_);
    }
    void TearDown() override {
        // The page is built on *state, so it is destroyed before the state it refers to.
        page.reset();
        state.reset();
        if (savedTZ_) setenv("TZ", savedTZ_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
        StateTest::TearDown();
    }

    // A package whose folder was last changed `age` before the fixed now.
    std::filesystem::path savedProject(const std::string& name, std::chrono::system_clock::duration age,
                                       const std::string& title = "Study") {
        // The manifest title defaults to "Study". The file name, not this title, is what the name
        // search matches.
        const auto url = makePackage(name, title);
        // A negative age gives a date after the fixed now. For example, -72h is three days ahead,
        // which tests a clock running ahead of the page's clock.
        const auto when = fixedNow() - age;
        // Converting from system_clock to file_clock is needed because last_write_time takes a
        // file_clock time point.
        std::filesystem::last_write_time(
            url, std::chrono::file_clock::from_sys(when));
        return url;
    }

    void rememberRecents(const std::vector<std::filesystem::path>& urls) {
        // Recents are stored as a JSON array of path strings. The state reads this list when it is
        // made, so this must run before show().
        nlohmann::json list = nlohmann::json::array();
        for (const auto& url : urls) list.push_back(url.string());
        // ASSERT inside a void helper ends only this helper on failure; the test then reports the
        // failed write.
        ASSERT_TRUE(settings->writeText(OrraStudioState::kRecentProjectsKey, list.dump()));
    }

    // Each call replaces the state and the page, so a second call starts from the settings as they
    // stand now.
    void show() {
        state = makeState();
        page = std::make_unique<OrraStartPage>(*state);
        // The clock is set before appear() so the very first render already measures ages against
        // the fixed now.
        page->setClock(fixedNow);
        page->appear();
        // Lays the page out at a fixed size, so hit points and screenshot pixels are the same on
        // every run.
        uitest::settle(*page, {1320, 860});
    }

    void settle() { uitest::settle(*page, {1320, 860}); }

    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        // The click lands at the button's centre, then the page settles so any re-render it
        // triggers is in place before the next check.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }
    void chooseMode(OrraStartMode mode) {
        // Sidebar buttons are found by the object name "startMode_" followed by the mode's raw
        // value, not by their visible text.
        click(page->findChild<QAbstractButton*>(QStringLiteral("startMode_") +
                                                QString::fromUtf8(rawValue(mode).data(), int(rawValue(mode).size()))));
    }
    QAbstractButton* button(const QString& text) { return visible<QAbstractButton>(page.get(), text); }
    QLabel* label(const QString& text) { return visible<QLabel>(page.get(), text); }
    std::vector<QAbstractButton*> recentRows() {
        std::vector<QAbstractButton*> rows;
        // Rows are found by object name, and hidden ones are skipped, so the result holds only the
        // rows a user can see.
        for (auto* row : page->findChildren<QAbstractButton*>(QStringLiteral("startRecentRow")))
            if (row->isVisibleTo(page.get())) rows.push_back(row);
        return rows;
    }
    std::vector<QAbstractButton*> thumbs() {
        std::vector<QAbstractButton*> result;
        // Open-panel thumbnails are found the same way, by object name and visibility.
        for (auto* thumb : page->findChildren<QAbstractButton*>(QStringLiteral("vorraThumb")))
            if (thumb->isVisibleTo(page.get())) result.push_back(thumb);
        return result;
    }

    // A CSV file in the test folder.
    std::filesystem::path csv(const std::string& name, const std::string& content) {
        // Writes the file under the test's root folder and returns its path.
        return write(root / name, content);
    }

    // Both stay null until show() runs; tests that rebuild by hand reset the page before the
    // state.
    std::unique_ptr<OrraStudioState> state;
    std::unique_ptr<OrraStartPage> page;

private:
    // Empty when TZ was unset before the test, so TearDown unsets it again instead of setting it.
    std::optional<std::string> savedTZ_;
    // Receives ICU's status from uloc_setDefault; it must start at U_ZERO_ERROR for ICU to run the
    // call.
    UErrorCode icuStatus_ = U_ZERO_ERROR;
};

// ---- what the page derives from the recent list ----

TEST_F(StartPageTest, OpenProjectGroupsFilterByNameAndSplitByLocalDay) {
    // Each project's age is measured from the fixed now. Under the pinned UTC zone, 26h and 50h
    // land on earlier calendar days.
    const auto alpha = savedProject("Alpha Study", 2h);
    const auto beta = savedProject("beta", 26h);         // yesterday
    const auto gamma = savedProject("Gamma", 50h);       // two days ago
    const auto delta = savedProject("Delta", 2 * 8766h); // two years ago
    const auto future = savedProject("Future", -72h);    // a date after today
    // This path is never written, so it has no file date at all.
    const auto missing = root / "Missing.vorra";         // never written: no date
    const std::vector<std::filesystem::path> recents{alpha, beta, gamma, delta, future, missing};

    struct Case {
        std::string query;
        std::vector<std::filesystem::path> today;
        std::vector<std::filesystem::path> earlier;
    };
    // The expectations put the undated project and the 26-hour-old one under today, and the
    // future-dated one under earlier. A blank or whitespace-only query filters nothing.
    const std::vector<Case> cases{
        {"", {alpha, beta, missing}, {gamma, delta, future}},
        {"   ", {alpha, beta, missing}, {gamma, delta, future}},
        {"  STUDY\n", {alpha}, {}},
        {"ta", {beta}, {delta}},
        {"vorra", {}, {}},                                // the extension is not matched
        {root.filename().string(), {}, {}},               // nor the folder
    };
    for (const auto& c : cases) {
        // Grouping is computed from the recent list and the clock alone; no page is shown for this
        // test.
        const auto groups = startpage::openProjectGroups(c.query, recents, fixedNow());
        EXPECT_EQ(groups.today, c.today) << "query \"" << c.query << "\"";
        EXPECT_EQ(groups.earlier, c.earlier) << "query \"" << c.query << "\"";
    }
}

TEST_F(StartPageTest, ProjectTextsComeFromTheURLAndTheFileDate) {
    const auto study = savedProject("Study", 2h);
    EXPECT_EQ(startpage::projectName(study), "Study");
    EXPECT_EQ(startpage::projectFolder(study), root.string());
    // An age of 2h reads "2 hr. ago", and 3 days plus 1h reads "3 days ago" (the extra hour is
    // dropped). A path that does not exist gets the fallback "Saved project".
    EXPECT_EQ(startpage::relativeModified(study, fixedNow()), "2 hr. ago");
    EXPECT_EQ(startpage::relativeModified(savedProject("Old", 3 * 24h + 1h), fixedNow()), "3 days ago");
    EXPECT_EQ(startpage::relativeModified(root / "Gone.vorra", fixedNow()), "Saved project");
    // An age is never in the future, and a moment ago is "just now".
    const std::pair<std::chrono::milliseconds, std::string> ages[] = {
        {-400ms, "just now"},  // written just after the page read the clock
        {-72h, "just now"},    // a clock ahead of this one
        {0ms, "just now"},     {59s, "just now"}, {60s, "1 min. ago"}, {61min, "1 hr. ago"},
    };
    // The counter gives each aged package its own file name, so no two cases share one file.
    int n = 0;
    for (const auto& [age, text] : ages)
        EXPECT_EQ(startpage::relativeModified(savedProject("Aged " + std::to_string(++n), age), fixedNow()), text)
            << age.count() << " ms";
    // A non-empty dataset name wins. When it is empty, the manifest title is used, and with no
    // manifest either the result is "Untitled Study".
    EXPECT_EQ(startpage::datasetTitle("survey", std::nullopt), "survey");
    EXPECT_EQ(startpage::datasetTitle("", OrraProjectManifest("Pilot", std::nullopt, std::nullopt, {}, {})), "Pilot");
    EXPECT_EQ(startpage::datasetTitle("", std::nullopt), "Untitled Study");
}

TEST_F(StartPageTest, EverySymbolThePageNamesHasAnIcon) {
    // These are the symbols the page names directly. The loops add every symbol reached through
    // modes, new-project actions, import paths and templates.
    std::vector<std::string> names{"doc.badge.arrow.down", "magnifyingglass", "doc.text", "folder",
                                   "waveform.path.ecg", "exclamationmark.triangle.fill"};
    for (auto mode : vantrel::allCases<OrraStartMode>()) names.emplace_back(symbol(mode));
    for (const auto& action : OrraNewProjectAction::all()) names.push_back(action.symbol);
    for (const auto& path : OrraImportPath::all()) names.push_back(path.action.symbol);
    for (const auto& projectTemplate : OrraProjectTemplate::all()) names.push_back(projectTemplate.symbol);
    // Each missing name is reported on its own, by name.
    for (const auto& name : names) EXPECT_TRUE(symbols::contains(name)) << name;
}

// ---- the small views ----

TEST(StartPageComponents, CardsFireOnceFromAnywhereAndTheBrowseTileOnlyFromItsButton) {
    int taps = 0;
    // The first new-project action, with a counter in place of its handler.
    startpage::OrraNewProjectActionCard card(OrraNewProjectAction::all()[0], [&] { ++taps; });
    uitest::settle(card, {240, 160});
    // The title and the icon tile lie under these points, yet the card gets the press.
    for (QPoint at : {QPoint(40, 75), QPoint(30, 30)}) {
        bool covered = false;
        for (QWidget* child : card.findChildren<QWidget*>())
            if (child->isVisible() && QRect(child->mapTo(&card, QPoint(0, 0)), child->size()).contains(at)) covered = true;
        EXPECT_TRUE(covered) << at.x() << "," << at.y();
        // childAt returning nullptr over a child means the children are transparent to the mouse,
        // so the card itself gets the press.
        EXPECT_EQ(card.childAt(at), nullptr) << "a child would swallow the click at " << at.x() << "," << at.y();
    }
    // Three clicks: over the title, over the icon tile, and on plain card area.
    for (QPoint at : {QPoint(40, 75), QPoint(30, 30), QPoint(200, 140)}) QTest::mouseClick(&card, Qt::LeftButton, {}, at);
    // Exactly one tap per click, wherever on the card it lands.
    EXPECT_EQ(taps, 3);

    int opens = 0;
    startpage::OrraBrowseTile tile([&] { ++opens; });
    uitest::settle(tile, {220, 220});
    // A click on the tile's body, off its button, must not open anything.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(opens, 0);
    // The button text uses the single ellipsis character, not three dots.
    auto* open = uitest::findByText<QAbstractButton>(&tile, QStringLiteral("Open…"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opens, 1);
}

TEST(StartPageComponents, ThumbnailElidesItsTitleAndMarksSelectionOnTheBorderOnly) {
    const QString longTitle = QStringLiteral("A very long project title that cannot possibly fit on one line");
    // The same long title is given twice, once unselected and once selected, so only selection
    // differs between the two images.
    startpage::OrraVORRAThumb plain(longTitle, QStringLiteral("2 hr. ago"), false, {});
    startpage::OrraVORRAThumb selected(longTitle, QStringLiteral("2 hr. ago"), true, {});
    uitest::settle(plain, {200, 160});
    uitest::settle(selected, {200, 160});
    QLabel* title = nullptr;
    for (QLabel* label : plain.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("A very"))) title = label;
    ASSERT_NE(title, nullptr);
    // U+2026 is the ellipsis character, added when the title is cut to fit.
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    // The shown text must fit within the thumbnail's width.
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), plain.width());
    // text() still returns the full title even though the label shows it shortened.
    EXPECT_EQ(plain.text(), longTitle);

    const QImage a = uitest::grabAndSave(plain, QStringLiteral("start-thumb-plain"));
    const QImage b = uitest::grabAndSave(selected, QStringLiteral("start-thumb-selected"));
    const QColor indigo = Color::orraStudioIndigo().light();
    // A point in the top pixel row, on the border, is near the indigo only when selected.
    EXPECT_TRUE(uitest::near(uitest::pixel(b, {100, 1}), indigo, 30));
    EXPECT_FALSE(uitest::near(uitest::pixel(a, {100, 1}), indigo, 30));
    // The preview's middle is the same picture either way.
    EXPECT_EQ(uitest::pixel(a, {100, 56}), uitest::pixel(b, {100, 56}));
}

TEST(StartPageComponents, HeroCardNumbersItsStepsAndLabelsShowInCapitals) {
    auto labelTexts = [](QWidget& root) {
        QStringList texts;
        for (QLabel* label : root.findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    startpage::OrraHeroCard empty(QStringLiteral("Tip"), QStringLiteral("Title"), {});
    // With no steps, the card has just two labels: the caption in capitals and the title as given.
    EXPECT_EQ(labelTexts(empty), (QStringList{"TIP", "Title"}));

    std::vector<startpage::HeroStep> steps;
    // Each step's detail is markup, used to check that it is carried through raw.
    for (const char* word : {"one", "two", "three", "four"}) steps.push_back({QString::fromLatin1(word), QStringLiteral("<b>x</b>")});
    startpage::OrraHeroCard four(QStringLiteral("Get started"), QStringLiteral("Title"), steps);
    uitest::settle(four, {340, 400});
    const QImage image = uitest::grabAndSave(four, QStringLiteral("start-hero-four"));
    EXPECT_EQ(labelTexts(four), (QStringList{"GET STARTED", "Title"}));
    // Four steps must add more than 22 pixels of height each over the empty card, at the same
    // width.
    EXPECT_GT(four.heightForWidth(340), empty.heightForWidth(340) + 4 * 22);
    QStringList stepTexts;
    // Step texts are found by object name and read through their accessible names.
    for (QWidget* text : four.findChildren<QWidget*>(QStringLiteral("heroStepText"))) stepTexts << text->accessibleName();
    // Each accessible name is the step title, a colon and the detail, with the markup left as
    // written.
    EXPECT_EQ(stepTexts, (QStringList{"one: <b>x</b>", "two: <b>x</b>", "three: <b>x</b>", "four: <b>x</b>"}));

    startpage::OrraSectionLabel section(QStringLiteral("Earlier this Week"));
    // Section captions are shown in upper case, whatever case is passed in.
    EXPECT_EQ(section.text(), QStringLiteral("EARLIER THIS WEEK"));
}

// ---- sidebar ----

TEST_F(StartPageTest, FirstAppearanceSelectsTheNewestRecentAndHighlightsHome) {
    std::vector<std::filesystem::path> recents;
    // Twelve projects aged 0 to 11 hours, listed newest first.
    for (int index = 0; index < 12; ++index)
        recents.push_back(savedProject("Project " + std::to_string(index), std::chrono::hours(index)));
    rememberRecents(recents);
    show();

    // The page opens in home mode and selects the first recent project.
    EXPECT_EQ(page->mode(), OrraStartMode::home);
    EXPECT_EQ(page->selectedRecent(), recents.front());
    EXPECT_TRUE(highlighted(page->findChild<QWidget*>(QStringLiteral("startMode_home"))));
    const auto rows = recentRows();
    // The sidebar shows only six of the twelve rows, in list order, from Project 0 to Project 5.
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index]->text(), QStringLiteral("Project %1").arg(index));
        // The rows stay unhighlighted while home mode is active, even though the first project is
        // selected.
        EXPECT_FALSE(highlighted(rows[index]));
    }
}

TEST_F(StartPageTest, WithoutRecentsNothingIsSelectedAndRecentCaptionStays) {
    show();
    EXPECT_FALSE(page->selectedRecent().has_value());
    // The RECENT caption stays even when the list below it is empty.
    EXPECT_NE(label(QStringLiteral("RECENT")), nullptr);
    EXPECT_TRUE(recentRows().empty());
    chooseMode(OrraStartMode::open);
    // An empty recent list shows the no-match message in the open panel and no day-group headers.
    EXPECT_NE(label(QStringLiteral("No matching projects. Use Open to browse or start a new project.")), nullptr);
    EXPECT_EQ(label(QStringLiteral("TODAY")), nullptr);
}

// A recent row tells its project's age as of now: the page may stay on
// screen while time passes and the list of recents does not change.
TEST_F(StartPageTest, RecentRowsTellTheAgeAsOfNow) {
    rememberRecents({savedProject("Pilot", 5min)});
    show();
    auto now = fixedNow();
    // The lambda captures now by reference, so moving now forward changes the time the page reads
    // on its next render.
    page->setClock([&now] { return now; });
    settle();
    ASSERT_EQ(recentRows().size(), 1u);
    // The row stores its age text in the "modified" property.
    EXPECT_EQ(recentRows()[0]->property("modified").toString(), QStringLiteral("5 min. ago"));

    now += 2h;
    // A mode change re-renders the rows; the age is now 2h05m, which reads "2 hr. ago".
    chooseMode(OrraStartMode::open);
    EXPECT_EQ(recentRows()[0]->property("modified").toString(), QStringLiteral("2 hr. ago"));
    now += 24h;
    // Selecting the row also re-renders it; the age is now 26h05m, which reads "1 day ago".
    click(recentRows()[0]);
    EXPECT_EQ(recentRows()[0]->property("modified").toString(), QStringLiteral("1 day ago"));
}

TEST_F(StartPageTest, AProjectSavedAMomentAgoIsJustNow) {
    // A file dated 400ms after the page's clock still reads "just now" rather than a future time.
    rememberRecents({savedProject("Fresh", -400ms)});
    show();
    ASSERT_EQ(recentRows().size(), 1u);
    EXPECT_EQ(recentRows()[0]->property("modified").toString(), QStringLiteral("just now"));
}

TEST_F(StartPageTest, RecentRowSelectsRecentModeAndHomeKeepsTheSelection) {
    const auto first = savedProject("First", 1h);
    const auto second = savedProject("Second", 2h);
    // This project is made and then removed, and it never enters the recent list.
    std::filesystem::remove_all(second); // listed, then deleted
    rememberRecents({first, savedProject("Placeholder", 3h)});
    // The list is read when the state is made: delete one of them after that.
    state = makeState();
    std::filesystem::remove_all(root / "Placeholder.vorra");
    page = std::make_unique<OrraStartPage>(*state);
    page->setClock(fixedNow);
    page->appear();
    settle();

    auto rows = recentRows();
    ASSERT_EQ(rows.size(), 2u);
    // Before any click, the second row is not highlighted.
    EXPECT_EQ(rows[1]->property("highlighted").toBool(), false);
    click(rows[1]);
    EXPECT_EQ(page->mode(), OrraStartMode::recent);
    // Clicking a row switches to recent mode and selects that row's path, even though the file no
    // longer exists.
    EXPECT_EQ(page->selectedRecent(), root / "Placeholder.vorra");
    EXPECT_TRUE(highlighted(recentRows()[1]));
    // While recent mode is active, no sidebar mode button is highlighted.
    for (auto mode : sidebarStartModes()) {
        EXPECT_FALSE(highlighted(page->findChild<QWidget*>(QStringLiteral("startMode_") +
                                                           QString::fromUtf8(rawValue(mode).data()))));
    }
    // The detail of a deleted project: name and folder, no figures.
    EXPECT_NE(label(QStringLiteral("Placeholder")), nullptr);
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("recentFolder")), nullptr);
    // The folder is checked through its accessible name, which holds the full folder path.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("recentFolder"))->accessibleName(),
              QString::fromStdString(root.string()));
    // A "Cases" figure appears only for the open project, so a deleted project shows none.
    EXPECT_EQ(label(QStringLiteral("Cases")), nullptr);

    chooseMode(OrraStartMode::home);
    // Home mode keeps the selection but takes the highlight off the row and puts it on the home
    // button.
    EXPECT_EQ(page->selectedRecent(), root / "Placeholder.vorra");
    EXPECT_FALSE(highlighted(recentRows()[1]));
    EXPECT_TRUE(highlighted(page->findChild<QWidget*>(QStringLiteral("startMode_home"))));
}

// The recent detail's Open of a project that is gone: the detail then shows
// no project at all, so a second press cannot open one the user did not
// pick; picking another recent project shows that one.
TEST_F(StartPageTest, AGoneRecentProjectLeavesNoOtherInItsDetail) {
    const auto gone = savedProject("Gone", 1h);
    const auto kept = savedProject("Kept", 2h);
    rememberRecents({gone, kept});
    show();
    ASSERT_EQ(recentRows().size(), 2u);
    click(recentRows()[0]);
    ASSERT_EQ(page->mode(), OrraStartMode::recent);
    EXPECT_NE(label(QStringLiteral("Gone")), nullptr);
    // The package is removed after the detail is on screen, so Open meets a missing file.
    std::filesystem::remove_all(gone);

    click(button(QStringLiteral("Open")));
    // A failed open reports the missing path in the status message.
    EXPECT_EQ(state->statusMessage(), "Could not open the project: " + gone.string() +
                                          " could not be found. It may have been moved or deleted.");
    // The failed project is dropped from the recent list; only Kept remains.
    EXPECT_EQ(state->recentProjects(), (std::vector<std::filesystem::path>{kept}));
    // The selection is cleared rather than moved to Kept, so a second Open press has nothing to
    // open.
    EXPECT_EQ(page->selectedRecent(), std::nullopt);
    EXPECT_NE(label(QStringLiteral("No recent project selected")), nullptr);
    EXPECT_EQ(label(QStringLiteral("Kept")), nullptr);
    EXPECT_EQ(button(QStringLiteral("Open")), nullptr);
    EXPECT_FALSE(highlighted(recentRows()[0]));
    EXPECT_FALSE(state->hasOpenProject());

    // Row 0 now belongs to Kept, because the failed project left the list.
    click(recentRows()[0]);
    EXPECT_EQ(page->selectedRecent(), kept);
    EXPECT_NE(label(QStringLiteral("Kept")), nullptr);
    EXPECT_NE(button(QStringLiteral("Open")), nullptr);
}

// ---- new project ----

TEST_F(StartPageTest, NewProjectActionsDispatchOnTheirID) {
    show();
    chooseMode(OrraStartMode::newProject);
    std::vector<QString> titles;
    // Only visible action cards count, in the order the page lays them out.
    for (auto* card : page->findChildren<QAbstractButton*>(QStringLiteral("newProjectActionCard")))
        if (card->isVisibleTo(page.get())) titles.push_back(card->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Empty Orra project", "New Field Study", "Import from iPad",
                                            "Import from Vantrel"}));

    click(button(QStringLiteral("Empty Orra project")));
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    // The empty-project card asks where to save the new project.
    EXPECT_EQ(dialogs->saveRequests[0].title, "New Orra Studio Project");

    click(button(QStringLiteral("Import from iPad")));
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    // The iPad card asks for a field package to open.
    EXPECT_EQ(dialogs->openRequests[0].title, "Open Field Package");

    click(button(QStringLiteral("Import from Vantrel")));
    // The Vantrel card does not open a dialog. It switches to the import panel, so both request
    // counts stay unchanged.
    EXPECT_EQ(page->mode(), OrraStartMode::importData);
    EXPECT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_NE(label(QStringLiteral("Import Data")), nullptr);
}

TEST_F(StartPageTest, TemplateCreatesAProjectFirstThenAppliesDesignAndStep) {
    show();
    chooseMode(OrraStartMode::newProject);
    // Cancelling the new project's panel leaves everything as it was.
    click(button(QStringLiteral("Exploratory")));
    EXPECT_FALSE(state->hasOpenProject());
    dialogs->saveAnswers.push_back(root / "Pilot.vorra");
    click(button(QStringLiteral("Exploratory")));
    // With a queued answer, the template first creates and saves the project, then sets its design
    // and step.
    ASSERT_TRUE(state->hasOpenProject());
    EXPECT_EQ(state->manifest()->design, OrraStudyDesign::exploratory);
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);

    struct Case {
        QString card;
        OrraStudyDesign design;
        OrraPipelineStepID step;
    };
    for (const Case& c : {Case{"Exploratory", OrraStudyDesign::exploratory, OrraPipelineStepID::overview},
                          Case{"Joint displays", OrraStudyDesign::convergent, OrraPipelineStepID::jointDisplays},
                          Case{"Explanatory", OrraStudyDesign::explanatory, OrraPipelineStepID::overview}}) {
        // Going back to the start step lets each card apply its design to the project that is
        // already open.
        state->goToPipelineStep(OrraPipelineStepID::start);
        click(button(c.card));
        EXPECT_EQ(state->manifest()->design, c.design) << c.card.toStdString();
        EXPECT_EQ(state->activePipelineStepID(), c.step) << c.card.toStdString();
        // Reading the manifest back from disk checks that the design was saved, not only held in
        // memory.
        EXPECT_EQ(OrraProjectArchive::loadManifest(root / "Pilot.vorra").design, c.design);
    }
    // Two save requests in total: the cancelled one and the first successful one. Once a project
    // is open, the templates ask for no further save.
    EXPECT_EQ(dialogs->saveRequests.size(), 2u);
}

// ---- import panel and the error banner ----

TEST_F(StartPageTest, ImportCardsCallTheImporterOrTheFieldPackagePanel) {
    show();
    chooseMode(OrraStartMode::importData);
    struct Case {
        QString card;
        std::string panel;
    };
    for (const Case& c : {Case{"Upload a file", "Import Data"}, Case{"Import from Vantrel", "Import Data"},
                          Case{"Import from iPad", "Open Field Package"}}) {
        // Clearing the log before each card means only that card's request is counted.
        dialogs->openRequests.clear();
        click(button(c.card));
        ASSERT_EQ(dialogs->openRequests.size(), 1u) << c.card.toStdString();
        EXPECT_EQ(dialogs->openRequests[0].title, c.panel);
    }
    // With no project open the import asks where to save one; the user's own
    // cancel there is said plainly, not shown as an import issue.
    dialogs->openAnswers.push_back(csv("scores.csv", "id,score\n1,2.5\n"));
    click(button(QStringLiteral("Upload a file")));
    // The import runs asynchronously, so the test waits for it to finish before checking.
    ASSERT_TRUE(waitForImport(*state));
    settle();
    // With no project open, the import asks where to save one.
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    // Cancelling that save is reported in the status text, not as an import error, so no banner
    // appears.
    EXPECT_FALSE(state->importError().has_value());
    EXPECT_EQ(label(QStringLiteral("Import issue")), nullptr);
    EXPECT_EQ(state->statusMessage(), "Import cancelled. Save a project first, then import your data.");
    EXPECT_FALSE(state->hasOpenProject());
}

TEST_F(StartPageTest, ErrorBannerHidesOnHomeAndTryAgainClearsIt) {
    show();
    // Importing a file that does not exist sets an import error without any dialog.
    state->importData(root / "absent.csv");
    ASSERT_TRUE(state->importError().has_value());
    settle();
    const QString message = QString::fromStdString(*state->importError());
    // The home panel never shows the error banner.
    EXPECT_EQ(label(QStringLiteral("Import issue")), nullptr);

    // Each of these panels shows the banner together with the error's own message.
    for (auto mode : {OrraStartMode::newProject, OrraStartMode::open, OrraStartMode::field}) {
        chooseMode(mode);
        EXPECT_NE(label(QStringLiteral("Import issue")), nullptr) << rawValue(mode);
        EXPECT_NE(label(message), nullptr) << rawValue(mode);
    }
    click(button(QStringLiteral("Try again")));
    // Try again opens exactly one open panel and clears the stored error.
    EXPECT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_FALSE(state->importError().has_value());
    EXPECT_EQ(label(QStringLiteral("Import issue")), nullptr);
}

// ---- dropping a file ----

TEST_F(StartPageTest, DroppingFilesImportsTheFirstAndIgnoresPlainText) {
    show();
    chooseMode(OrraStartMode::newProject);
    auto* zone = page->findChild<startpage::OrraDropZonePanel*>(QStringLiteral("datasetDropZone"));
    ASSERT_NE(zone, nullptr);
    // Events are sent at the zone's centre, in the zone's own coordinates.
    const QPoint at = zone->rect().center();

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // Plain text carries no file addresses, so the zone refuses it and does not light up.
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(zone->isTargeted());

    const auto first = csv("first.csv", "id,score\n1,2.5\n2,3.5\n");
    const auto second = csv("second.csv", "x\n1\n");
    QMimeData files;
    // Two real files and one missing one. Only the first is meant to be imported.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string())),
                   QUrl::fromLocalFile(QString::fromStdString(second.string())),
                   QUrl::fromLocalFile(QStringLiteral("/nonexistent/third.csv"))});
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // An accepted drag-enter marks the zone as targeted, which the drop then clears.
    EXPECT_TRUE(zone->isTargeted());
    // The save answer has no extension; the expected project path shows ".vorra" being added.
    dialogs->saveAnswers.push_back(root / "Dropped");
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
    EXPECT_FALSE(zone->isTargeted());
    // Nothing has been read when sendEvent returns, because the import begins later.
    EXPECT_TRUE(state->dataset().headers.empty()); // handed over after the drop returns
    // The drop is handed over through the event loop, then read on a worker thread.
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->dataset().headers.empty(); }));

    // Only first.csv's columns and its two rows arrive.
    EXPECT_EQ(state->dataset().headers, (std::vector<std::string>{"id", "score"}));
    EXPECT_EQ(state->dataset().rowCount(), 2u);
    // Without a project the drop asks where the project for it goes, as "Choose File…" does.
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    // The proposed project name comes from the first file's stem.
    EXPECT_EQ(dialogs->saveRequests[0].proposedName, "first.vorra");
    EXPECT_EQ(state->projectURL(), root / "Dropped.vorra");
    EXPECT_FALSE(state->importError().has_value());
}

// A drop names its files by address (text/uri-list); a name in another
// encoding is escaped there byte by byte, and the file of those bytes imports.
TEST_F(StartPageTest, ADroppedFileNamedInAnotherEncodingImportsByItsBytes) {
    // Each name carries its encoding, its stem and the bytes that make up its file name.
    const auto& names = orra::testing::foreignFileNames();
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto& name = names[index];
        SCOPED_TRACE(name.encoding);
        // Each file gets a different row count (index + 2), so the check confirms that this file,
        // not an earlier one, was read.
        const std::size_t rows = index + 2;
        vantrel::Files::writeAtomically(root / (name.stem + ".csv"), orra::testing::csvOfRows(rows));
        // show() rebuilds the state and page, so every case starts with no project and no dataset.
        show();
        chooseMode(OrraStartMode::newProject);
        auto* zone = page->findChild<startpage::OrraDropZonePanel*>(QStringLiteral("datasetDropZone"));
        ASSERT_NE(zone, nullptr);
        const QPoint at = zone->rect().center();
        QMimeData files;
        // A text/uri-list entry ends with CR LF. The address is kept as Latin-1 bytes so its
        // escaped bytes pass through unchanged.
        files.setData(QStringLiteral("text/uri-list"),
                      orra::testing::fileAddress(root, name, ".csv").toLatin1() + QByteArrayLiteral("\r\n"));
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        EXPECT_TRUE(enter.isAccepted());
        const std::string project = "Dropped " + std::to_string(index);
        dialogs->saveAnswers.push_back(root / project);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &drop);
        // The wait also ends on an import error, so a failed read stops the wait early instead of
        // timing out.
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->dataset().headers.empty() || state->importError(); }));
        EXPECT_EQ(state->importError(), std::nullopt);
        EXPECT_EQ(state->dataset().rowCount(), rows);
        // Each case saves to its own project name, taken from the queued answer plus ".vorra".
        EXPECT_EQ(state->projectURL(), root / (project + ".vorra"));
    }
}

// ---- open panel ----

TEST_F(StartPageTest, OpenPanelSearchesGroupsAndOpensByThumbnail) {
    const auto today = savedProject("Field Notes", 2h, "Field Notes");
    // About 400 days old, this project lands in the earlier group.
    const auto older = savedProject("Survey 2024", 400 * 24h, "Survey 2024");
    const auto doomed = savedProject("Doomed", 1h);
    rememberRecents({doomed, today, older});
    show();
    // The package is deleted after the state has read the recent list, so it is still listed and
    // shown.
    std::filesystem::remove_all(doomed);
    chooseMode(OrraStartMode::open);

    // Both group headers are shown while no query filters the list.
    EXPECT_NE(label(QStringLiteral("TODAY")), nullptr);
    EXPECT_NE(label(QStringLiteral("EARLIER THIS WEEK")), nullptr);
    auto titles = [this] {
        std::vector<QString> result;
        for (auto* thumb : thumbs()) result.push_back(thumb->text());
        return result;
    };
    // The thumbnails follow the recent list's order: the deleted project comes first.
    EXPECT_EQ(titles(), (std::vector<QString>{"Doomed", "Field Notes", "Survey 2024"}));
    // The first recent project is selected as the page appears.
    EXPECT_EQ((std::vector<bool>{thumbs()[0]->property("selected").toBool(), thumbs()[1]->property("selected").toBool(),
                                 thumbs()[2]->property("selected").toBool()}),
              (std::vector<bool>{true, false, false}));

    // The search field is the page's only line edit, so findChild with no name finds it.
    auto* search = page->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search projects…"));
    QTest::keyClicks(search, QStringLiteral(" SURVEY "));
    settle();
    // The query is kept exactly as typed, while matching uses it trimmed and without regard to
    // case.
    EXPECT_EQ(page->projectSearchQuery(), QStringLiteral(" SURVEY "));
    EXPECT_EQ(titles(), (std::vector<QString>{"Survey 2024"}));
    EXPECT_EQ(label(QStringLiteral("TODAY")), nullptr);
    // The field must be the same object after refiltering; replacing it would lose the typed text.
    EXPECT_EQ(page->findChild<QLineEdit*>(), search); // the field survives the refilter

    // The new keys are appended, so the query becomes " SURVEY zzz", which matches nothing.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    settle();
    EXPECT_TRUE(titles().empty());
    EXPECT_NE(label(QStringLiteral("No matching projects. Use Open to browse or start a new project.")), nullptr);

    // The query outlives a mode change.
    chooseMode(OrraStartMode::home);
    chooseMode(OrraStartMode::open);
    // Leaving the open panel and coming back keeps the query text.
    EXPECT_EQ(page->findChild<QLineEdit*>()->text(), QStringLiteral(" SURVEY zzz"));
    search = page->findChild<QLineEdit*>();
    search->clear();
    // "e" appears in all three names, so the deleted project is again the first thumbnail.
    QTest::keyClicks(search, QStringLiteral("e"));
    settle();

    // A deleted project: the status text says it could not be found, and it
    // leaves the list (its thumbnail and the selection with it). No other
    // project stands in for it, so the recent detail offers no Open of a
    // project the user did not pick.
    click(thumbs()[0]);
    // A failed open leaves the page in open mode and opens no project.
    EXPECT_EQ(page->mode(), OrraStartMode::open);
    EXPECT_FALSE(state->hasOpenProject());
    EXPECT_EQ(state->statusMessage(), "Could not open the project: " + doomed.string() +
                                          " could not be found. It may have been moved or deleted.");
    // The deleted project leaves the recent list; the other two keep their order.
    EXPECT_EQ(state->recentProjects(), (std::vector<std::filesystem::path>{today, older}));
    EXPECT_EQ(page->selectedRecent(), std::nullopt);
    // No thumbnail stays selected after the failed open.
    EXPECT_FALSE(thumbs()[0]->property("selected").toBool());
    EXPECT_FALSE(thumbs()[1]->property("selected").toBool());

    // A readable one opens on its work, first in its group.
    ASSERT_EQ(titles(), (std::vector<QString>{"Field Notes", "Survey 2024"}));
    // thumbs()[1] is Survey 2024, the older project.
    click(thumbs()[1]);
    EXPECT_EQ(state->projectURL(), older);
    EXPECT_EQ(page->selectedRecent(), older);
    // A project opened this way goes to the overview step.
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
    // Opening a project moves it to the front of the recent list.
    EXPECT_EQ(state->recentProjects().front(), older);
}

// A project named with "&" is heard as written in the recent list and the open
// panel, and its "&" takes no Alt key.
TEST_F(StartPageTest, AProjectNameWithAnAmpersandIsHeardAsWritten) {
    rememberRecents({savedProject("Alpha", 1h), savedProject("R&D pilot", 2h)});
    show();
    // The window must be active for the Alt+D key event to reach the page's shortcut handling.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), orra::testing::kWaitLimitMilliseconds));
    std::vector<QAbstractButton*> shown = recentRows();
    ASSERT_EQ(shown.size(), 2u);
    // If "&" were read as a mnemonic marker, Alt+D would focus or press the row for "R&D pilot".
    QTest::keyClick(page.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(shown[1]->hasFocus() || shown[1]->isDown()) << "Alt+D presses the project's row";

    chooseMode(OrraStartMode::open);
    // The two thumbnails are added after the two rows, so the R&D controls are at positions 1 and
    // 3.
    for (QAbstractButton* thumb : thumbs()) shown.push_back(thumb);
    ASSERT_EQ(shown.size(), 4u);
    for (QAbstractButton* control : {shown[1], shown[3]}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        // The accessible name keeps the "&" exactly as written.
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("R&D pilot")) << control->objectName().toStdString();
    }
}

TEST_F(StartPageTest, WordsFitThisPlatform) {
    show();
    struct Case {
        OrraStartMode mode;
        QString text;
    };
    // Each text must appear, exactly, in the panel of the given mode.
    const Case cases[] = {
        {OrraStartMode::home, QStringLiteral("Mixed methods on this computer. Choose an option from the sidebar to begin.")},
        {OrraStartMode::newProject, QStringLiteral("Import a dataset or open a mixed-methods workspace on this computer.")},
        {OrraStartMode::open,
         QStringLiteral("Recent Orra Studio projects on this computer. Open a saved project or browse for one.")},
        {OrraStartMode::open, QStringLiteral("Browse this computer")},
        {OrraStartMode::open, QStringLiteral("Find a saved Orra Studio project anywhere in your files.")},
    };
    for (const Case& c : cases) {
        chooseMode(c.mode);
        EXPECT_NE(label(c.text), nullptr) << c.text.toStdString();
    }
    // Word boundaries keep the check to whole words, so a word that merely contains one of these
    // names does not trip it.
    const QRegularExpression otherPlatform(QStringLiteral("\\b(Mac|macOS|Finder)\\b"));
    for (auto mode : {OrraStartMode::home, OrraStartMode::newProject, OrraStartMode::open, OrraStartMode::importData}) {
        chooseMode(mode);
        // Every visible label and button text in the panel is checked.
        for (const QString& text : visibleTexts(page.get()))
            EXPECT_FALSE(text.contains(otherPlatform)) << text.toStdString();
    }
}

TEST_F(StartPageTest, BrowseTileAsksForAProject) {
    show();
    chooseMode(OrraStartMode::open);
    click(button(QStringLiteral("Open…")));
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    // The browse tile asks for an existing project with its own dialog title.
    EXPECT_EQ(dialogs->openRequests[0].title, "Open Orra Studio Project");
}

// ---- dataset bar and recent detail ----

class StartPageProjectTest : public StartPageTest {
protected:
    // A saved project with a dataset of `rows` rows and two columns, opened.
    std::filesystem::path openProjectWithDataset(const std::string& title, const std::string& datasetName,
                                                 int rows, std::optional<OrraStudyDesign> design = std::nullopt) {
        // The package always has the name "Saved", so any test that calls this twice must delete
        // it first.
        const auto url = makePackage("Saved", title);
        if (design) {
            // The chosen design is written into the saved manifest before the project is opened.
            auto manifest = OrraProjectArchive::loadManifest(url);
            manifest.design = design;
            OrraProjectArchive::saveManifest(manifest, url, fixedNow());
        }
        std::vector<std::vector<std::string>> cells;
        // Each row holds its index and the value 2.5, under two columns: an administrative id and
        // an outcome score.
        for (int row = 0; row < rows; ++row) cells.push_back({std::to_string(row), "2.5"});
        OrraProjectDatasetStore::save(
            testing::makeDataset(datasetName, {{"id", vantrel::VariableKind::administrative},
                                               {"score", vantrel::VariableKind::outcome}},
                                 cells),
            url);
        rememberRecents({url});
        // The page is shown before the project opens, so the page must follow the state's change.
        show();
        state->openProject(url);
        settle();
        return url;
    }
};

TEST_F(StartPageProjectTest, DatasetBarContinuesToDataQualityKeepingAChosenDesign) {
    struct Case {
        std::optional<OrraStudyDesign> before;
        OrraStudyDesign after;
    };
    for (const Case& c : {Case{std::nullopt, OrraStudyDesign::explanatory},
                          Case{OrraStudyDesign::exploratory, OrraStudyDesign::exploratory}}) {
        // Each case rebuilds from nothing: the page is reset, then the state, then the package is
        // removed so it can be made again.
        page.reset();
        state.reset();
        std::filesystem::remove_all(root / "Saved.vorra");
        openProjectWithDataset("Pilot", "wave one", 3, c.before);
        ASSERT_NE(label(QStringLiteral("DATASET LINKED")), nullptr);
        EXPECT_NE(label(QStringLiteral("wave one")), nullptr);
        // With no design chosen, Continue sets explanatory. A design already chosen is kept.
        // Either way the step becomes dataQuality.
        click(button(QStringLiteral("Continue →")));
        EXPECT_EQ(state->manifest()->design, c.after);
        EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::dataQuality);
    }
}

TEST_F(StartPageProjectTest, DatasetBarNeedsColumnsAndFallsBackToTheProjectTitle) {
    show();
    EXPECT_EQ(label(QStringLiteral("DATASET LINKED")), nullptr); // no project
    // A dataset imported with no project open does not bring up the dataset bar.
    state->importData(csv("loose.csv", "a\n1\n"));
    settle();
    EXPECT_EQ(label(QStringLiteral("DATASET LINKED")), nullptr); // a dataset, but no project
    page.reset();
    state.reset();
    // The old state is gone before the project is rebuilt, through a fresh show().
    openProjectWithDataset("Pilot", "", 2);
    // With an empty dataset name, the bar shows the project's title instead.
    EXPECT_NE(label(QStringLiteral("Pilot")), nullptr);
}

TEST_F(StartPageProjectTest, RecentDetailShowsFiguresOnlyForTheOpenProject) {
    const auto url = openProjectWithDataset("Pilot", "wave", 1234);
    // The only recent row is the open project's.
    click(recentRows().at(0));
    EXPECT_NE(label(QStringLiteral("Saved")), nullptr);
    EXPECT_NE(label(QStringLiteral("Cases")), nullptr);
    EXPECT_NE(label(QStringLiteral("1234")), nullptr);
    // The figures shown are the row count, 1234, and the column count, 2.
    EXPECT_NE(label(QStringLiteral("2")), nullptr);

    // Another recent project selected: name and folder only.
    const auto other = savedProject("Other", 1h);
    // Opening the other project and then the original again puts both in the recent list, with the
    // original still open.
    state->openProject(other);
    state->openProject(url);
    settle();
    click(visible<QAbstractButton>(page.get(), QStringLiteral("Other")));
    EXPECT_NE(label(QStringLiteral("Other")), nullptr);
    // A recent project that is not the open one shows its name and folder but no figures.
    EXPECT_EQ(label(QStringLiteral("Cases")), nullptr);
}

// ---- text as the user sees it ----

TEST_F(StartPageProjectTest, MarkupInNamesIsDrawnLiterally) {
    const QString markup = QStringLiteral("<b>x</b>");
    // Markup is used as both the project title and the dataset name.
    openProjectWithDataset(markup.toStdString(), markup.toStdString(), 2);
    const auto named = savedProject("<i>y<i>", 1h);
    state->openProject(named);
    // Going back to the start step and calling appear() again makes the page re-render with the
    // new recents.
    state->goToPipelineStep(OrraPipelineStepID::start);
    page->appear();
    settle();
    // The recent row and the detail title carry the raw name.
    EXPECT_NE(visible<QAbstractButton>(page.get(), QStringLiteral("<i>y<i>")), nullptr);

    page.reset();
    state.reset();
    std::filesystem::remove_all(root / "Saved.vorra");
    // Rebuilt from nothing, so the dataset bar shows the markup dataset name.
    openProjectWithDataset(markup.toStdString(), markup.toStdString(), 2);
    QLabel* title = page->findChild<QLabel*>(QStringLiteral("datasetTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), markup);
    // Plain-text format makes the label draw the markup characters instead of formatting them.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    click(recentRows().at(0));
    for (QLabel* shown : page->findChildren<QLabel*>()) {
        // Any label that shows a "<" must be plain text, so markup is never formatted.
        if (shown->text().contains(QLatin1Char('<'))) {
            EXPECT_EQ(shown->textFormat(), Qt::PlainText) << shown->text().toStdString();
        }
    }
}

TEST_F(StartPageProjectTest, NoDecimalCommaUnderAGermanLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The current C locale is saved so it can be restored once the checks are done.
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    // Qt's default locale is switched as well as the C locale, so both formatting paths are
    // covered.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    openProjectWithDataset("Pilot", "wave", 1234);
    // The pattern matches a comma between two digits, as a German decimal number would have.
    const QRegularExpression decimalComma(QStringLiteral("\\d,\\d"));
    QStringList seen;
    for (auto mode : {OrraStartMode::home, OrraStartMode::newProject, OrraStartMode::open,
                      OrraStartMode::importData, OrraStartMode::field}) {
        chooseMode(mode);
        seen << visibleTexts(page.get());
    }
    click(recentRows().at(0));
    seen << visibleTexts(page.get());
    // The count reads "1234", with no group separator, under the German locale too.
    EXPECT_TRUE(seen.contains(QStringLiteral("1234")));
    for (const QString& text : seen) EXPECT_FALSE(text.contains(decimalComma)) << text.toStdString();

    // Both locales are restored, so later tests are not affected.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- the look ----

TEST_F(StartPageProjectTest, ScreenshotsOfEveryPanelInBothAppearances) {
    const auto url = openProjectWithDataset("Pilot", "Wave one survey", 240);
    // Nine days old, this project lands in the earlier group.
    const auto earlier = savedProject("Field Study 2025", 9 * 24h);
    const auto fresh = savedProject("Focus groups", 3h);
    state->openProject(earlier);
    state->openProject(fresh);
    // Reopening the first project last keeps it open and puts it at the front of the recents.
    state->openProject(url);
    // The file was never written, so this import fails and the error banner appears in the
    // screenshots.
    state->importData(root / "damaged.sav");
    // The project's date is set after the opens, so its row shows a fixed age in every image.
    std::filesystem::last_write_time(url, std::chrono::file_clock::from_sys(fixedNow() - 20min));
    page->setClock(fixedNow);
    page->appear();
    settle();

    for (bool dark : {false, true}) {
        // The guard switches the appearance for this pass only.
        uitest::AppearanceGuard appearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        struct Shot {
            OrraStartMode mode;
            const char* name;
        };
        for (const Shot& shot : {Shot{OrraStartMode::home, "start-home"}, Shot{OrraStartMode::newProject, "start-new"},
                                 Shot{OrraStartMode::open, "start-open"},
                                 Shot{OrraStartMode::importData, "start-import"},
                                 Shot{OrraStartMode::field, "start-field"}}) {
            chooseMode(shot.mode);
            const QImage image = uitest::grabAndSave(*page, QString::fromLatin1(shot.name) + suffix);
            // The page background beside the version line and the sidebar's own fill.
            EXPECT_TRUE(uitest::near(uitest::pixel(image, {page->width() - 3, page->height() - 3}),
                                     Color::studioBackground().resolved(dark)))
                << shot.name << suffix.toStdString();
            // A pixel near the left edge must match the sidebar's fill.
            EXPECT_TRUE(uitest::near(uitest::pixel(image, {4, 400}), Color::studioSidebar().resolved(dark)))
                << shot.name << suffix.toStdString();
            // A scrolling panel's whole content as well.
            for (QScrollArea* scroll : page->findChildren<QScrollArea*>()) {
                // The recent list's scroll area is skipped; every other visible scroll area is
                // saved with its full content.
                if (scroll->isVisibleTo(page.get()) && scroll->objectName() != QStringLiteral("startRecentList"))
                    uitest::grabAndSave(*scroll->widget(), QString::fromLatin1(shot.name) + QStringLiteral("-full") + suffix);
            }
        }
        click(recentRows().at(0));
        const QImage recent = uitest::grabAndSave(*page, QStringLiteral("start-recent") + suffix);
        // The selected recent row is filled with the soft indigo.
        QWidget* row = recentRows().at(0);
        const QPoint inRow = row->mapTo(page.get(), QPoint(row->width() - 6, row->height() / 2));
        // The point sits near the right end of the row, away from its text.
        EXPECT_TRUE(uitest::near(uitest::pixel(recent, inRow), Color::orraStudioIndigoSoft().resolved(dark), 6));
        // Its name stays readable on the soft fill: dark ink somewhere in the text line.
        int darkest = 255;
        // The scan covers a box where the row's name is drawn and keeps the lowest lightness found
        // there.
        for (int x = 12; x < 80; ++x)
            for (int y = 8; y < 24; ++y)
                darkest = std::min(darkest, uitest::pixel(recent, row->mapTo(page.get(), QPoint(x, y))).lightness());
        // Dark ink below lightness 110 shows the name stands out on the soft fill.
        EXPECT_LT(darkest, 110) << "selected recent row text" << suffix.toStdString();
        chooseMode(OrraStartMode::home);
        QWidget* home = page->findChild<QWidget*>(QStringLiteral("startMode_home"));
        // Back in home mode, the home button carries the stronger indigo highlight.
        const QPoint inButton = home->mapTo(page.get(), QPoint(home->width() - 6, home->height() / 2));
        EXPECT_TRUE(uitest::near(uitest::pixel(uitest::grabAndSave(*page, QStringLiteral("start-home-sel") + suffix),
                                               inButton),
                                 Color::orraStudioIndigo().resolved(dark), 6));
    }
}

} // namespace
}  // namespace start_page_tests
} // namespace orra
