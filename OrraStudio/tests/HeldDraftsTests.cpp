// What a card holds that no button of its may store is kept with the project
// it was typed in, in the user's settings: another window on the same
// settings takes it back for that project only, a damaged value keeps nothing
// and is replaced, and a value the settings refuse is said.

#include "StateTestSupport.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

TEST_F(HeldDraftsTest, AValueTheSettingsRefuseIsSaid) {
    const fs::path package = makePackage("Study", "Study");
    auto state = makeState();
    state->openProject(package);
    settings->setFailing(true);
    auto text = std::make_shared<std::string>("Parking");
    const auto listed = holding(*state, text);
    leaveScreen(*state);
    state->flushAreaWrites();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return state->statusMessage() ==
               "Could not keep the unsaved changes that cannot be stored yet: the settings could not be written.";
    })) << state->statusMessage().value_or("");
    // Still held in this window: the card made again shows it.
    EXPECT_EQ(heldText(*state), "Parking");
}

} // namespace
} // namespace held_drafts_tests
