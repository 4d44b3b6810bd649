// What a card holds that no button of its may store is kept with the project
// it was typed in, in the user's settings: another window on the same
// settings takes it back for that project only, whether it opens the package
// by its own path or through a link, and a window of another process on the
// same settings file keeps it too; a damaged value keeps nothing and is
// replaced, and a value the settings refuse is said, by the window's Save
// too, until a write of it lands. The window's Save names every card whose
// draft no road stored.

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
    // Still held in this window: the card made again shows it.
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

} // namespace
} // namespace held_drafts_tests
