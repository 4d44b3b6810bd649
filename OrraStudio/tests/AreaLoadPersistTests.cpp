// The area files while a project opens and after edits: defaults for missing
// or damaged files, damaged files kept aside instead of overwritten, writes
// only with an open project, and the repairs the loaders make against the
// dataset and the codebook.

#include "StateTestSupport.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

namespace area_load_persist_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;
using vantrel::UUID;
using vantrel::VariableKind;

namespace {

// Adds to StateTest a lookup of the copies that an open sets aside when an area file cannot be
// read.
class AreaLoadPersistTest : public StateTest {
protected:
    // Files in the folder whose name starts with the stem and carries the
    // "unreadable" mark.
    static std::vector<fs::path> setAside(const fs::path& folder, const std::string& stem) {
        std::vector<fs::path> found;
        // A missing folder gives an empty list instead of letting directory_iterator throw.
        if (!fs::exists(folder)) return found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // Only the prefix is compared, so any suffix after the dash matches. Three area files
            // share the stem "workspace", which is why callers search the damaged file's own
            // folder.
            if (name.starts_with(stem + ".unreadable-")) found.push_back(entry.path());
        }
        return found;
    }
};

// One bad record in an area file used to make the whole area silently start
// from its defaults and be overwritten by the next edit (a whole codebook and
// its coding lost to one bad date). The file is now kept aside and the open
// says so.
TEST_F(AreaLoadPersistTest, ADamagedAreaFileIsKeptAsideAndReported) {
    // Each row damages one area file. Its bytes are either not JSON at all, as in "[{]", or JSON
    // whose field has the wrong type or value.
    struct Case {
        const char* file;   // inside the package
        const char* stem;
        const char* bytes;  // decodes as JSON but not as the record, or not at all
        const char* described;
    };
    // Six rows, one per area file the open reads. Each row expects its own phrase in the status.
    const std::vector<Case> cases = {
        {"analysis/quant-settings.json", "quant-settings", R"({"constructName": 3})", "the quantitative settings"},
        {"qual/workspace.json", "workspace",
         R"({"codes": [{"id": "not-a-uuid", "name": "A", "definition": "", "createdAt": "2026-01-01T00:00:00Z"}]})",
         "the qualitative workspace"},
        {"qual/ai-suggestions.json", "ai-suggestions", "[{]", "the AI suggestions"},
        {"qual/ai-settings.json", "ai-settings", R"({"assistEnabled": "yes"})", "the AI settings"},
        {"integration/workspace.json", "workspace", R"({"jointDisplays": [{"id": 1}]})", "the integration workspace"},
        {"report/workspace.json", "workspace", R"({"formatVersion": 1})", "the report settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The row's index, taken as &c - cases.data(), keeps package names apart. For example, the
        // second row gives "Pworkspace1", so the three "workspace" rows never share a package.
        const fs::path package = makePackage(std::string("P") + c.stem + vantrel::numtext::integer(&c - cases.data()), "Study");
        const fs::path file = package / c.file;
        write(file, c.bytes);

        auto state = makeState();
        // The open must not fail on the damaged file. It replaces that area with its defaults and
        // carries on.
        state->openProject(package);

        // The open succeeds with the area's defaults...
        EXPECT_EQ(state->projectURL(), package);
        // ASSERT rather than EXPECT, because the message is dereferenced on the next line.
        ASSERT_TRUE(state->statusMessage());
        const std::string& status = *state->statusMessage();
        EXPECT_TRUE(status.starts_with("Opened Study. ")) << status;
        EXPECT_NE(status.find("could not be read"), std::string::npos) << status;
        // The status names the area in words, not by its file name, and ends the sentence with a
        // full stop.
        EXPECT_NE(status.find("the defaults are used for " + std::string(c.described) + "."), std::string::npos) << status;
        // ...and the damaged bytes are still on disk under another name.
        const auto kept = setAside(file.parent_path(), c.stem);
        // Exactly one copy means a single open set the bytes aside once.
        ASSERT_EQ(kept.size(), 1u);
        // The copy holds the damaged bytes unchanged, byte for byte.
        EXPECT_EQ(vantrel::Files::readAll(kept[0]), c.bytes);
        EXPECT_NE(status.find(kept[0].filename().string()), std::string::npos) << status;
        // The original path is gone, so the file was moved aside rather than copied. The save
        // below therefore writes to an empty place.
        EXPECT_FALSE(fs::exists(file));

        // Save writes fresh defaults and the kept copy stays.
        state->saveProject();
        // Area writes run in the background. Flushing waits for them, so the disk checks that
        // follow see what the save wrote.
        state->flushAreaWrites();
        EXPECT_EQ(state->statusMessage(), "Saved.");
        EXPECT_TRUE(fs::is_regular_file(file));
        // Writing fresh defaults leaves the kept copy alone.
        EXPECT_EQ(vantrel::Files::readAll(kept[0]), c.bytes);
    }
}

TEST_F(AreaLoadPersistTest, MissingAreaFilesGiveTheDefaultsWithoutAMessage) {
    const auto package = makePackage("P", "Study");
    auto state = makeState();

    // Non-default records before the open, to see that the open replaces them.
    auto quant = state->quantSettingsStorage();
    quant.constructName = "Other";
    state->setQuantSettingsStorage(quant);
    // Both flags false, the opposite of the defaults checked after the open.
    state->setQualAIProjectSettingsStorage({.assistEnabled = false, .preferCloudWhenAvailable = false});
    auto report = state->reportWorkspaceStorage();
    report.maxQuotes = 12;
    state->setReportWorkspaceStorage(report);

    state->openProject(package);

    // Exact equality: when no file is missing or damaged, nothing follows "Opened Study.".
    EXPECT_EQ(state->statusMessage(), "Opened Study.");
    EXPECT_EQ(state->quantSettingsStorage(), OrraQuantSettings{});
    EXPECT_EQ(state->qualAIProjectSettingsStorage(),
              (OrraQualAIProjectSettings{.assistEnabled = true, .preferCloudWhenAvailable = true}));
    EXPECT_TRUE(state->qualAISuggestionsStorage().empty());
    // Five quotes is the report default that replaces the 12 set above.
    EXPECT_EQ(state->reportWorkspaceStorage().maxQuotes, 5);
    EXPECT_EQ(state->reportWorkspaceStorage().enabledSections, OrraReportWorkspace::defaultSections());
    EXPECT_EQ(state->integrationWorkspaceStorage().rigorItems, OrraIntegrationWorkspace::defaultRigorItems());
    EXPECT_TRUE(state->qualWorkspaceStorage().codes.empty());
    // Filling in defaults does not mark the project as edited.
    EXPECT_FALSE(state->isDirty());
    // Opening writes nothing (a write would have landed once the writer is idle).
    state->flushAreaWrites();
    // With the writer flushed, the absence of these folders proves the open queued no write.
    EXPECT_FALSE(fs::exists(package / "analysis"));
    EXPECT_FALSE(fs::exists(package / "qual"));
}

TEST_F(AreaLoadPersistTest, WritersDoNothingWithoutAProjectAndWriteWithOne) {
    auto state = makeState();
    // No project is open yet, so every writer returns without touching the disk. The root folder
    // stays empty.
    state->persistQuantSettingsIfNeeded();
    state->persistQualWorkspaceIfNeeded();
    state->persistQualAIDataIfNeeded();
    state->persistIntegrationWorkspaceIfNeeded();
    state->persistReportWorkspaceIfNeeded();
    EXPECT_TRUE(fs::is_empty(root));

    const auto package = makePackage("P", "Study");
    state->openProject(package);
    auto workspace = state->qualWorkspaceStorage();
    workspace.codes.push_back(OrraQualCode{UUID::random(), "Trust", "", {}});
    state->setQualWorkspaceStorage(workspace);
    state->setDirty(true);
    state->persistQualWorkspaceIfNeeded();
    state->flushAreaWrites();
    // Reading back through the store checks the file on disk, not the state's own copy.
    const auto written = OrraQualWorkspaceStore::load(package);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->codes.size(), 1u);
    EXPECT_EQ(written->codes[0].name, "Trust");
    // The persist call writes the file but does not clear the dirty flag itself.
    EXPECT_TRUE(state->isDirty()) << "the writer leaves the flag to its callers";

    // A failing write keeps the project dirty even when it had been marked
    // clean meanwhile, and says so: the edit must not look saved.
    state->setDirty(false);
    // From here every file write fails until the injection is reset below.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });
    state->persistQualWorkspaceIfNeeded();
    state->persistQualAIDataIfNeeded();
    state->flushAreaWrites();
    // An empty function turns the injection off, so later writes and tests are unaffected.
    vantrel::Files::setWriteFailureInjectionForTesting({});
    ASSERT_TRUE(state->statusMessage());
    // Both writers failed. The status keeps only the last failure reported, which is the AI
    // settings file.
    EXPECT_EQ(*state->statusMessage(),
              "Could not save the AI settings: The file \"ai-settings.json\" could not be saved: Input/output error.")
        << "the latest failure";
    EXPECT_TRUE(state->isDirty());
}

TEST_F(AreaLoadPersistTest, TheAIWriterStoresTheSettingsEvenWhenTheListFails) {
    const auto package = makePackage("P", "Study");
    auto state = makeState();
    state->openProject(package);
    // A folder at the suggestions path makes that one write fail while the settings write beside
    // it still runs.
    fs::create_directories(package / "qual" / "ai-suggestions.json"); // a folder in the list's place
    state->persistQualAIDataIfNeeded();
    state->flushAreaWrites();
    EXPECT_TRUE(fs::is_regular_file(package / "qual" / "ai-settings.json"));
}

TEST_F(AreaLoadPersistTest, TheQualitativeLoaderRepairsSelectionAndReferences) {
    const auto package = makePackage("P", "Study");
    // One row, one non-text column and two text columns. The loader checks the selection against
    // these.
    OrraProjectDatasetStore::save(makeDataset("D",
                                              {{"age", VariableKind::demographicBackground},
                                               {"why", VariableKind::textResponse},
                                               {"how", VariableKind::textResponse}},
                                              {{"30", "because", "so"}}),
                                  package);
    const UUID kept = UUID::random();
    const UUID blank = UUID::random();
    const UUID unknown = UUID::random();
    const UUID theme = UUID::random();
    OrraQualWorkspace workspace;
    // The stored selection names a column that exists but is not a text variable, so it must be
    // replaced.
    workspace.selectedVariableName = "age"; // not a text variable
    // A name of only whitespace counts as blank, and that code is dropped. " Kept " has text once
    // trimmed, so it survives.
    workspace.codes = {OrraQualCode{blank, " \n\t", "", {}}, OrraQualCode{kept, " Kept ", "", {}}};
    // The application of the blank code goes with it. The one for response row 7 of "gone" refers
    // to no row in the dataset and still stays.
    workspace.applications = {
        OrraQualCodeApplication{UUID::random(), {0, "why"}, blank, "", {}},
        OrraQualCodeApplication{UUID::random(), {0, "why"}, kept, "", {}},
        OrraQualCodeApplication{UUID::random(), {7, "gone"}, kept, "", {}}, // stale response stays
    };
    // Unknown and dropped IDs leave the theme, but the duplicate of kept is not merged. That is
    // why two copies are expected.
    workspace.themes = {OrraQualTheme{theme, "T", "", {unknown, kept, blank, kept}, {}}};
    // The random theme ID is unknown, so only the real theme stays on the quote. The blank code
    // leaves it the same way.
    workspace.quotes = {OrraQualQuote{UUID::random(), {0, "why"}, "because", {blank, kept}, {UUID::random(), theme}, "", {}}};
    OrraQualWorkspaceStore::save(workspace, package);

    auto state = makeState();
    state->openProject(package);
    const auto& loaded = state->qualWorkspaceStorage();

    // The first text variable, "why", replaces the non-text selection.
    EXPECT_EQ(loaded.selectedVariableName, "why");
    ASSERT_EQ(loaded.codes.size(), 1u);
    EXPECT_EQ(loaded.codes[0].name, " Kept ") << "survivors keep their untrimmed names";
    ASSERT_EQ(loaded.applications.size(), 2u);
    EXPECT_EQ(loaded.applications[0].codeID, kept);
    EXPECT_EQ(loaded.applications[1].response.variableName, "gone");
    EXPECT_EQ(loaded.themes[0].codeIDs, (std::vector<UUID>{kept, kept}));
    EXPECT_EQ(loaded.quotes[0].codeIDs, std::vector<UUID>{kept});
    EXPECT_EQ(loaded.quotes[0].themeIDs, std::vector<UUID>{theme});
    // Repairs made while loading do not mark the project dirty.
    EXPECT_FALSE(state->isDirty());
    // The repair reaches the file only with the next write.
    state->flushAreaWrites();
    // The file still holds both codes: loading repaired only the state's copy and wrote nothing.
    EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.size(), 2u);
}

TEST_F(AreaLoadPersistTest, AValidQualSelectionStaysAndNoTextVariableClearsIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, VariableKind>> columns;
        std::optional<std::string> stored;
        std::optional<std::string> expected;
    };
    // A valid selection stays. A missing one takes the first text variable. A dataset without text
    // variables leaves none.
    const std::vector<Case> cases = {
        {"valid", {{"a", VariableKind::textResponse}, {"b", VariableKind::textResponse}}, "b", "b"},
        {"none stored", {{"n", VariableKind::outcome}, {"b", VariableKind::textResponse}}, std::nullopt, "b"},
        {"no text variable", {{"n", VariableKind::outcome}}, "n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = makePackage(std::string("P") + vantrel::numtext::integer(&c - cases.data()), "S");
        // No rows are needed, because only the column kinds decide the selection.
        OrraProjectDatasetStore::save(makeDataset("D", c.columns, {}), package);
        OrraQualWorkspace workspace;
        workspace.selectedVariableName = c.stored;
        OrraQualWorkspaceStore::save(workspace, package);
        auto state = makeState();
        state->openProject(package);
        EXPECT_EQ(state->qualWorkspaceStorage().selectedVariableName, c.expected);
    }
}

TEST_F(AreaLoadPersistTest, LoadingPrunesSuggestedCodesAgainstTheProjectsCodebook) {
    const auto package = makePackage("P", "Study");
    const UUID code = UUID::random();
    const UUID deleted = UUID::random();
    OrraQualWorkspace workspace;
    workspace.codes = {OrraQualCode{code, "Kept", "", {}}};
    OrraQualWorkspaceStore::save(workspace, package);

    OrraQualAISuggestion first;
    first.id = UUID::random();
    first.response = {0, "why"};
    // Two deleted and two live IDs, interleaved. Pruning removes each deleted one and keeps the
    // duplicate live ones in order.
    first.suggestedCodeIDs = {deleted, code, deleted, code};
    first.proposedCodeNames = {"New idea"};
    first.status = OrraAISuggestionStatus::dismissed;
    // The copy shares the response and proposed names, so only the ID, codes and status differ.
    OrraQualAISuggestion second = first;
    second.id = UUID::random();
    second.suggestedCodeIDs = {deleted};
    second.status = OrraAISuggestionStatus::pending;
    OrraQualAISuggestionStore::saveSuggestions({first, second}, package);

    auto state = makeState();
    state->openProject(package);

    const auto& suggestions = state->qualAISuggestionsStorage();
    // The status plays no part: the dismissed and the pending suggestion are pruned alike. The
    // second stays even though its code list ends up empty.
    ASSERT_EQ(suggestions.size(), 2u) << "no suggestion is removed";
    EXPECT_EQ(suggestions[0].id, first.id);
    EXPECT_EQ(suggestions[0].suggestedCodeIDs, (std::vector<UUID>{code, code}));
    // Proposed names refer to no code, so pruning leaves them as they are.
    EXPECT_EQ(suggestions[0].proposedCodeNames, std::vector<std::string>{"New idea"});
    EXPECT_TRUE(suggestions[1].suggestedCodeIDs.empty());
    EXPECT_FALSE(state->isDirty());
}

TEST_F(AreaLoadPersistTest, TheIntegrationLoaderFillsRigorItemsAndRepairsTheSelectedDisplay) {
    struct Case {
        const char* name;
        std::vector<UUID> displays;
        std::optional<UUID> selected; // stored
        // An index rather than a UUID, because the display IDs of a row are only known once the
        // row is built.
        std::optional<int> expected;  // index into displays, absent: none
    };
    const UUID a = UUID::random();
    const UUID b = UUID::random();
    // A dangling selection moves to the first display, or to none if there is no display. A valid
    // one stays, and an absent one is not filled in.
    const std::vector<Case> cases = {
        {"dangling with displays", {a, b}, UUID::random(), 0},
        {"dangling without displays", {}, UUID::random(), std::nullopt},
        {"valid", {a, b}, b, 1},
        {"absent stays absent", {a, b}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = makePackage(std::string("P") + vantrel::numtext::integer(&c - cases.data()), "S");
        OrraIntegrationWorkspace workspace = OrraIntegrationWorkspace::makeDefault();
        // The rigor list is emptied on purpose, to check that the loader refills it with the
        // defaults.
        workspace.rigorItems.clear();
        for (const auto& id : c.displays) {
            OrraJointDisplay display;
            display.id = id;
            display.title = "D";
            workspace.jointDisplays.push_back(display);
        }
        workspace.selectedJointDisplayID = c.selected;
        OrraIntegrationWorkspaceStore::save(workspace, package);

        auto state = makeState();
        state->openProject(package);
        const auto& loaded = state->integrationWorkspaceStorage();
        EXPECT_EQ(loaded.rigorItems, OrraIntegrationWorkspace::defaultRigorItems());
        if (c.expected) {
            // The expected UUID is taken by position from this row's own display list.
            EXPECT_EQ(loaded.selectedJointDisplayID, c.displays[static_cast<std::size_t>(*c.expected)]);
        } else {
            EXPECT_EQ(loaded.selectedJointDisplayID, std::nullopt);
        }
    }
}

TEST_F(AreaLoadPersistTest, AnEditedRigorListIsNotToppedUp) {
    const auto package = makePackage("P", "S");
    OrraIntegrationWorkspace workspace = OrraIntegrationWorkspace::makeDefault();
    // A non-empty list with one custom item is kept exactly as it is. The empty list in the
    // previous test, by contrast, was refilled.
    workspace.rigorItems = {OrraRigorChecklistItem{"mine", "Mine", true, "done"}};
    OrraIntegrationWorkspaceStore::save(workspace, package);
    auto state = makeState();
    state->openProject(package);
    EXPECT_EQ(state->integrationWorkspaceStorage().rigorItems, workspace.rigorItems);
}

} // namespace
}  // namespace area_load_persist_tests
