#include "project-model/package/AreaFile.hpp"
#include "project-model/package/OrraProjectError.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace area_file_tests {
namespace fs = std::filesystem;
using namespace orra;

namespace {

constexpr AreaFileLocation kSettings{"analysis", "quant-settings.json"};

class AreaFileTest : public vantrel::testing::TemporaryFolderTest {
protected:
};

TEST_F(AreaFileTest, SaveCreatesTheAreaFolderAndWritesSortedPrettyJSON) {
    const fs::path package = root / "Study.vorra";
    fs::create_directory(package);
    AreaFile::save(package, kSettings, nlohmann::json{{"zeta", 1}, {"alpha", "a"}});
    const std::string text = vantrel::Files::readAll(package / "analysis" / "quant-settings.json");
    EXPECT_EQ(text, "{\n  \"alpha\": \"a\",\n  \"zeta\": 1\n}");
    EXPECT_EQ(AreaFile::load(package, kSettings, "quantitative settings"), (nlohmann::json{{"alpha", "a"}, {"zeta", 1}}));
}

// A package moved or deleted while it was open is not rebuilt at its old
// place by the next write: the write fails with a sentence naming the folder.
TEST_F(AreaFileTest, ASaveIntoAPackageThatIsGoneCreatesNothing) {
    for (const fs::path& package : {root / "Study.vorra", root / "gone" / "Study.vorra"}) {
        try {
            AreaFile::save(package, kSettings, nlohmann::json::object());
            ADD_FAILURE() << package;
        } catch (const OrraProjectError& error) {
            EXPECT_EQ(error.errorCase(), OrraProjectError::Case::packageMissing);
            EXPECT_EQ(std::string(error.what()), "The project folder " + package.string() +
                                                     " was moved or deleted. Save a Copy to keep your work.");
        }
        EXPECT_TRUE(fs::is_empty(root)) << package;
    }
}

TEST_F(AreaFileTest, MissingFileIsAbsentButOtherFailuresAreThrown) {
    EXPECT_FALSE(AreaFile::load(root, kSettings, "quantitative settings"));
    EXPECT_FALSE(AreaFile::exists(root, kSettings));

    fs::create_directories(root / "analysis" / "quant-settings.json"); // a folder where the file belongs
    EXPECT_THROW(AreaFile::loadBytes(root, kSettings), vantrel::FileReadError);

    fs::remove_all(root / "analysis");
    fs::create_directories(root / "analysis");
    write(root / "analysis" / "quant-settings.json", "{\"alpha\": ");
    EXPECT_THROW(AreaFile::load(root, kSettings, "quantitative settings"), vantrel::json::JSONDecodingError);
}

TEST_F(AreaFileTest, AreaFolderThatIsAFileFailsWithTheFileSystemError) {
    write(root / "analysis", "not a folder");
    EXPECT_THROW(AreaFile::save(root, kSettings, nlohmann::json::object()), fs::filesystem_error);
}

TEST_F(AreaFileTest, FailedWriteKeepsThePreviousFile) {
    AreaFile::save(root, kSettings, nlohmann::json{{"version", 1}});
    for (const char* step : {"open", "write", "sync", "rename"}) {
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        EXPECT_THROW(AreaFile::save(root, kSettings, nlohmann::json{{"version", 2}}), vantrel::FileWriteError) << step;
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(AreaFile::load(root, kSettings, "settings"), (nlohmann::json{{"version", 1}})) << step;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "analysis"), fs::directory_iterator()), 1);
}

TEST_F(AreaFileTest, MoveAsideKeepsEveryUnreadableCopy) {
    using namespace std::chrono;
    const sys_seconds now = sys_days{2026y / 12 / 12} + hours(17) + minutes(45) + seconds(3);
    EXPECT_FALSE(AreaFile::moveAside(root, kSettings, now));

    fs::create_directories(root / "analysis");
    write(root / "analysis" / "quant-settings.json", "from a newer version");
    const auto first = AreaFile::moveAside(root, kSettings, now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "quant-settings.unreadable-20261212T174503Z.json");

    write(root / "analysis" / "quant-settings.json", "edited by hand");
    const auto second = AreaFile::moveAside(root, kSettings, now);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "quant-settings.unreadable-20261212T174503Z-2.json");
    EXPECT_EQ(vantrel::Files::readAll(*first), "from a newer version");
    EXPECT_EQ(vantrel::Files::readAll(*second), "edited by hand");
    EXPECT_FALSE(AreaFile::exists(root, kSettings));
}

} // namespace
}  // namespace area_file_tests
