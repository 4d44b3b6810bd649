/*
 * Checks AreaFile, which saves and loads JSON files in an area folder of a project package; every
 * test here uses analysis/quant-settings.json. Saves are expected to produce sorted, indented
 * JSON, to fail rather than create a package folder that is gone, and never to write through an
 * area folder that is a file or a link. A write into a package held by an open descriptor must
 * land in that folder or nowhere while the path is swapped mid-write. Failures are injected
 * through Files::setWriteFailureInjectionForTesting, which is called with the name of each write
 * step.
 */
#include "project-model/package/AreaFile.hpp"
#include "project-model/package/OrraProjectError.hpp"

#include "VantrelCore/support/Descriptor.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>

namespace area_file_tests {
namespace fs = std::filesystem;
using namespace orra;

namespace {

// The one area location every test writes, so the expected paths below spell out
// analysis/quant-settings.json.
constexpr AreaFileLocation kSettings{"analysis", "quant-settings.json"};

class AreaFileTest : public vantrel::testing::TemporaryFolderTest {
protected:
};

TEST_F(AreaFileTest, SaveCreatesTheAreaFolderAndWritesSortedPrettyJSON) {
    const fs::path package = root / "Study.vorra";
    fs::create_directory(package);
    // The keys are given out of order: the expected text has alpha first, a two-space indent and
    // no trailing newline.
    AreaFile::save(package, kSettings, nlohmann::json{{"zeta", 1}, {"alpha", "a"}});
    const std::string text = vantrel::Files::readAll(package / "analysis" / "quant-settings.json");
    EXPECT_EQ(text, "{\n  \"alpha\": \"a\",\n  \"zeta\": 1\n}");
    EXPECT_EQ(AreaFile::load(package, kSettings, "quantitative settings"), (nlohmann::json{{"alpha", "a"}, {"zeta", 1}}));
}

// A package moved or deleted while it was open is not rebuilt at its old
// place by the next write: the write fails with a sentence naming the folder.
TEST_F(AreaFileTest, ASaveIntoAPackageThatIsGoneCreatesNothing) {
    // The package folder missing, and the package together with its parent missing; each case must
    // fail.
    for (const fs::path& package : {root / "Study.vorra", root / "gone" / "Study.vorra"}) {
        try {
            AreaFile::save(package, kSettings, nlohmann::json::object());
            // Reached only when save returned without throwing.
            ADD_FAILURE() << package;
        } catch (const OrraProjectError& error) {
            EXPECT_EQ(error.errorCase(), OrraProjectError::Case::packageMissing);
            EXPECT_EQ(std::string(error.what()), "The project folder " + package.string() +
                                                     " was moved or deleted. Save a Copy to keep your work.");
        }
        // root staying empty shows that save created neither the package folder nor the missing
        // parent.
        EXPECT_TRUE(fs::is_empty(root)) << package;
    }
}

TEST_F(AreaFileTest, MissingFileIsAbsentButOtherFailuresAreThrown) {
    // Nothing at the path gives an empty result and false, with no exception.
    EXPECT_FALSE(AreaFile::load(root, kSettings, "quantitative settings"));
    EXPECT_FALSE(AreaFile::exists(root, kSettings));

    fs::create_directories(root / "analysis" / "quant-settings.json"); // a folder where the file belongs
    // A folder in the file's place is a read failure and is thrown, not treated as absent.
    EXPECT_THROW(AreaFile::loadBytes(root, kSettings), vantrel::FileReadError);

    // The area folder is rebuilt so that the next check reads a real file.
    fs::remove_all(root / "analysis");
    fs::create_directories(root / "analysis");
    // Cut-off JSON fails with the JSON decoding error, not as absence.
    write(root / "analysis" / "quant-settings.json", "{\"alpha\": ");
    EXPECT_THROW(AreaFile::load(root, kSettings, "quantitative settings"), vantrel::json::JSONDecodingError);
}

// Every file of the folder (recursively, links not followed) and its bytes.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    // Keyed by generic relative path, so a file in a subfolder reads as "analysis
    // moved/quant-settings.json", the form the heldInside prefixes match.
    std::map<std::string, std::string> files;
    // Links are skipped, so a link to the other package's folder does not pull that package's
    // files into this listing.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink() && entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = vantrel::Files::readAll(entry.path());
    return files;
}

// An area folder is never followed: a file or a link in its place refuses
// the write with a sentence naming both. A link to another folder used to
// have that folder's file of the same name written over.
TEST_F(AreaFileTest, AnAreaFolderThatIsAFileOrALinkIsNeverWrittenThrough) {
    // Another package whose file must still hold its own text after every case.
    const fs::path other = root / "Other.vorra";
    fs::create_directories(other / "analysis");
    write(other / "analysis" / "quant-settings.json", "another project's settings");
    struct Case {
        const char* name;
        std::function<void(const fs::path& area)> put;
        std::string what;
    };
    // Each case's what is the phrase the error sentence puts after "is".
    const Case cases[] = {
        {"a file", [&](const fs::path& area) { write(area, "not a folder"); }, "not a folder"},
        {"a link to another project's area folder",
         [&](const fs::path& area) { fs::create_directory_symlink(other / "analysis", area); }, "a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = root / "Study.vorra";
        // Rebuilt for each case so the previous case's file or link is gone.
        fs::remove_all(package);
        fs::create_directory(package);
        c.put(package / "analysis");
        try {
            AreaFile::save(package, kSettings, nlohmann::json::object());
            ADD_FAILURE() << "written";
        } catch (const vantrel::FileWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "The file \"quant-settings.json\" could not be saved: \"analysis\" in "
                                                 "the project folder is " + c.what +
                                                     ", and nothing is written through it.");
        }
        // The link's target keeps its text, so nothing was written through the link.
        EXPECT_EQ(vantrel::Files::readAll(other / "analysis" / "quant-settings.json"), "another project's settings");
    }
}

// A write into a held package folder lands in that folder or nowhere,
// whatever is done to the path at any step of the write: the package folder
// renamed away and a copy put in its place (the copy carrying the temporary
// as it stood), or its area folder swapped for a link to another folder.
// Nothing outside the held folder changes, and the write says why it failed.
TEST_F(AreaFileTest, AWriteIntoAHeldFolderNeverLandsOutsideIt) {
    const fs::path package = root / "Study.vorra";
    const fs::path moved = root / "Study moved.vorra";
    const fs::path other = root / "Other.vorra";
    struct Swap {
        const char* name;
        std::function<void()> apply;
        std::string refusal;
        std::string heldInside; // where the held area folder is at the path after the swap, if anywhere
        std::string landed;     // the sentence of a swap right after the rename: the file is saved there
    };
    const Swap swaps[] = {
        {"the package folder replaced by a copy",
         [&] {
             // Renaming moves the held directory itself, and the open descriptor keeps referring
             // to it at the moved path; the copy left at the old path carries whatever the write
             // had put there so far.
             fs::rename(package, moved);
             fs::copy(moved, package, fs::copy_options::recursive);
         },
         "The project folder " + package.string() +
             " was replaced by another folder while it was open: nothing was saved into that one. Save a Copy to keep "
             "your work.",
         "",
         "The project folder " + package.string() +
             " was replaced by another folder while it was open: nothing was saved into that one. Save a Copy to keep "
             "your work."},
        {"the area folder replaced by a link to another project's",
         [&] {
             // The held area folder stays inside the package under a new name, which is what
             // heldInside names, and the link to the other package's folder takes its old name.
             fs::rename(package / "analysis", package / "analysis moved");
             fs::create_directory_symlink(other / "analysis", package / "analysis");
         },
         "The file \"quant-settings.json\" could not be saved: its folder \"analysis\" was replaced while it was "
         "written.",
         "analysis moved/",
         "The file \"quant-settings.json\" was saved into its folder, which was moved or replaced while it was "
         "written: it is now in \"" + (package / "analysis moved").string() + "\", not in \"" +
             (package / "analysis").string() + "\"."},
    };
    // Each swap is applied at each named step of the write; only "sync folder" comes after the
    // rename has put the file in place.
    for (const Swap& swap : swaps)
        for (const std::string step : {"open", "write", "sync", "rename", "sync folder"}) {
            // At that last step the file has already landed in the held area folder, so the error
            // says where it is instead of refusing.
            const bool afterTheRename = step == "sync folder";
            SCOPED_TRACE(std::string(swap.name) + " at " + step);
            // Clears the previous round, including the copy moved aside.
            for (const fs::path& folder : {package, moved, other}) fs::remove_all(folder);
            fs::create_directories(other / "analysis");
            write(other / "analysis" / "quant-settings.json", "another project's settings");
            fs::create_directory(package);
            // Version 1 is stored first, so a write that lands can be told from one that did not.
            AreaFile::save(package, kSettings, nlohmann::json{{"version", 1}});
            // The package is held by an open directory descriptor, and the save through it must
            // stay in that directory whatever happens to the path.
            const OrraPackageFolder held(package, vantrel::Descriptor(::open(package.c_str(), O_RDONLY | O_DIRECTORY)));
            // What lies at the path outside the held folder.
            const auto outsideTheHeld = [&] {
                // When the held area folder is still under the package path, its files are left
                // out; every other file at the path counts as outside.
                std::map<std::string, std::string> files = contentsOf(package);
                if (!swap.heldInside.empty())
                    std::erase_if(files, [&](const auto& file) { return file.first.starts_with(swap.heldInside); });
                return files;
            };
            std::map<std::string, std::string> atThePath, inOther;
            // At the chosen step the hook swaps the path and records the package path and the
            // other package right after. Returning false injects no failure, so the write goes on
            // against the swapped path.
            vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view s) {
                if (s == step) {
                    swap.apply();
                    atThePath = outsideTheHeld();
                    inOther = contentsOf(other);
                }
                return false;
            });
            try {
                AreaFile::save(held, kSettings, nlohmann::json{{"version", 2}});
                ADD_FAILURE() << "the write went through";
            } catch (const std::exception& error) {
                // Every swap at every step must still end in an exception: the refusal, or at the
                // last step the sentence that says where the file landed.
                EXPECT_EQ(std::string(error.what()), afterTheRename ? swap.landed : swap.refusal);
            }
            vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
            // Nothing at the path outside the held folder changed after the swap, so the write did
            // not reach the copy.
            EXPECT_EQ(outsideTheHeld(), atThePath);
            // When the held area folder is inside the package, its file shows version 2 only when
            // the rename came before the swap.
            if (!swap.heldInside.empty())
                EXPECT_EQ(vantrel::Files::readAll(package / swap.heldInside / "quant-settings.json"),
                          afterTheRename ? "{\n  \"version\": 2\n}" : "{\n  \"version\": 1\n}")
                    << "landed after the swap was seen, or not said where it is";
            // The other package is unchanged, so the link was never written through.
            EXPECT_EQ(contentsOf(other), inOther);
        }
}

// A failure injected at any of these four steps must leave version 1 readable.
TEST_F(AreaFileTest, FailedWriteKeepsThePreviousFile) {
    AreaFile::save(root, kSettings, nlohmann::json{{"version", 1}});
    for (const char* step : {"open", "write", "sync", "rename"}) {
        // Returning true for the matching step makes that step fail.
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        EXPECT_THROW(AreaFile::save(root, kSettings, nlohmann::json{{"version", 2}}), vantrel::FileWriteError) << step;
        // Cleared right after each save so later saves and later tests write without failures.
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(AreaFile::load(root, kSettings, "settings"), (nlohmann::json{{"version", 1}})) << step;
    }
    // Exactly one entry remains in the area folder: none of the failed writes left a temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "analysis"), fs::directory_iterator()), 1);
}

TEST_F(AreaFileTest, MoveAsideKeepsEveryUnreadableCopy) {
    using namespace std::chrono;
    // A fixed instant, so the names that are built from it can be compared exactly.
    const sys_seconds now = sys_days{2026y / 12 / 12} + hours(17) + minutes(45) + seconds(3);
    // With no file there, nothing is moved and the result is empty.
    EXPECT_FALSE(AreaFile::moveAside(root, kSettings, now));

    fs::create_directories(root / "analysis");
    write(root / "analysis" / "quant-settings.json", "from a newer version");
    const auto first = AreaFile::moveAside(root, kSettings, now);
    ASSERT_TRUE(first);
    // The name keeps the stem and the extension and puts an unreadable marker and a compact stamp
    // of the instant between them.
    EXPECT_EQ(first->filename(), "quant-settings.unreadable-20261212T174503Z.json");

    write(root / "analysis" / "quant-settings.json", "edited by hand");
    // The same instant again: that name is already taken, so -2 is added before the extension and
    // the first copy is not overwritten.
    const auto second = AreaFile::moveAside(root, kSettings, now);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "quant-settings.unreadable-20261212T174503Z-2.json");
    EXPECT_EQ(vantrel::Files::readAll(*first), "from a newer version");
    EXPECT_EQ(vantrel::Files::readAll(*second), "edited by hand");
    // The file itself is gone after each move, so nothing is left at its place.
    EXPECT_FALSE(AreaFile::exists(root, kSettings));
}

} // namespace
}  // namespace area_file_tests
