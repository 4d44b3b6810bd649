// The names the save panels propose, road by road, for titles that begin
// with what would hide the file (a "." first, behind a blank or an invisible
// character too): none begins with "." or a blank, none is empty, and each
// keeps its road's ending.

#include "StateTestSupport.hpp"

#include "VantrelCore/support/Text.hpp"
#include "testing/HiddenNameTitles.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orra {
namespace proposed_name_tests {
namespace {

class ProposedNames : public testing::StateTest {};

// A name the file manager shows: it begins with neither "." nor a blank.
bool isShown(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    std::size_t at = 0;
    return !vantrel::text::isWhiteSpaceOrNewline(vantrel::text::decodeUTF8(name, at));
}

TEST_F(ProposedNames, NoRoadProposesAHiddenOrEmptyName) {
    struct Road {
        const char* name;
        std::string ending;
        // The name the road proposes for a project, bundle, dataset or study of this title.
        std::function<std::string(const std::string& title)> propose;
    };
    const auto panelName = [this]() -> std::string {
        return dialogs->saveRequests.empty() ? "(no panel)" : dialogs->saveRequests.back().proposedName;
    };
    int made = 0;
    const auto openStudy = [&](const std::string& title) {
        auto state = makeState();
        state->openProject(makePackage("Project " + std::to_string(++made), title));
        return state;
    };
    const std::vector<Road> roads = {
        {"Export Report", " \u2014 Orra Report.txt",
         [&](const std::string& title) {
             auto state = openStudy(title);
             EXPECT_EQ(state->chooseReportExportLocation(), std::nullopt);
             return panelName();
         }},
        {"Save a Copy", " copy.vorra",
         [&](const std::string& title) {
             auto state = openStudy(title);
             EXPECT_FALSE(state->saveProjectCopy());
             return panelName();
         }},
        {"Import from Narrix", ".vorra",
         [&](const std::string& title) {
             return OrraStudioState::narrixProjectPanel(root / (title + ".vqual-handoff")).proposedName;
         }},
        {"a new project for an imported dataset", ".vorra",
         [](const std::string& title) { return OrraStudioState::sanitizedProjectFilename(title); }},
        {"Save Orra Field Study Package", ".vorrafield",
         [&](const std::string& title) {
             auto state = makeState();
             OrraFieldWorkspace workspace = OrraFieldWorkspace::makeDefault(testing::fixedNow());
             workspace.study.title = title;
             state->setFieldWorkspaceStorage(workspace);
             state->saveFieldPackage();
             return panelName();
         }},
    };
    for (const Road& road : roads) {
        for (const std::string& title : testing::kHiddenNameTitles) {
            SCOPED_TRACE(std::string(road.name) + ", title \"" + title + "\"");
            dialogs->saveRequests.clear();
            const std::string name = road.propose(title);
            EXPECT_TRUE(isShown(name)) << name;
            ASSERT_TRUE(name.ends_with(road.ending)) << name;
            EXPECT_TRUE(isShown(std::string_view(name).substr(0, name.size() - road.ending.size()))) << name;
        }
    }
}

} // namespace
} // namespace proposed_name_tests
} // namespace orra
