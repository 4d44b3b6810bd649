#pragma once

// A project with work in every area, made through the operations the screens
// call (dataset with roles, quantitative choices, codes, coded answers, a
// theme, a quote, a member check, a joint display, report settings, an AI
// suggestion) and saved; and the work a state holds, to tell whether a
// reopened project still holds all of it.

#include "VantrelCore/support/NumberParsing.hpp"
#include "StateTestSupport.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orra::testing {

// What the researcher made, as the state holds it.
struct ProjectWork {
    std::size_t rows = 0;
    OrraQuantSettings quant;
    std::vector<std::string> codes;
    std::size_t codedAnswers = 0;
    std::vector<std::vector<vantrel::UUID>> themeCodes;
    std::vector<std::vector<vantrel::UUID>> quoteCodes;
    std::size_t memberChecks = 0;
    std::size_t jointDisplays = 0;
    std::string reportAuthor;
    std::vector<std::vector<vantrel::UUID>> suggestedCodes;
    std::optional<std::string> qualVariable;

    bool operator==(const ProjectWork&) const = default;

    static ProjectWork of(const OrraStudioState& state) {
        ProjectWork work;
        work.rows = state.dataset().rowCount();
        work.quant = state.quantSettingsStorage();
        const OrraQualWorkspace& qual = state.qualWorkspaceStorage();
        for (const auto& code : qual.codes) work.codes.push_back(code.name);
        work.codedAnswers = qual.applications.size();
        for (const auto& theme : qual.themes) work.themeCodes.push_back(theme.codeIDs);
        for (const auto& quote : qual.quotes) work.quoteCodes.push_back(quote.codeIDs);
        work.memberChecks = qual.trustworthiness.memberChecks.size();
        work.jointDisplays = state.integrationWorkspaceStorage().jointDisplays.size();
        work.reportAuthor = state.reportWorkspaceStorage().authorLine;
        for (const auto& suggestion : state.qualAISuggestionsStorage()) work.suggestedCodes.push_back(suggestion.suggestedCodeIDs);
        work.qualVariable = qual.selectedVariableName;
        return work;
    }
};

class FullProjectTest : public StateTest {
protected:
    // "<name>.vorra" with work in every area, saved and closed again;
    // returns the work it holds, as an open shows it.
    ProjectWork makeFullProject(const std::string& name = "Wellbeing Study") {
        package = makePackage(name, name);
        vantrel::ImportedDataset dataset = makeDataset("Wellbeing",
                                                  {{"id", vantrel::VariableKind::administrative},
                                                   {"group", vantrel::VariableKind::demographicBackground},
                                                   {"score", vantrel::VariableKind::outcome},
                                                   {"item", vantrel::VariableKind::psychometricItem},
                                                   {"comment", vantrel::VariableKind::textResponse}},
                                                  {{"1", "A", "3", "4", "Calm week"},
                                                   {"2", "B", "5", "2", "Busy week"},
                                                   {"3", "A", "4", "5", "Slept well"},
                                                   {"4", "B", "2", "3", "Too many meetings"}});
        // Counted as an import counts them, so that the group and the outcome
        // are choices an open keeps.
        for (std::size_t column = 0; column < dataset.variables.size(); ++column) {
            std::set<std::string> distinct;
            std::int64_t numbers = 0;
            for (const auto& row : dataset.rows) {
                distinct.insert(std::string(row[column]));
                numbers += vantrel::writtenAsNumber(row[column].view());
            }
            dataset.variables[column].nonMissingCount = static_cast<std::int64_t>(dataset.rows.size());
            dataset.variables[column].numberLikeCount = numbers;
            dataset.variables[column].uniqueCount = static_cast<std::int64_t>(distinct.size());
        }
        OrraProjectDatasetStore::save(dataset, package);
        auto state = makeState();
        state->openProject(package);
        OrraQuantSettings quant = state->quantSettingsStorage();
        quant.selectedOutcomeVariableName = "score";
        quant.selectedGroupVariableName = "group";
        quant.selectedDescriptiveVariableName = "score";
        quant.selectedDescriptiveGroupName = "group";
        quant.selectedReliabilityItemNames = {"item"};
        quant.reliabilityItemsChosen = true;
        quant.groupComparisonChosen = true;
        state->commitQuantSettings(quant);
        state->addCode("Rest", "");
        state->addCode("Workload", "");
        const auto& codes = state->qualWorkspaceStorage().codes;
        const vantrel::UUID rest = codes[0].id;
        const vantrel::UUID workload = codes[1].id;
        state->toggleCode(rest, {0, "comment"});
        state->toggleCode(workload, {1, "comment"});
        state->toggleCode(workload, {3, "comment"});
        state->addTheme("Pace", "");
        const vantrel::UUID theme = state->qualWorkspaceStorage().themes[0].id;
        state->updateTheme(theme, "Pace", "", {rest, workload});
        EXPECT_TRUE(state->saveQuote({1, "comment"}, ""));
        state->addMemberCheck("Participants recognise the pace theme");
        state->buildJointDisplay("Score by group", "group", "score", {theme});
        OrraReportWorkspace report = state->reportWorkspaceStorage();
        report.authorLine = "A. Researcher";
        state->setReportWorkspaceStorage(report);
        state->setDirty(true);
        state->persistReportWorkspaceIfNeeded();
        OrraQualAISuggestion suggestion;
        suggestion.id = vantrel::UUID::random();
        suggestion.response = {2, "comment"};
        suggestion.suggestedCodeIDs = {rest, workload};
        state->setQualAISuggestionsStorage({suggestion});
        state->persistQualAIDataIfNeeded();
        state->saveProject();
        state->flushAreaWrites();
        EXPECT_EQ(state->statusMessage(), "Saved.");
        state.reset();
        // What the project holds is what an open shows.
        auto reopened = makeState();
        reopened->openProject(package);
        EXPECT_EQ(reopened->statusMessage(), "Opened " + name + ".");
        return ProjectWork::of(*reopened);
    }

    // Every file of the package and its bytes (the lock record of a window
    // that has it open aside).
    std::map<std::string, std::string> packageFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(package))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                files[entry.path().lexically_relative(package).generic_string()] = vantrel::Files::readAll(entry.path());
        return files;
    }

    // The area files of the package, the dataset's included.
    static std::vector<std::string> areaFiles() {
        return {"data/dataset.json",        "analysis/quant-settings.json", "qual/workspace.json",
                "qual/ai-suggestions.json", "qual/ai-settings.json",        "integration/workspace.json",
                "report/workspace.json"};
    }

    std::filesystem::path package;
};

} // namespace orra::testing
