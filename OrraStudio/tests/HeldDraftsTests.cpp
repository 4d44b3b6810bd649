// What a card holds that no button of its may store is kept with the project
// it was typed in, in the user's settings: another window on the same
// settings takes it back for that project only, whether it opens the package
// by its own path or through a link, after it was renamed or moved, and a
// window of another process on the same settings file keeps it too; a
// damaged value keeps nothing and is replaced, and a value the settings
// refuse is said, by the window's Save too, until a write of it lands. The
// window's Save names every card whose draft no road stored.
//
// Two windows on one project, in turn or the second read-only, in one
// process or two, keep each other's text card by card: a window coming back
// shows the newer text, an erased text stays erased, and a read-only
// window's text never replaces the writable window's.

#include "AnotherAccount.hpp"
#include "StateTestSupport.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "testing/StoppedChild.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

namespace held_drafts_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

constexpr char kEditor[] = "Add code";

class HeldDraftsTest : public StateTest {
protected:
    // An editor that holds `text` (nothing when empty), as the add card does
    // for a definition typed under a blank name; listed with the open project.
    DraftEditors::Registration holding(OrraStudioState& state, std::shared_ptr<std::string> text) {
        return state.drafts().add({.name = kEditor,
                                   .hasDraft = [text] { return !text->empty(); },
                                   .commit = {},
                                   .held = [text]() -> std::optional<DraftEditors::Fields> {
                                       if (text->empty()) return std::nullopt;
                                       return DraftEditors::Fields{{"name", ""}, {"text", *text}};
                                   }});
    }

    // A road out of the screen: the drafts are stored and what is held kept.
    static void leaveScreen(OrraStudioState& state) {
        state.setSelection(state.selection() == OrraStudioScreen::report ? OrraStudioScreen::overview
                                                                          : OrraStudioScreen::report);
    }

    static std::string heldText(const OrraStudioState& state) {
        const DraftEditors::Fields* held = state.drafts().heldBy({kEditor, ""});
        return held ? held->at("text") : std::string("(nothing)");
    }
};

// A window's cards on its open project: one per editor and record, each
// holding what is typed into it (nothing when empty) as a card no button may
// store yet does. Made with the project's screens, each shows what the window
// holds for it.
class Cards {
public:
    static inline const DraftEditors::Key addCode{"Add code", ""};
    static inline const DraftEditors::Key staff{"Theme", "theme-staff"};
    static inline const DraftEditors::Key parking{"Theme", "theme-parking"};
    static inline const DraftEditors::Key check{"Member check", "check-1"};
    // Each card's text, "" for none.
    using Texts = std::map<DraftEditors::Key, std::string>;

    // Made (again) on the window's open project, each card showing what the window holds for it.
    void make(OrraStudioState& state) {
        listed_.clear();
        for (const auto& [key, shown] : shownBy(state)) {
            auto text = std::make_shared<std::string>(shown);
            texts_[key] = text;
            listed_.push_back(state.drafts().add({.name = key.editor,
                                                  .record = key.record,
                                                  .hasDraft = [text] { return !text->empty(); },
                                                  .commit = {},
                                                  .held = [text]() -> std::optional<DraftEditors::Fields> {
                                                      if (text->empty()) return std::nullopt;
                                                      return DraftEditors::Fields{{"text", *text}};
                                                  }}));
        }
    }
    void type(const Texts& typed) {
        for (const auto& [key, text] : typed) *texts_.at(key) = text;
    }
    // What the window holds for each card.
    static Texts shownBy(const OrraStudioState& state) {
        Texts shown;
        for (const DraftEditors::Key& key : {addCode, staff, parking, check}) {
            const DraftEditors::Fields* held = state.drafts().heldBy(key);
            shown[key] = held ? held->at("text") : std::string();
        }
        return shown;
    }

private:
    std::map<DraftEditors::Key, std::shared_ptr<std::string>> texts_;
    std::vector<DraftEditors::Registration> listed_;
};

std::string described(const Cards::Texts& texts) {
    std::string all;
    for (const auto& [key, text] : texts) all += key.editor + "/" + key.record + ": \"" + text + "\"\n";
    return all;
}

// The roads out of the cards' screen that keep what they hold.
enum class Road { save, stepAway, quit };
const char* nameOf(Road road) {
    switch (road) {
    case Road::save: return "Ctrl+S";
    case Road::stepAway: return "a step away";
    case Road::quit: return "the quit";
    }
    return "?";
}

// Takes the road and waits for its writes; a window that quits is gone.
void take(Road road, std::unique_ptr<OrraStudioState>& window) {
    switch (road) {
    case Road::save: window->saveProject(); break;
    case Road::stepAway:
        window->goToPipelineStep(window->activePipelineStepID() == OrraPipelineStepID::overview
                                     ? OrraPipelineStepID::dataQuality
                                     : OrraPipelineStepID::overview);
        break;
    case Road::quit:
        EXPECT_TRUE(window->confirmQuitting());
        window.reset();
        return;
    }
    window->flushAreaWrites();
}

// The window goes without another road (its writes landed), letting the project go.
void closeWithoutRoad(std::unique_ptr<OrraStudioState>& window) {
    if (!window) return;
    window->flushAreaWrites();
    window.reset();
}

TEST_F(HeldDraftsTest, EachProjectTakesBackWhatItsCardsHeldInAnotherWindow) {
    const fs::path first = makePackage("First", "First");
    const fs::path second = makePackage("Second", "Second");
    {
        auto state = makeState();
        state->openProject(first);
        auto text = std::make_shared<std::string>("Help from staff");
        const auto listed = holding(*state, text);
        leaveScreen(*state);
        state->openProject(second);
        EXPECT_EQ(heldText(*state), "(nothing)");
        auto other = std::make_shared<std::string>("Waiting times");
        const auto listedToo = holding(*state, other);
        leaveScreen(*state);
        // Back in this window, the first project's card takes its text again.
        state->openProject(first);
        EXPECT_EQ(heldText(*state), "Help from staff");
    }
    {
        auto state = makeState();
        state->openProject(second);
        EXPECT_EQ(heldText(*state), "Waiting times");
        // Emptied, the card holds nothing more: the project's entry goes.
        auto emptied = std::make_shared<std::string>();
        const auto listed = holding(*state, emptied);
        leaveScreen(*state);
        state->openProject(first);
        EXPECT_EQ(heldText(*state), "Help from staff");
    }
    auto state = makeState();
    state->openProject(second);
    EXPECT_EQ(heldText(*state), "(nothing)");
    state->openProject(first);
    EXPECT_EQ(heldText(*state), "Help from staff");
}

TEST_F(HeldDraftsTest, ADamagedValueHoldsNothingAndIsReplaced) {
    const fs::path package = makePackage("Study", "Study");
    ASSERT_TRUE(settings->writeText(OrraStudioState::kHeldDraftsKey, "{\"" + package.string() + "\": [1,"));
    {
        auto state = makeState();
        state->openProject(package);
        EXPECT_EQ(heldText(*state), "(nothing)");
        auto text = std::make_shared<std::string>("Parking");
        const auto listed = holding(*state, text);
        leaveScreen(*state);
    }
    auto state = makeState();
    state->openProject(package);
    EXPECT_EQ(heldText(*state), "Parking");
}

TEST_F(HeldDraftsTest, AValueTheSettingsRefuseIsSaidByTheSaveUntilAWriteLands) {
    const fs::path package = makePackage("Study", "Study");
    auto state = makeState();
    state->openProject(package);
    settings->setFailing(true);
    auto text = std::make_shared<std::string>("Parking");
    const auto listed = holding(*state, text);
    leaveScreen(*state);
    state->flushAreaWrites();
    const std::string notKept(OrraStudioState::kHeldDraftsNotKept);
    EXPECT_EQ(state->statusMessage(), notKept);
    // Still held in this window: the card made again shows it, also after another project.
    EXPECT_EQ(heldText(*state), "Parking");
    state->openProject(makePackage("Other", "Other"));
    state->openProject(package);
    EXPECT_EQ(heldText(*state), "Parking");
    // The window's Save does not cover the failure with its own sentence: it says both.
    const std::string held =
        "Saved all but the unsaved changes in Add code, which cannot be stored yet: they stay on its card.";
    const auto saveSays = [&](const std::string& sentence) {
        state->saveProject();
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return state->statusMessage() == sentence;
        })) << state->statusMessage().value_or("") << "\nexpected: " << sentence;
    };
    saveSays(held + " " + notKept);
    // The settings take it again: the next store writes it, though nothing changed, and the Save says no more.
    settings->setFailing(false);
    saveSays(held);
    state.reset();
    auto next = makeState();
    next->openProject(package);
    EXPECT_EQ(heldText(*next), "Parking");
}

// A card whose draft a road could neither store nor hold is named by the
// window's Save as one that is, never passed over with "Saved.".
TEST_F(HeldDraftsTest, TheSaveNamesEveryDraftNoRoadStored) {
    auto state = makeState();
    state->openProject(makePackage("Study", "Study"));
    bool typed = true;
    const auto listed = state->drafts().add({.name = "Joint display narratives", .hasDraft = [&] { return typed; }});
    state->saveProject();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return state->statusMessage() == "Saved all but the unsaved changes in Joint display narratives, "
                                         "which cannot be stored yet: they stay on its card.";
    })) << state->statusMessage().value_or("");
    typed = false;
    state->saveProject();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return state->statusMessage() == "Saved.";
    })) << state->statusMessage().value_or("");
}

// A package opened by its path or through a link to it (or to its folder)
// is one project: what its cards held comes back on either road.
TEST_F(HeldDraftsTest, APackageOpenedThroughALinkTakesBackWhatItsCardsHeld) {
    const fs::path package = makePackage("Study", "Study");
    fs::create_directory_symlink(package, root / "Linked.vorra");
    fs::create_directory(root / "elsewhere");
    fs::create_directory_symlink(root, root / "elsewhere" / "projects");
    const fs::path byLink = root / "Linked.vorra";
    const fs::path byFolderLink = root / "elsewhere" / "projects" / "Study.vorra";
    const std::pair<fs::path, fs::path> roads[] = {{package, byLink}, {byLink, package}, {byFolderLink, byLink}};
    int n = 0;
    for (const auto& [heldBy, openedBy] : roads) {
        SCOPED_TRACE(heldBy.string() + " then " + openedBy.string());
        const std::string typed = "Waiting times " + std::to_string(++n);
        {
            auto state = makeState();
            state->openProject(heldBy);
            auto text = std::make_shared<std::string>(typed);
            const auto listed = holding(*state, text);
            leaveScreen(*state);
            state->flushAreaWrites();
        }
        auto state = makeState();
        state->openProject(openedBy);
        EXPECT_EQ(heldText(*state), typed);
    }
}

// Two windows in two processes on one settings file (no session bus to make
// them one): each keeps its project's held text, and neither write drops the
// other's, however long ago the window read the settings.
TEST_F(HeldDraftsTest, TwoProcessesOnOneSettingsFileKeepEachOthersHeldText) {
    if (!AnotherAccount::childMayStartThreads()) GTEST_SKIP() << "the second window's writer cannot start in a forked child";
    const QString ini = QString::fromStdString((root / "settings.ini").string());
    const fs::path first = makePackage("First", "First");
    const fs::path second = makePackage("Second", "Second");
    // The first window has read the settings before the second writes.
    auto windowA = makeStateOn(ini);
    windowA->openProject(first);
    auto textA = std::make_shared<std::string>("Help from staff");
    const auto listedA = holding(*windowA, textA);
    leaveScreen(*windowA);
    windowA->flushAreaWrites();

    const StoppedChild windowB = forkStoppedChild([&](int ready) {
        auto state = makeStateOn(ini);
        state->openProject(second);
        auto text = std::make_shared<std::string>("Waiting times");
        const auto listed = holding(*state, text);
        leaveScreen(*state);
        state->flushAreaWrites();
        const char done = heldText(*state) == "Waiting times" ? 'd' : 'f';
        (void)::write(ready, &done, 1);
        ::_exit(0);
    });
    ASSERT_GT(windowB.pid, 0);
    ::waitpid(windowB.pid, nullptr, 0);
    ASSERT_EQ(windowB.said, 'd');

    // The first window's card changes again and is kept again.
    *textA = "Help from staff, at night too";
    leaveScreen(*windowA);
    windowA->flushAreaWrites();
    windowA.reset();

    auto next = makeStateOn(ini);
    next->openProject(second);
    EXPECT_EQ(heldText(*next), "Waiting times") << "the second process's held text was dropped";
    next->openProject(first);
    EXPECT_EQ(heldText(*next), "Help from staff, at night too");
}

// Two windows of one account on one project, in one process or in two on
// one settings file: in turn (the second opens the project once the first
// has left it, and the first comes back to it), or the second opened
// read-only while the first holds it. Each changes its cards (a text set,
// changed, erased) and takes the road out; then a fresh window checks every
// card. A window writes only what its cards changed, so neither drops the
// other's newer text nor brings back a text the other erased, and a
// read-only window's text is kept apart: it never replaces the text of the
// window that holds the project, whose own road out keeps that text.
TEST_F(HeldDraftsTest, TwoWindowsOnOneProjectKeepEachOthersTextCardByCard) {
    using C = Cards;
    int row = 0;
    for (const bool twoProcesses : {false, true}) {
        if (twoProcesses && !AnotherAccount::childMayStartThreads()) continue; // a forked child may not start its writer
        for (const bool readOnly : {false, true}) {
            for (const Road road : {Road::save, Road::stepAway, Road::quit}) {
                SCOPED_TRACE(std::string(twoProcesses ? "two processes / " : "one process / ") +
                             (readOnly ? "the second read-only / " : "in turn / ") + nameOf(road));
                const fs::path place = root / ("row " + std::to_string(++row));
                fs::create_directories(place);
                const fs::path package = place / "Survey.vorra";
                const fs::path other = place / "Other.vorra";
                OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
                OrraProjectArchive::createEmpty(other, "Other", fixedNow());
                const QString ini = QString::fromStdString((place / "settings.ini").string());

                // The second window: it opens the project, shows what the first
                // kept, changes its cards and takes the road; true when it saw
                // what it should.
                C::Texts firstKept, secondTyped;
                const auto second = [&] {
                    if (readOnly) alerts->choiceAnswers = {ChoiceAnswer::second}; // "Open Read-Only"
                    auto window = makeStateOn(ini);
                    window->openProject(package);
                    const bool saw = window->isReadOnly() == readOnly && C::shownBy(*window) == firstKept;
                    Cards cards;
                    cards.make(*window);
                    cards.type(secondTyped);
                    take(road, window);
                    closeWithoutRoad(window);
                    return saw;
                };
                const auto runSecond = [&] {
                    if (!twoProcesses) {
                        EXPECT_TRUE(second()) << "the second window did not show what the first kept";
                        return;
                    }
                    const StoppedChild child = forkStoppedChild([&](int ready) {
                        const char said = second() ? 'd' : 'f';
                        (void)::write(ready, &said, 1);
                        ::_exit(0);
                    });
                    ASSERT_GT(child.pid, 0);
                    ::waitpid(child.pid, nullptr, 0);
                    EXPECT_EQ(child.said, 'd') << "the second window did not show what the first kept";
                };
                const auto freshWindowShows = [&](bool freshReadOnly) {
                    std::unique_ptr<OrraStudioState> holder;
                    if (freshReadOnly) {
                        holder = makeStateOn(ini);
                        holder->openProject(package);
                        alerts->choiceAnswers = {ChoiceAnswer::second};
                    }
                    auto fresh = makeStateOn(ini);
                    fresh->openProject(package);
                    EXPECT_EQ(fresh->isReadOnly(), freshReadOnly);
                    return C::shownBy(*fresh);
                };

                auto first = makeStateOn(ini);
                first->openProject(package);
                Cards cards;
                cards.make(*first);
                if (!readOnly) {
                    cards.type({{C::addCode, "Waiting times"}, {C::staff, "Staff help"}, {C::parking, "Parking"}});
                    take(road, first);
                    // The first window leaves the project, and keeps its own copy of what it read.
                    if (first) {
                        first->openProject(other);
                        first->flushAreaWrites();
                    }
                    firstKept = {{C::addCode, "Waiting times"}, {C::staff, "Staff help"}, {C::parking, "Parking"}, {C::check, ""}};
                    secondTyped = {{C::staff, "Staff help at night"}, {C::parking, ""}, {C::check, "Confirmed by two"}};
                    runSecond();
                    // Coming back, the first window shows the newer texts, not its own older ones.
                    C::Texts expected = {{C::addCode, "Waiting times"}, {C::staff, "Staff help at night"}, {C::parking, ""},
                                         {C::check, "Confirmed by two"}};
                    if (!first) first = makeStateOn(ini);
                    first->openProject(package);
                    EXPECT_EQ(C::shownBy(*first), expected) << described(C::shownBy(*first));
                    cards.make(*first);
                    cards.type({{C::addCode, "Waiting times, longer"}});
                    take(road, first);
                    closeWithoutRoad(first);
                    expected[C::addCode] = "Waiting times, longer";
                    const C::Texts shown = freshWindowShows(false);
                    EXPECT_EQ(shown, expected) << described(shown);
                    continue;
                }
                // The first window holds the project throughout.
                cards.type({{C::addCode, "Waiting times"}, {C::staff, "Staff help"}, {C::check, "Confirmed by two"}});
                take(road == Road::quit ? Road::stepAway : road, first);
                firstKept = {{C::addCode, "Waiting times"}, {C::staff, "Staff help"}, {C::parking, ""}, {C::check, "Confirmed by two"}};
                secondTyped = {{C::addCode, ""}, {C::staff, "Staff help, as read"}, {C::parking, "Parking"}};
                runSecond();
                // The first window's road, nothing changed on its cards since it kept them.
                take(road, first);
                closeWithoutRoad(first);
                // Its texts, and the read-only window's on a card it left empty.
                C::Texts shown = freshWindowShows(false);
                EXPECT_EQ(shown, (C::Texts{{C::addCode, "Waiting times"}, {C::staff, "Staff help"}, {C::parking, "Parking"},
                                           {C::check, "Confirmed by two"}}))
                    << described(shown);
                // A read-only window shows the read-only window's texts first; it
                // could not erase the text the writable window keeps.
                shown = freshWindowShows(true);
                EXPECT_EQ(shown, (C::Texts{{C::addCode, "Waiting times"}, {C::staff, "Staff help, as read"},
                                           {C::parking, "Parking"}, {C::check, "Confirmed by two"}}))
                    << described(shown);
                // A writable window that erases the read-only window's text it shows takes it over:
                // it stays erased, in either kind of window.
                auto taking = makeStateOn(ini);
                taking->openProject(package);
                cards.make(*taking);
                cards.type({{C::parking, ""}});
                take(road, taking);
                closeWithoutRoad(taking);
                EXPECT_EQ(freshWindowShows(false)[C::parking], "");
                EXPECT_EQ(freshWindowShows(true)[C::parking], "");
            }
        }
    }
}

// A package renamed or moved takes its cards' held text along, whatever
// comes to its old place, which takes none of it: another project made there
// later, one of another title made there in the same second, or a copy of the
// package saved there under that name. Moved to another disk (copied, the
// original removed), the copy is the package. An earlier version's entry,
// kept under the path alone, goes with the package from its first open.
TEST_F(HeldDraftsTest, AMovedPackageTakesItsHeldTextAlongAndNothingAtItsOldPlaceTakesIt) {
    using C = Cards;
    const C::Texts typed = {{C::addCode, "Waiting times"}, {C::staff, "Staff help"}, {C::parking, ""}, {C::check, ""}};
    const C::Texts nothing = {{C::addCode, ""}, {C::staff, ""}, {C::parking, ""}, {C::check, ""}};
    struct Move {
        const char* name;
        std::function<fs::path(const fs::path& place, const fs::path& package)> to;
        bool earlierVersion = false;
    };
    const auto renamed = [](const fs::path& place, const fs::path& package) {
        fs::rename(package, place / "Renamed.vorra");
        return place / "Renamed.vorra";
    };
    const Move moves[] = {
        {"renamed in its folder", renamed},
        {"moved to another folder",
         [](const fs::path& place, const fs::path& package) {
             fs::create_directories(place / "Archive");
             fs::rename(package, place / "Archive" / "Wave 1.vorra");
             return place / "Archive" / "Wave 1.vorra";
         }},
        {"renamed to a name that is not UTF-8",
         [](const fs::path& place, const fs::path& package) {
             const fs::path to = place / "Umfrage \xE4.vorra"; // Latin-1
             fs::rename(package, to);
             return to;
         }},
        {"copied to another disk, the original removed",
         [](const fs::path& place, const fs::path& package) {
             fs::copy(package, place / "Copied.vorra", fs::copy_options::recursive);
             fs::remove(place / "Copied.vorra" / ".orra-lock");
             fs::remove_all(package);
             return place / "Copied.vorra";
         }},
        {"an earlier version's entry, then renamed", renamed, true},
    };
    struct Comer {
        const char* name;
        // Makes the other project at the old place; none: a copy of the package saved there.
        std::function<void(const fs::path& old)> make;
    };
    const Comer comers[] = {
        {"another project made there later",
         [](const fs::path& old) { OrraProjectArchive::createEmpty(old, "Survey", fixedNow() + std::chrono::hours(1)); }},
        {"another project of another title made there in the same second",
         [](const fs::path& old) { OrraProjectArchive::createEmpty(old, "Interviews", fixedNow()); }},
        {"a copy of the package saved there", {}},
    };
    int row = 0;
    for (const Move& move : moves) {
        for (const Comer& comer : comers) {
            SCOPED_TRACE(std::string(move.name) + " / " + comer.name);
            settings = std::make_shared<InMemorySettingsStore>();
            const fs::path place = root / ("row " + std::to_string(++row));
            fs::create_directories(place);
            // Its name is not its title, so a copy saved at its place is titled apart.
            const fs::path package = place / "Wave 1.vorra";
            OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
            {
                auto window = makeState();
                if (move.earlierVersion) {
                    ASSERT_TRUE(settings->writeData(
                        OrraStudioState::kHeldDraftsKey,
                        nlohmann::json{{fs::canonical(package).string(),
                                        {{{"editor", "Add code"}, {"record", ""}, {"fields", {{"text", "Waiting times"}}}},
                                         {{"editor", "Theme"}, {"record", "theme-staff"}, {"fields", {{"text", "Staff help"}}}}}}}
                            .dump()));
                    window->openProject(package);
                    EXPECT_EQ(C::shownBy(*window), typed) << "the earlier version's entry";
                } else {
                    window->openProject(package);
                    Cards cards;
                    cards.make(*window);
                    cards.type(typed);
                    leaveScreen(*window);
                }
                window->flushAreaWrites();
            }
            const fs::path moved = move.to(place, package);
            if (comer.make) {
                comer.make(package);
            } else {
                auto window = makeState();
                window->openProject(moved);
                dialogs->saveAnswers.push_back(package);
                ASSERT_TRUE(window->saveProjectCopy());
                window->flushAreaWrites();
                ASSERT_TRUE(fs::exists(package / "manifest.json"));
            }
            {
                auto window = makeState();
                window->openProject(package);
                EXPECT_EQ(window->projectURL(), package);
                EXPECT_EQ(C::shownBy(*window), nothing) << "at the old place: " << described(C::shownBy(*window));
                window->openProject(moved);
                EXPECT_EQ(C::shownBy(*window), typed) << "moved: " << described(C::shownBy(*window));
                window->flushAreaWrites();
            }
            // A fresh window, in either order.
            auto window = makeState();
            window->openProject(moved);
            EXPECT_EQ(C::shownBy(*window), typed) << "moved, a fresh window: " << described(C::shownBy(*window));
            window->openProject(package);
            EXPECT_EQ(C::shownBy(*window), nothing) << "at the old place, a fresh window";
        }
    }
}

// A copy beside the package (the same manifest) takes nothing of what the
// package's cards hold while the package is in its place.
TEST_F(HeldDraftsTest, ACopyBesideThePackageTakesNothingOfIt) {
    using C = Cards;
    const fs::path package = makePackage("Study", "Study");
    const C::Texts typed = {{C::addCode, "Waiting times"}, {C::staff, ""}, {C::parking, "Parking"}, {C::check, ""}};
    {
        auto window = makeState();
        window->openProject(package);
        Cards cards;
        cards.make(*window);
        cards.type(typed);
        leaveScreen(*window);
        window->flushAreaWrites();
    }
    const fs::path copy = root / "Study duplicate.vorra";
    fs::copy(package, copy, fs::copy_options::recursive);
    fs::remove(copy / ".orra-lock");
    auto window = makeState();
    window->openProject(copy);
    EXPECT_EQ(C::shownBy(*window), (C::Texts{{C::addCode, ""}, {C::staff, ""}, {C::parking, ""}, {C::check, ""}}));
    window->openProject(package);
    EXPECT_EQ(C::shownBy(*window), typed);
}

} // namespace
} // namespace held_drafts_tests
