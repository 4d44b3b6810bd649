// A dataset the state lets go (another project opened, New Project, a leave
// whose unsaved changes are discarded, the state's own end at a quit) is
// freed off the window's thread: a table of millions of rows takes seconds
// to free.

#include "StateTestSupport.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace dataset_let_go_tests {
using namespace orra;
using namespace orra::testing;

// Where the cells' texts of the dataset read were freed.
struct FreedOn {
    std::mutex mutex;
    std::optional<std::thread::id> thread;
    std::optional<std::thread::id> get() {
        std::lock_guard lock(mutex);
        return thread;
    }
};

// The engine's reading of the file, its table's texts in an owner that
// notes the thread that frees it.
OrraStudioState::DatasetReader notingReader(const std::shared_ptr<FreedOn>& freed) {
    return [freed](const std::filesystem::path& url) {
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(url);
        std::vector<vantrel::Cell> cells;
        std::vector<std::size_t> starts{0};
        for (vantrel::RowView row : dataset.rows) {
            for (const vantrel::Cell& cell : row) cells.emplace_back(cell.view());
            starts.push_back(cells.size());
        }
        std::shared_ptr<const void> texts(new int(0), [freed](const int* owner) {
            {
                std::lock_guard lock(freed->mutex);
                freed->thread = std::this_thread::get_id();
            }
            delete owner;
        });
        dataset.rows = vantrel::Table::adopt(std::move(texts), std::move(cells), std::move(starts));
        return dataset;
    };
}

class DatasetLetGoTest : public StateTest {};

TEST_F(DatasetLetGoTest, ADatasetLetGoIsFreedOffTheWindowsThread) {
    const auto csv = root / "survey.csv";
    vantrel::Files::writeAtomically(csv, "id,score\n1,2\n2,3\n");
    const auto study = makePackage("Study", "Study");
    const auto other = makePackage("Other", "Other");
    struct Road {
        const char* name;
        std::function<void(std::unique_ptr<OrraStudioState>&)> leave;
    };
    const Road roads[] = {
        {"another project opened",
         [&](auto& state) { EXPECT_TRUE(state->openProjectReportingFailure(other)); }},
        {"New Project",
         [&](auto& state) {
             dialogs->saveAnswers.push_back(root / "New.vorra");
             state->newProject();
             EXPECT_EQ(state->statusMessage(), "Created new project.");
         }},
        {"a change not on disk discarded",
         [&](auto& state) {
             vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
             state->setStudyDesign(OrraStudyDesign::convergent);
             vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
             ASSERT_TRUE(state->hasChangesNotOnDisk());
             alerts->choiceAnswers = {ChoiceAnswer::second};
             EXPECT_TRUE(state->openProjectReportingFailure(other));
             EXPECT_EQ(state->projectURL(), other);
         }},
        {"a quit",
         [&](auto& state) {
             EXPECT_TRUE(state->confirmQuitting());
             state.reset();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        std::filesystem::remove_all(root / "New.vorra");
        auto freed = std::make_shared<FreedOn>();
        auto state = makeState(notingReader(freed));
        state->openProject(study);
        state->importData(csv);
        ASSERT_EQ(state->dataset().rowCount(), 2u);
        state->flushAreaWrites();

        road.leave(state);
        ASSERT_TRUE(waitUntil([&] { return freed->get().has_value(); }));
        EXPECT_NE(freed->get(), std::this_thread::get_id());
        if (state) EXPECT_EQ(state->dataset().rowCount(), 0u);
    }
}

} // namespace dataset_let_go_tests
