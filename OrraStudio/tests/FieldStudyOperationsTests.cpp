// The field study in the workspace state: its edits and the local draft
// each one saves, the New Field Study question, and the draft a new state
// starts from.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "OrraStudio/state/QSettingsStore.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "testing/StoppedChild.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace field_study_operations_tests {
using namespace orra;
using namespace orra::testing;

namespace {

constexpr std::string_view kDraftKey = OrraFieldWorkspaceStore::draftKey;
const std::string kNotice(OrraStudioState::kFieldDraftNotice);

class FieldStudyOperationsTest : public StateTest {
protected:
    // The draft as stored once the queued writes are done; absent when none.
    std::optional<OrraFieldWorkspace> storedDraft(OrraStudioState& state) {
        state.flushAreaWrites();
        if (!settings->readData(kDraftKey)) return std::nullopt;
        return OrraFieldWorkspaceStore::loadDraft(*settings);
    }

    // The held study equals the draft but for the time the draft was stamped with.
    void expectDraftMatches(OrraStudioState& state) {
        std::optional<OrraFieldWorkspace> draft = storedDraft(state);
        ASSERT_TRUE(draft);
        draft->updatedAt = state.fieldWorkspaceStorage().updatedAt;
        EXPECT_EQ(*draft, state.fieldWorkspaceStorage());
    }

    std::vector<std::string> caseIDs(const OrraStudioState& state) {
        std::vector<std::string> ids;
        for (const OrraFieldCase& fieldCase : state.fieldWorkspaceStorage().cases) ids.push_back(fieldCase.id);
        return ids;
    }
};

TEST_F(FieldStudyOperationsTest, ANewStudyOpensOnTheInstrumentWithNoActiveCase) {
    auto state = makeState();
    state->setFieldScreen(OrraFieldScreen::collect);
    state->startNewFieldStudy();
    EXPECT_TRUE(alerts->choiceRequests.empty()) << "an untouched study needs no question";
    EXPECT_TRUE(state->isFieldStudioActive());
    EXPECT_EQ(state->fieldScreen(), OrraFieldScreen::instrument);
    EXPECT_EQ(state->fieldStatusMessage(), kNotice);
    EXPECT_EQ(caseIDs(*state), std::vector<std::string>{"P001"});
    EXPECT_EQ(state->fieldWorkspaceStorage().activeCaseIndex, -1);
    expectDraftMatches(*state);
    EXPECT_FALSE(state->isDirty());
}

TEST_F(FieldStudyOperationsTest, EditsChangeTheStudyAndEachSavesTheDraft) {
    auto state = makeState();
    state->startNewFieldStudy();
    state->addFieldInstrumentItem("likert");
    state->addFieldInstrumentItem("choice");
    state->addFieldPrompt();
    const std::string first = state->fieldWorkspaceStorage().instrument[0].id;
    const std::string promptID = state->fieldWorkspaceStorage().prompts[0].id;

    struct Step {
        const char* what;
        std::function<void(OrraStudioState&)> edit;
        std::function<void(const OrraFieldWorkspace&)> check;
    };
    const std::vector<Step> steps = {
        {"a rating without an active case stores nothing",
         [&](OrraStudioState& s) { s.updateFieldRating(first, [](OrraFieldRating& r) { r.value = "4"; }); },
         [&](const OrraFieldWorkspace& w) { EXPECT_TRUE(w.cases[0].ratings.empty()); }},
        {"an answer without an active case stores nothing",
         [&](OrraStudioState& s) { s.updateFieldOpenResponse(promptID, "x"); },
         [&](const OrraFieldWorkspace& w) { EXPECT_TRUE(w.cases[0].openResponses.empty()); }},
        {"adding a case makes it active", [](OrraStudioState& s) { s.addFieldCase(); },
         [](const OrraFieldWorkspace& w) {
             EXPECT_EQ(w.cases.back().id, "P002");
             EXPECT_EQ(w.activeCaseIndex, 1);
         }},
        {"a rating of the active case starts empty",
         [&](OrraStudioState& s) { s.updateFieldRating(first, [](OrraFieldRating& r) { r.follow = "why"; }); },
         [&](const OrraFieldWorkspace& w) {
             EXPECT_EQ(w.cases[1].ratings.at(first), (OrraFieldRating{"", "why", "", std::nullopt}));
         }},
        {"an empty answer is stored", [&](OrraStudioState& s) { s.updateFieldOpenResponse(promptID, ""); },
         [&](const OrraFieldWorkspace& w) { EXPECT_EQ(w.cases[1].openResponses.at(promptID), ""); }},
        {"choosing a case", [](OrraStudioState& s) { s.selectFieldCase(0); },
         [](const OrraFieldWorkspace& w) { EXPECT_EQ(w.activeCaseIndex, 0); }},
        {"an item update by an unknown id changes nothing",
         [](OrraStudioState& s) { s.updateFieldInstrumentItem("missing", [](OrraFieldInstrumentItem& i) { i.label = "x"; }); },
         [](const OrraFieldWorkspace& w) { EXPECT_EQ(w.instrument[0].label, ""); }},
        {"a study field through the edit rule",
         [](OrraStudioState& s) { s.updateFieldWorkspace([](OrraFieldWorkspace& w) { w.study.title = "Harbour"; }); },
         [](const OrraFieldWorkspace& w) { EXPECT_EQ(w.study.title, "Harbour"); }},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(settings->remove(kDraftKey));
        state->setFieldStatusMessage(std::nullopt);
        step.edit(*state);
        SCOPED_TRACE(step.what);
        step.check(state->fieldWorkspaceStorage());
        EXPECT_EQ(state->fieldStatusMessage(), kNotice);
        expectDraftMatches(*state);
    }
    EXPECT_FALSE(state->isDirty());
}

TEST_F(FieldStudyOperationsTest, OutOfRangeSelectionDoesNothingAtAll) {
    auto state = makeState();
    state->startNewFieldStudy();
    state->flushAreaWrites();
    ASSERT_TRUE(settings->remove(kDraftKey));
    state->setFieldStatusMessage("before");
    for (std::int64_t index : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{99}}) state->selectFieldCase(index);
    EXPECT_EQ(state->fieldStatusMessage(), "before");
    EXPECT_FALSE(storedDraft(*state));
    EXPECT_EQ(state->fieldWorkspaceStorage().activeCaseIndex, -1);
}

TEST_F(FieldStudyOperationsTest, CaseIdsComeFromTheCount) {
    auto state = makeState();
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P003")};
    state->setFieldWorkspaceStorage(w);
    state->addFieldCase();
    EXPECT_EQ(caseIDs(*state), (std::vector<std::string>{"P001", "P003", "P003"}));
    EXPECT_EQ(state->fieldWorkspaceStorage().activeCaseIndex, 2);

    w.cases.assign(999, OrraFieldCase::makeDefault("P"));
    state->setFieldWorkspaceStorage(w);
    state->addFieldCase();
    EXPECT_EQ(state->fieldWorkspaceStorage().cases.back().id, "P1000");
}

TEST_F(FieldStudyOperationsTest, UpdatesChangeTheFirstMatchAndDeletesEveryMatchInEveryCase) {
    auto state = makeState();
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.instrument = {{"I", "first", "likert", "", "Explains", {}}, {"J", "", "likert", "", "Explains", {}},
                    {"I", "second", "likert", "", "Explains", {}}};
    w.prompts = {{"Q", "first", "Expands"}, {"Q", "second", "Expands"}, {"R", "keep", "Expands"}};
    w.instrument[1].follow = "Q";
    w.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002")};
    for (OrraFieldCase& c : w.cases) {
        c.ratings["I"] = {"4", "", "", std::nullopt};
        c.ratings["J"] = {"2", "", "", std::nullopt};
        c.openResponses["Q"] = "a";
        c.openResponses["R"] = "b";
    }
    state->setFieldWorkspaceStorage(w);

    state->updateFieldInstrumentItem("I", [](OrraFieldInstrumentItem& item) { item.label = "changed"; });
    state->updateFieldPrompt("Q", [](OrraFieldPrompt& prompt) { prompt.prompt = "changed"; });
    EXPECT_EQ(state->fieldWorkspaceStorage().instrument[0].label, "changed");
    EXPECT_EQ(state->fieldWorkspaceStorage().instrument[2].label, "second");
    EXPECT_EQ(state->fieldWorkspaceStorage().prompts[0].prompt, "changed");
    EXPECT_EQ(state->fieldWorkspaceStorage().prompts[1].prompt, "second");

    state->deleteFieldInstrumentItem("I");
    state->deleteFieldPrompt("Q");
    const OrraFieldWorkspace& after = state->fieldWorkspaceStorage();
    ASSERT_EQ(after.instrument.size(), 1u);
    EXPECT_EQ(after.instrument[0].follow, "Q"); // a follow-up naming the prompt stays
    ASSERT_EQ(after.prompts.size(), 1u);
    for (const OrraFieldCase& c : after.cases) {
        EXPECT_EQ(c.ratings.size(), 1u) << c.id;
        EXPECT_TRUE(c.ratings.contains("J")) << c.id;
        EXPECT_EQ(c.openResponses, (OrraFieldMap<std::string>{{"R", "b"}})) << c.id;
    }
    expectDraftMatches(*state);
    EXPECT_FALSE(state->isDirty());
}

TEST_F(FieldStudyOperationsTest, NewFieldStudyAsksBeforeReplacingAStudyInProgress) {
    struct Case {
        ChoiceAnswer answer;
        bool active;
        std::string title;
    };
    for (const Case& c : {Case{ChoiceAnswer::cancel, false, "Harbour"}, Case{ChoiceAnswer::first, true, "Harbour"},
                          Case{ChoiceAnswer::second, true, "Untitled Mixed Methods Study"}}) {
        auto state = makeState();
        state->updateFieldWorkspace([](OrraFieldWorkspace& w) { w.study.title = "Harbour"; });
        state->setFieldScreen(OrraFieldScreen::fieldNotes);
        alerts->choiceRequests.clear();
        alerts->choiceAnswers = {c.answer};
        state->startNewFieldStudy();
        ASSERT_EQ(alerts->choiceRequests.size(), 1u);
        const ChoiceRequest& request = alerts->choiceRequests[0];
        EXPECT_EQ(request.message, "Continue the field study in progress or start a new one?");
        EXPECT_EQ(std::tie(request.firstTitle, request.secondTitle, request.cancelTitle),
                  std::tie("Continue", "Start New", "Cancel"));
        EXPECT_EQ(state->isFieldStudioActive(), c.active);
        EXPECT_EQ(state->fieldWorkspaceStorage().study.title, c.title);
        EXPECT_EQ(state->fieldScreen(), c.answer == ChoiceAnswer::second ? OrraFieldScreen::instrument : OrraFieldScreen::fieldNotes);
    }
}

// A case edit hands the writer that case alone: the draft must still be the
// whole study after edits in several cases, a burst of keystrokes (writes
// replacing one another) and a study replaced between two case edits.
TEST_F(FieldStudyOperationsTest, TheDraftIsTheWholeStudyAfterCaseEdits) {
    auto state = makeState();
    state->startNewFieldStudy();
    state->addFieldCase();
    state->updateActiveFieldCase([](OrraFieldCase& c) { c.fieldNote = "second"; });
    state->selectFieldCase(0);
    std::string typed;
    for (const char key : std::string("harbour")) {
        typed.push_back(key);
        state->updateActiveFieldCase([&](OrraFieldCase& c) { c.fieldNote = typed; });
    }
    state->updateFieldRating("ITEM", [](OrraFieldRating& r) { r.value = "4"; });
    expectDraftMatches(*state);
    EXPECT_EQ(state->fieldWorkspaceStorage().cases[1].fieldNote, "second");

    // Replaced whole, with other content in the case not edited afterwards.
    OrraFieldWorkspace other = state->fieldWorkspaceStorage();
    other.cases[1].fieldNote = "from the package";
    other.cases.push_back(OrraFieldCase::makeDefault("P003"));
    state->setFieldWorkspaceStorage(other);
    state->updateActiveFieldCase([](OrraFieldCase& c) { c.site = "Quay"; });
    expectDraftMatches(*state);
    EXPECT_EQ(state->fieldWorkspaceStorage().cases[1].fieldNote, "from the package");
}

TEST_F(FieldStudyOperationsTest, TheStateStartsFromTheDraftSoAStudyCanBeReturnedTo) {
    {
        auto state = makeState();
        state->startNewFieldStudy();
        state->addFieldCase();
        state->updateFieldWorkspace([](OrraFieldWorkspace& w) { w.study.purpose = "Why crews stay."; });
        state->setFieldStudioActive(false);
    } // queued draft writes finish with the state
    auto relaunched = makeState();
    EXPECT_EQ(relaunched->fieldWorkspaceStorage().study.purpose, "Why crews stay.");
    EXPECT_EQ(caseIDs(*relaunched), (std::vector<std::string>{"P001", "P002"}));
    EXPECT_FALSE(relaunched->isFieldStudioActive());
}

// Two processes on one settings folder each saving the draft (beside this
// window, one that keeps no claim on it, as earlier versions did): A saves a
// study with a recording, B (another process) loads it, adds one and saves,
// then A saves again with its media unchanged. The next
// start has A's study with A's recording; a start that finds the draft's
// media gone says so.
// A quit while the draft of the latest edits is written (its new media held
// at one stop check, where they would never end by themselves), at every
// stop check of that write, with a study that gained a large recording and
// one that gained many media: the quit asks, the researcher having been told
// the edits were saved locally. "Finish the Draft" writes it to its end and
// the next start has the edits, media and all; "Discard" quits and the next
// start has the draft in place whole; "Cancel" keeps the window and the
// draft is written again.
TEST_F(FieldStudyOperationsTest, AQuitWhileTheDraftIsWrittenKeepsTheEditsOrAsks) {
    const std::vector<OrraFieldMediaFile> kept{{"a.m4a", "first recording"}};
    std::vector<OrraFieldMediaFile> grown = kept;
    grown.push_back({"b.m4a", std::string(3 << 20, 'b')});
    std::vector<OrraFieldMediaFile> many = kept;
    for (int i = 0; i < 5000; ++i) many.push_back({"m" + std::to_string(i) + ".png", std::string(1, 'x')});
    const auto edit = [](std::string title, std::vector<OrraFieldMediaFile> media) {
        return [title = std::move(title), media = std::move(media)](OrraFieldWorkspace& w) {
            w.study.title = title;
            w.mediaFiles = media;
        };
    };
    int run = 0;
    for (const auto& [title, media] : {std::pair{"With a second recording", grown}, std::pair{"With many media", many}}) {
        SCOPED_TRACE(title);
        const auto start = [&](const std::filesystem::path& ini) { return makeStateOn(QString::fromStdString(ini.string())); };
        const auto keptDraft = [&](const std::filesystem::path& ini) {
            auto window = start(ini);
            window->updateFieldWorkspace(edit("Kept", kept));
            window->flushAreaWrites();
            return window;
        };
        int checks = 0;
        {
            auto window = keptDraft(root / ("counted-" + std::to_string(run++) + ".ini"));
            HeldStoppableWork counting(std::numeric_limits<int>::max());
            window->updateFieldWorkspace(edit(title, media));
            window->flushAreaWrites();
            checks = counting.checks();
        }
        ASSERT_GT(checks, 0) << "the draft's write is no long write";
        for (int stop = 0; stop < checks; ++stop)
            for (const ChoiceAnswer answer : {ChoiceAnswer::first, ChoiceAnswer::second, ChoiceAnswer::cancel}) {
                SCOPED_TRACE("quit at check " + std::to_string(stop) + " of " + std::to_string(checks) + ", answered " +
                             std::to_string(static_cast<int>(answer)));
                const std::filesystem::path ini = root / ("quit-" + std::to_string(run++) + ".ini");
                auto window = keptDraft(ini);
                alerts->choiceRequests.clear();
                {
                    HeldStoppableWork held(stop);
                    window->updateFieldWorkspace(edit(title, media));
                    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
                    alerts->choiceAnswers = {answer};
                    EXPECT_EQ(window->confirmQuitting(), answer != ChoiceAnswer::cancel);
                }
                ASSERT_EQ(alerts->choiceRequests.size(), 1u) << "the quit asked nothing";
                EXPECT_EQ(alerts->choiceRequests[0].message, "Your latest field study edits are not in the local draft yet.");
                if (answer == ChoiceAnswer::cancel) window->flushAreaWrites(); // written again
                window.reset();
                auto next = start(ini);
                const bool edited = answer != ChoiceAnswer::second;
                EXPECT_EQ(next->fieldWorkspaceStorage().study.title, edited ? title : "Kept");
                EXPECT_EQ(next->fieldWorkspaceStorage().mediaFiles, edited ? media : kept);
                EXPECT_EQ(next->fieldStatusMessage(), std::nullopt);
            }
    }
}

TEST_F(FieldStudyOperationsTest, TheDraftsMediaSurviveTwoProcessesOnOneSettingsFolder) {
    const QString ini = QString::fromStdString((root / "settings.ini").string());
    const auto start = [&] { return makeStateOn(ini); };
    auto windowA = start();
    windowA->updateFieldWorkspace([](OrraFieldWorkspace& w) { w.mediaFiles.push_back({"a.m4a", "first recording"}); });
    windowA->flushAreaWrites();

    const auto windowB = forkStoppedChild([&](int ready) {
        QSettingsStore settings(ini);
        OrraFieldWorkspaceStore::StoredMedia stored;
        OrraFieldWorkspace study = OrraFieldWorkspaceStore::loadDraft(settings, &stored);
        study.mediaFiles.push_back({"b.m4a", "second recording"});
        const char saved = study.mediaFiles.size() == 2 && OrraFieldWorkspaceStore::saveDraft(settings, study, stored) ? '1' : '0';
        (void)::write(ready, &saved, 1);
        waitToBeKilled();
    });
    ASSERT_GT(windowB.pid, 0);
    ::kill(windowB.pid, SIGKILL);
    ::waitpid(windowB.pid, nullptr, 0);
    ASSERT_EQ(windowB.said, '1');

    windowA->updateFieldWorkspace([](OrraFieldWorkspace& w) { w.study.title = "Saved again by A"; });
    windowA->flushAreaWrites();
    EXPECT_EQ(windowA->fieldStatusMessage(), kNotice);
    windowA.reset();

    auto next = start();
    EXPECT_EQ(next->fieldWorkspaceStorage().study.title, "Saved again by A");
    EXPECT_EQ(next->fieldWorkspaceStorage().mediaFiles, (std::vector<OrraFieldMediaFile>{{"a.m4a", "first recording"}}));
    EXPECT_EQ(next->fieldStatusMessage(), std::nullopt);
    next.reset();

    QSettingsStore settings(ini);
    for (const std::string_view key : OrraFieldWorkspaceStore::mediaKeys) ASSERT_TRUE(settings.remove(key));
    auto withoutMedia = start();
    EXPECT_EQ(withoutMedia->fieldWorkspaceStorage().study.title, "Saved again by A");
    EXPECT_EQ(withoutMedia->fieldStatusMessage(),
              "Loaded the local draft. 1 media file the study names is missing: a.m4a.");
    EXPECT_TRUE(withoutMedia->fieldStatusIsFailure());
}

// Two windows' draft saves overlap: A has stored its draft and is about to
// remove the media value it does not name when B, another process on the
// same settings, saves its own (the order a few milliseconds' overlap, or a
// large media value's write, gives). The next start has the last draft with
// every media file it names.
TEST_F(FieldStudyOperationsTest, OverlappingDraftSavesNeverRemoveTheStoredDraftsMedia) {
    const QString ini = QString::fromStdString((root / "settings.ini").string());
    const auto saveWithMedia = [&](const std::string& name, const std::string& bytes) {
        QSettingsStore settings(ini);
        OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
        study.study.title = "Saved by " + name;
        study.mediaFiles.push_back({name + ".m4a", bytes});
        OrraFieldWorkspaceStore::StoredMedia stored;
        return OrraFieldWorkspaceStore::saveDraft(settings, study, stored);
    };
    using Step = OrraFieldWorkspaceStore::SaveStep;
    int goOn[2];
    ASSERT_EQ(::pipe(goOn), 0);
    // A stops where its draft is stored and the other media value not yet removed.
    const auto windowA = forkStoppedChild([&](int ready) {
        ::close(goOn[1]);
        OrraFieldWorkspaceStore::setSaveStepProbeForTesting([&](Step step) {
            if (step != Step::removingOtherMedia) return;
            char go = 0;
            (void)::write(ready, "A", 1);
            (void)::read(goOn[0], &go, 1);
        });
        ::_exit(saveWithMedia("a", "first recording") ? 0 : 2);
    });
    ::close(goOn[0]);
    ASSERT_GT(windowA.pid, 0);
    ASSERT_EQ(windowA.said, 'A');
    // B saves meanwhile: it says when it waits for A, or else when it is done.
    const auto windowB = forkStoppedChild([&](int ready) {
        bool said = false;
        OrraFieldWorkspaceStore::setSaveStepProbeForTesting([&](Step step) {
            if (step == Step::waitingForAnotherWriter && !std::exchange(said, true)) (void)::write(ready, "w", 1);
        });
        const bool saved = saveWithMedia("b", "second recording");
        if (!said) (void)::write(ready, "d", 1);
        ::_exit(saved ? 0 : 2);
    });
    ASSERT_GT(windowB.pid, 0);
    (void)::write(goOn[1], "g", 1);
    ::close(goOn[1]);
    for (const pid_t window : {windowA.pid, windowB.pid}) {
        int status = 0;
        ASSERT_EQ(::waitpid(window, &status, 0), window);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }

    const auto next = makeStateOn(ini);
    EXPECT_EQ(next->fieldStatusMessage(), std::nullopt) << *next->fieldStatusMessage();
    const OrraFieldWorkspace& loaded = next->fieldWorkspaceStorage();
    ASSERT_EQ(loaded.mediaFiles.size(), 1u) << loaded.study.title;
    EXPECT_EQ(loaded.mediaFiles[0].fileName, loaded.study.title == "Saved by a" ? "a.m4a" : "b.m4a");
    EXPECT_EQ(loaded.mediaFiles[0].data, loaded.study.title == "Saved by a" ? "first recording" : "second recording");
}

// Without a session bus two studios run on one settings folder (each its own
// process). The first keeps the draft; the second starts from it, says it is
// kept elsewhere, and never replaces it: whichever studio edits last and
// whichever quits first, the next start has the edit the first called
// "Draft saved locally". Once the first is gone, killed or not, the next
// studio keeps the draft again.
TEST_F(FieldStudyOperationsTest, TwoStudiosOnOneSettingsFolderNeverReplaceTheDraftEitherCalledSaved) {
    const std::string heldElsewhere(OrraStudioState::kFieldDraftHeldElsewhere);
    const auto titled = [](std::string title) {
        return [title = std::move(title)](OrraFieldWorkspace& w) { w.study.title = title; };
    };
    int run = 0;
    for (const bool firstQuitsFirst : {true, false}) {
        SCOPED_TRACE(firstQuitsFirst ? "the first quits first" : "the second quits first");
        const QString ini = QString::fromStdString((root / ("settings-" + std::to_string(run++) + ".ini")).string());
        auto first = makeStateOn(ini);
        first->updateFieldWorkspace(titled("Before both"));
        first->flushAreaWrites();
        auto second = makeStateOn(ini);
        EXPECT_EQ(second->fieldWorkspaceStorage().study.title, "Before both") << "the second starts from the draft";
        EXPECT_EQ(second->fieldStatusMessage(), heldElsewhere);
        EXPECT_TRUE(second->fieldStatusIsFailure());

        first->updateFieldWorkspace(titled("Saved by the first"));
        first->flushAreaWrites();
        EXPECT_EQ(first->fieldStatusMessage(), kNotice);
        second->updateFieldWorkspace(titled("Edited in the second"));
        second->addFieldCase();
        second->flushAreaWrites();
        EXPECT_EQ(second->fieldStatusMessage(), heldElsewhere) << "the second called its edit saved";
        EXPECT_TRUE(second->fieldStatusIsFailure());

        if (firstQuitsFirst) {
            first.reset();
            second->updateFieldWorkspace(titled("Edited in the second once the first quit"));
            second->flushAreaWrites();
            EXPECT_EQ(second->fieldStatusMessage(), heldElsewhere);
            second.reset();
        } else {
            second.reset();
            first.reset();
        }
        auto next = makeStateOn(ini);
        EXPECT_EQ(next->fieldWorkspaceStorage().study.title, "Saved by the first");
        EXPECT_EQ(next->fieldStatusMessage(), std::nullopt);
    }

    // A studio in another process keeps the draft until it is killed.
    const QString ini = QString::fromStdString((root / "killed.ini").string());
    const auto holder = forkStoppedChild([&](int ready) {
        QSettingsStore settings(ini);
        const auto claim = settings.claim(kDraftKey);
        (void)::write(ready, claim ? "1" : "0", 1);
        waitToBeKilled();
    });
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(holder.said, '1');
    EXPECT_EQ(makeStateOn(ini)->fieldStatusMessage(), heldElsewhere);
    ::kill(holder.pid, SIGKILL);
    ::waitpid(holder.pid, nullptr, 0);
    auto after = makeStateOn(ini);
    EXPECT_EQ(after->fieldStatusMessage(), std::nullopt);
    after->addFieldCase();
    after->flushAreaWrites();
    EXPECT_EQ(after->fieldStatusMessage(), kNotice);
}

TEST_F(FieldStudyOperationsTest, ADraftThatCannotBeStoredIsReported) {
    auto state = makeState();
    state->startNewFieldStudy();
    state->flushAreaWrites();
    settings->setFailing(true);
    state->addFieldPrompt();
    state->flushAreaWrites();
    EXPECT_EQ(state->fieldStatusMessage(), "Could not save the local draft: the study could not be stored in the "
                                           "preferences. Save a .vorrafield package to keep your changes.");
    EXPECT_FALSE(state->isDirty());
    settings->setFailing(false);
    state->addFieldPrompt();
    state->flushAreaWrites();
    EXPECT_EQ(state->fieldStatusMessage(), kNotice);
}

} // namespace
}  // namespace field_study_operations_tests
