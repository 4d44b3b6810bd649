// The project package's manifest: what a new package holds, the version rule,
// strict and tolerant reading, stamping on save, failed writes, and createEmpty's
// clean-up so that a retry can succeed.

#include "project-model/package/OrraProjectArchive.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace project_archive_tests {
namespace fs = std::filesystem;
using namespace std::chrono;
using namespace orra;

namespace {

// Message of the writeFailed error that createEmpty raises when anything, even a dangling link,
// already sits at the target path; the part after the colon is also checked alone through
// reason().
const std::string kExistsMessage = "Could not save project: A file already exists at this location.";

class ProjectArchiveTest : public vantrel::testing::TemporaryFolderTest {
protected:
    // Lists every entry below folder as a path relative to it, sorted so the result does not
    // depend on iteration order. The iterator uses default options, so symbolic links are listed
    // but not followed, and a link loop shows up as one entry instead of stopping the walk.
    static std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(entry.path().lexically_relative(folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A package whose manifest.json holds the given text.
    fs::path packageWith(const std::string& manifestText) {
        // Always the same path, so every case of a loop reuses this folder and replaces its
        // manifest text.
        const fs::path package = root / "Study.vorra";
        fs::create_directories(package);
        write(package / "manifest.json", manifestText);
        return package;
    }
};

// Runs call and returns the OrraProjectError it throws. Other exception types escape and fail the
// test; if nothing is thrown, a failure is recorded and invalidPackage() is returned so the caller
// can carry on with its checks.
template <typename F> OrraProjectError projectError(F&& call) {
    try {
        call();
    } catch (const OrraProjectError& error) {
        return error;
    }
    ADD_FAILURE() << "no OrraProjectError";
    return OrraProjectError::invalidPackage();
}

// A well-formed manifest in which only app and formatVersion vary, so the version rule cases
// differ in nothing else. nlohmann::json keeps object keys sorted, so the dumped text is sorted
// too.
std::string manifestText(std::string_view app, std::int64_t version) {
    nlohmann::json json{{"app", app},
                        {"appVersion", "5.2.1"},
                        {"title", "T"},
                        {"formatVersion", version},
                        {"createdAt", "2025-05-05T10:00:00Z"},
                        {"updatedAt", "2025-05-06T10:00:00Z"}};
    return json.dump();
}

// Key and value pairs in file order, as Python's json module reads a file.
using Members = std::vector<std::pair<std::string, nlohmann::json>>;
Members membersInFileOrder(const fs::path& file) {
    Members members;
    // ordered_json keeps members in the file's order, which a plain json object would sort away.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(vantrel::Files::readAll(file));
    for (const auto& [key, value] : json.items())
        members.emplace_back(key, nlohmann::json::parse(value.dump()));
    return members;
}

// Reference values: the manifest files written below, read by
//   /usr/bin/python3 -c 'import json,sys;[print(json.dumps(k), json.dumps(v)) for k,v in
//       json.load(open(sys.argv[1]),object_pairs_hook=lambda p:p)]' manifest.json
// (one line per member, in file order; each line's two texts are frozen here).
Members pythonMembers(std::initializer_list<std::pair<const char*, const char*>> lines) {
    Members members;
    // Parses both the key and the value text as JSON, so the escapes in the frozen lines become
    // the same strings that the written file decodes to.
    for (const auto& [key, value] : lines) members.emplace_back(nlohmann::json::parse(key), nlohmann::json::parse(value));
    return members;
}

// The three designs come in declaration order, their raw values round-trip, and only the exact
// lower-case spelling parses.
TEST(OrraStudyDesignTest, RawValuesRoundTripInDeclaredOrder) {
    const auto cases = vantrel::allCases<OrraStudyDesign>();
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(rawValue(cases[0]), "convergent");
    EXPECT_EQ(rawValue(cases[1]), "explanatory");
    EXPECT_EQ(rawValue(cases[2]), "exploratory");
    for (OrraStudyDesign design : cases) EXPECT_EQ(vantrel::fromRawValue<OrraStudyDesign>(rawValue(design)), design);
    for (std::string_view other : {"Convergent", "convergent ", "", "sequential", "Explanatory Sequential"})
        EXPECT_FALSE(vantrel::fromRawValue<OrraStudyDesign>(other)) << other;
}

TEST_F(ProjectArchiveTest, NewPackageHoldsOnlyTheManifestWithExactlyTheRequiredKeys) {
    const fs::path package = root / "Study.vorra";
    // Milliseconds are given on purpose: written times keep whole seconds only, so 09:15:42.875
    // becomes 09:15:42, truncated rather than rounded up to :43.
    const sys_time<milliseconds> now = sys_days{2026y / 3 / 1} + 9h + 15min + 42s + 875ms;
    // The title mixes non-ASCII UTF-8, quotes and a newline to check the JSON escaping expected
    // below.
    OrraProjectArchive::createEmpty(package, "Wellbeing \xC3\xBC study \"2026\"\n", now);

    // A new package holds nothing but the manifest.
    EXPECT_EQ(entries(package), std::vector<std::string>{"manifest.json"});
    // Keys come out sorted, and summary and design are left out because none was given; appVersion
    // is the writer's own, and createdAt and updatedAt both come from now.
    EXPECT_EQ(membersInFileOrder(package / "manifest.json"),
              pythonMembers({{R"("app")", R"("Vantrel Orra Studio")"},
                             {R"("appVersion")", R"("6.0.0")"},
                             {R"("createdAt")", R"("2026-03-01T09:15:42Z")"},
                             {R"("formatVersion")", "6"},
                             {R"("title")", R"("Wellbeing \u00fc study \"2026\"\n")"},
                             {R"("updatedAt")", R"("2026-03-01T09:15:42Z")"}}));

    // Read back: the sub-second part is gone, everything else as created.
    const sys_seconds whole = sys_days{2026y / 3 / 1} + 9h + 15min + 42s;
    // Constructor arguments are title, summary, design, createdAt and updatedAt; formatVersion and
    // app keep their defaults, which must equal what createEmpty wrote.
    EXPECT_EQ(OrraProjectArchive::loadManifest(package),
              OrraProjectManifest("Wellbeing \xC3\xBC study \"2026\"\n", std::nullopt, std::nullopt, whole, whole));
}

TEST_F(ProjectArchiveTest, SaveStampsOnlyTheWrittenCopyAndKeepsVersionAndApp) {
    const sys_seconds created = sys_days{2024y / 2 / 29} + 23h + 59min + 59s;
    const sys_seconds earlier = sys_days{2025y / 1 / 1};
    OrraProjectManifest manifest("Pilot", std::string("Two strands \xE2\x80\x93 one\tquestion"),
                                 OrraStudyDesign::exploratory, created, earlier);
    manifest.formatVersion = 3; // an older package is never raised
    // A foreign app name must also be written back unchanged.
    manifest.app = "Narrix Orra Studio Beta";
    const OrraProjectManifest before = manifest;

    // The stamp is floored to the second: 23:59:59.999 is written as 23:59:59 and never rounded
    // into the next day.
    const sys_time<milliseconds> now = sys_days{2026y / 12 / 31} + 23h + 59min + 59s + 999ms;
    // root serves as the package folder here: saveManifest writes manifest.json straight into the
    // folder it is given.
    OrraProjectArchive::saveManifest(manifest, root, now);

    // saveManifest leaves the caller's manifest as it was; the new updatedAt exists only in the
    // file.
    EXPECT_EQ(manifest, before);
    EXPECT_EQ(entries(root), std::vector<std::string>{"manifest.json"});
    EXPECT_EQ(membersInFileOrder(root / "manifest.json"),
              pythonMembers({{R"("app")", R"("Narrix Orra Studio Beta")"},
                             {R"("appVersion")", R"("6.0.0")"},
                             {R"("createdAt")", R"("2024-02-29T23:59:59Z")"},
                             {R"("design")", R"("exploratory")"},
                             {R"("formatVersion")", "3"},
                             {R"("summary")", R"("Two strands \u2013 one\tquestion")"},
                             {R"("title")", R"("Pilot")"},
                             {R"("updatedAt")", R"("2026-12-31T23:59:59Z")"}}));

    // Reading back gives the caller's manifest with only updatedAt changed, to the floored stamp.
    OrraProjectManifest expected = before;
    expected.updatedAt = sys_days{2026y / 12 / 31} + 23h + 59min + 59s;
    EXPECT_EQ(OrraProjectArchive::loadManifest(root), expected);
}

TEST_F(ProjectArchiveTest, SaveStampsTheCurrentTimeByDefault) {
    const OrraProjectManifest manifest("T", std::nullopt, OrraStudyDesign::convergent, sys_days{2020y / 1 / 1},
                                       sys_days{2020y / 1 / 1});
    // Both bounds are floored to seconds because the written stamp holds whole seconds; the time
    // taken inside saveManifest must fall between them.
    const auto before = floor<seconds>(system_clock::now());
    OrraProjectArchive::saveManifest(manifest, root);
    const auto after = floor<seconds>(system_clock::now());
    const sys_seconds stamped = OrraProjectArchive::loadManifest(root).updatedAt;
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST_F(ProjectArchiveTest, VersionRule) {
    struct Case {
        const char* app;
        std::int64_t version;
        enum { opens, invalid, unsupported } outcome;
        const char* message;
    };
    // The app's own name, and the one other accepted name, open at any version up to the supported
    // 6, including 0 and negatives. Any other app name is accepted only at exactly 6 and is
    // invalid below it, and names are compared case-sensitively. Above 6 every app gets
    // unsupportedVersion, and the message repeats the number in full, even the int64_t maximum.
    const Case cases[] = {
        {"Vantrel Orra Studio", 6, Case::opens, ""},
        {"Vantrel Orra Studio", 3, Case::opens, ""},
        {"Vantrel Orra Studio", 0, Case::opens, ""},
        {"Vantrel Orra Studio", -4, Case::opens, ""},
        {"Orra Studio", 5, Case::opens, ""},
        {"Narrix Survey", 6, Case::opens, ""},
        {"Narrix Survey", 5, Case::invalid, "This file is not a valid Vantrel Orra Studio project."},
        {"vantrel orra studio", 5, Case::invalid, "This file is not a valid Vantrel Orra Studio project."},
        {"", -1, Case::invalid, "This file is not a valid Vantrel Orra Studio project."},
        {"Vantrel Orra Studio", 7, Case::unsupported, "Project format version 7 is not supported by Orra Studio 6.0."},
        {"Narrix Survey", 7, Case::unsupported, "Project format version 7 is not supported by Orra Studio 6.0."},
        {"Vantrel Orra Studio", 1234, Case::unsupported,
         "Project format version 1234 is not supported by Orra Studio 6.0."},
        {"Narrix Survey", std::numeric_limits<std::int64_t>::max(), Case::unsupported,
         "Project format version 9223372036854775807 is not supported by Orra Studio 6.0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " at " + std::to_string(c.version));
        const fs::path package = packageWith(manifestText(c.app, c.version));
        if (c.outcome == Case::opens) {
            const OrraProjectManifest manifest = OrraProjectArchive::loadManifest(package);
            EXPECT_EQ(manifest.formatVersion, c.version); // no migration
            EXPECT_EQ(manifest.app, c.app);
            continue;
        }
        // The lambda discards the manifest; only the thrown error matters.
        const OrraProjectError error = projectError([&] { OrraProjectArchive::loadManifest(package); });
        EXPECT_EQ(error.what(), std::string(c.message));
        if (c.outcome == Case::invalid) {
            EXPECT_EQ(error.errorCase(), OrraProjectError::Case::invalidPackage);
        } else {
            EXPECT_EQ(error.errorCase(), OrraProjectError::Case::unsupportedVersion);
            // unsupportedVersion carries the version it read, so a caller can report it.
            EXPECT_EQ(error.formatVersion(), c.version);
        }
    }
}

TEST_F(ProjectArchiveTest, UnreadablePackageLocationsAreInvalidPackages) {
    fs::create_directories(root / "empty.vorra");
    write(root / "file.vorra", manifestText("Vantrel Orra Studio", 6));
    // A relative link target resolves against the link's own folder, so loop.vorra points at
    // itself.
    fs::create_symlink("loop.vorra", root / "loop.vorra");
    fs::create_directories(root / "dir-manifest.vorra" / "manifest.json");
    fs::create_directories(root / "device.vorra");
    fs::create_symlink("/dev/null", root / "device.vorra" / "manifest.json");

    // Six locations without a readable package: nothing there, a folder with no manifest.json, a
    // plain file, a self-link, a manifest that is a folder, and a manifest that links to a device.
    // Each must come back as invalidPackage.
    for (const char* name :
         {"missing.vorra", "empty.vorra", "file.vorra", "loop.vorra", "dir-manifest.vorra", "device.vorra"}) {
        const OrraProjectError error = projectError([&] { OrraProjectArchive::loadManifest(root / name); });
        EXPECT_EQ(error.errorCase(), OrraProjectError::Case::invalidPackage) << name;
    }
}

// A package moved away while Open a Copy reads it is said to be gone, not
// called no project; nothing is left at the copy's place.
TEST_F(ProjectArchiveTest, APackageMovedAwayWhileItIsCopiedIsSaidToBeGone) {
    const fs::path package = root / "Study.vorra";
    OrraProjectArchive::createEmpty(package, "Study", system_clock::now());
    const fs::path copy = root / "Copy.vorra";
    // The probe runs while copyPackage reads the source's files and moves the package aside
    // mid-copy. It may run more than once, so the rename's error is ignored once the package is
    // already gone.
    OrraProjectArchive::setFileOfSetReadProbeForTesting([&](std::string_view) {
        std::error_code ignored;
        fs::rename(package, root / "Elsewhere.vorra", ignored);
    });
    std::string said;
    try {
        OrraProjectArchive::copyPackage(package, copy, "Copy", system_clock::now());
    } catch (const std::exception& error) {
        said = error.what();
    }
    // Cleared outside the try, whatever copyPackage threw, so no later test runs with the probe
    // installed.
    OrraProjectArchive::setFileOfSetReadProbeForTesting({});
    EXPECT_EQ(said, "Could not open a copy: " + package.string() + " could not be found. It may have been moved or deleted.");
    // The partial copy is removed when the copy fails.
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(ProjectArchiveTest, UndecodableManifestsGiveTheDecoderErrorNamingTheKey) {
    const std::string huge(4 << 20, 'x');
    // Every required key except formatVersion; cases prepend formatVersion in the form under test
    // or append a malformed optional key.
    const std::string good = R"("app": "Vantrel Orra Studio", "appVersion": "6.0.0", "title": "T",
                                "createdAt": "2025-05-05T10:00:00Z", "updatedAt": "2025-05-05T10:00:00Z")";
    struct Case {
        std::string name;
        std::string text;
        std::string keyPath; // the key the message names; empty for faults of the whole file
    };
    // keyPath is empty for problems with the text as a whole (empty, truncated, not an object,
    // trailing bytes, invalid UTF-8, nesting 100000 levels deep) and otherwise names the offending
    // key. An empty object reports formatVersion first. Versions that are text, fractional or
    // beyond the int64_t range are refused, and so are times with fractional seconds or no zone,
    // although an offset is accepted in the next test.
    const Case cases[] = {
        {"empty object", "{}", "formatVersion"},
        {"empty file", "", ""},
        {"truncated", manifestText("Vantrel Orra Studio", 6).substr(0, 40), ""},
        {"array", "[6]", ""},
        {"null", "null", ""},
        {"trailing bytes", manifestText("Vantrel Orra Studio", 6) + "}", ""},
        {"invalid UTF-8", "{\"formatVersion\": 6, " + good + ", \"summary\": \"\xC3\x28\"}", ""},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), ""},
        {"version as text", "{\"formatVersion\": \"6\", " + good + "}", "formatVersion"},
        {"fractional version", "{\"formatVersion\": 6.5, " + good + "}", "formatVersion"},
        {"version too large", "{\"formatVersion\": 18446744073709551615, " + good + "}", "formatVersion"},
        {"title missing", R"({"formatVersion": 6, "app": "Vantrel Orra Studio", "appVersion": "6.0.0",
                              "createdAt": "2025-05-05T10:00:00Z", "updatedAt": "2025-05-05T10:00:00Z"})",
         "title"},
        {"title null", "{\"formatVersion\": 6, " + good + ", \"title\": null}", "title"},
        {"summary a number", "{\"formatVersion\": 6, " + good + ", \"summary\": 5}", "summary"},
        {"design upper-case", "{\"formatVersion\": 6, " + good + ", \"design\": \"Convergent\"}", "design"},
        {"design unknown", "{\"formatVersion\": 6, " + good + ", \"design\": \"sequential\"}", "design"},
        {"design huge", "{\"formatVersion\": 6, " + good + ", \"design\": \"" + huge + "\"}", "design"},
        {"fractional seconds", R"({"formatVersion": 6, "app": "A", "appVersion": "1", "title": "T",
                                   "createdAt": "2025-05-05T10:00:00.5Z", "updatedAt": "2025-05-05T10:00:00Z"})",
         "createdAt"},
        {"no time zone", R"({"formatVersion": 6, "app": "A", "appVersion": "1", "title": "T",
                             "createdAt": "2025-05-05T10:00:00Z", "updatedAt": "2025-05-05T10:00:00"})",
         "updatedAt"},
        {"date huge", R"({"formatVersion": 6, "app": "A", "appVersion": "1", "title": "T",
                          "createdAt": "2025-05-05T10:00:00Z", "updatedAt": ")" + huge + "\"}",
         "updatedAt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = packageWith(c.text);
        // A read that succeeds counts as a failure; any error other than JSONDecodingError escapes
        // and fails the test.
        try {
            OrraProjectArchive::loadManifest(package);
            ADD_FAILURE() << "read without error";
        } catch (const vantrel::json::JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), c.keyPath) << error.what();
            EXPECT_TRUE(std::string_view(error.what()).starts_with("The project manifest could not be read: "))
                << error.what();
            EXPECT_LT(std::string_view(error.what()).size(), 1000u); // a huge value is not repeated in full
        }
    }
}

TEST_F(ProjectArchiveTest, ToleratedManifestContent) {
    // null and missing optionals are absent, unknown keys are ignored, a huge
    // title is kept whole, an offset is read as the same moment in UTC.
    const std::string title(1 << 20, 't');
    // The title is 1 MiB and must come back whole, unlike the length-limited error messages of the
    // previous test.
    const fs::path package = packageWith(R"({"formatVersion": 6, "app": "Vantrel Orra Studio", "appVersion": "6.0.0",
        "title": ")" + title + R"(", "summary": null, "design": null, "theme": {"dark": true},
        "createdAt": "2025-05-05T12:00:00+02:00", "updatedAt": "2025-05-05T10:00:01Z"})");
    const OrraProjectManifest manifest = OrraProjectArchive::loadManifest(package);
    // 12:00 at +02:00 is 10:00 UTC, so createdAt equals the day plus 10h; null summary and design
    // read as absent, and the unknown theme object is dropped.
    EXPECT_EQ(manifest, OrraProjectManifest(title, std::nullopt, std::nullopt, sys_days{2025y / 5 / 5} + 10h,
                                            sys_days{2025y / 5 / 5} + 10h + 1s));

    write(package / "manifest.json", R"({"formatVersion": 6, "app": "Vantrel Orra Studio", "appVersion": "6.0.0",
        "title": "", "summary": "", "design": "convergent",
        "createdAt": "2025-05-05T10:00:00Z", "updatedAt": "2025-05-05T10:00:00Z"})");
    const OrraProjectManifest withDesign = OrraProjectArchive::loadManifest(package);
    // An empty summary is kept as a present empty string and not turned into absent; an empty
    // title is accepted as well.
    EXPECT_EQ(withDesign.summary, std::optional<std::string>(""));
    EXPECT_EQ(withDesign.design, OrraStudyDesign::convergent);
}

TEST_F(ProjectArchiveTest, CreateEmptyRefusesAnythingAlreadyAtTheLocation) {
    // notes.txt and the file's contents must survive the refused calls.
    write(root / "folder.vorra" / "notes.txt", "keep me too");
    write(root / "file.vorra", "keep me");
    fs::create_directories(root / "empty");
    fs::create_symlink("empty", root / "link.vorra");
    fs::create_symlink("loop.vorra", root / "loop.vorra");
    // A dangling link counts as something at the location even though its target does not exist.
    fs::create_symlink("nowhere", root / "dangling.vorra");

    // A folder, a file, and links to a folder, to themselves and to nothing all give writeFailed
    // with the same message.
    for (const char* name : {"folder.vorra", "file.vorra", "link.vorra", "loop.vorra", "dangling.vorra"}) {
        const OrraProjectError error = projectError([&] { OrraProjectArchive::createEmpty(root / name, "T"); });
        EXPECT_EQ(error.errorCase(), OrraProjectError::Case::writeFailed) << name;
        EXPECT_EQ(error.what(), kExistsMessage) << name;
        EXPECT_EQ(error.reason(), std::optional<std::string>("A file already exists at this location.")) << name;
    }
    // Nothing was touched, nothing followed through a link.
    EXPECT_EQ(entries(root), (std::vector<std::string>{"dangling.vorra", "empty", "file.vorra", "folder.vorra",
                                                       "folder.vorra/notes.txt", "link.vorra", "loop.vorra"}));
    EXPECT_EQ(vantrel::Files::readAll(root / "file.vorra"), "keep me");

    // A trailing separator names the same folder.
    const OrraProjectError error = projectError([&] { OrraProjectArchive::createEmpty(root / "folder.vorra/", "T"); });
    EXPECT_EQ(error.what(), kExistsMessage);
}

TEST_F(ProjectArchiveTest, CreateEmptyMakesMissingParentsAndSaysWhyAFolderCannotBeMade) {
    // The missing parents a and b are made along with the package.
    OrraProjectArchive::createEmpty(root / "a" / "b" / "Study.vorra", "T");
    EXPECT_EQ(entries(root / "a"), (std::vector<std::string>{"b", "b/Study.vorra", "b/Study.vorra/manifest.json"}));

    // Once the file system's own text ("filesystem error: cannot create directory: ...").
    write(root / "file", "x");
    fs::create_symlink("loop", root / "loop");
    // Each failure names the path at fault: a file in place of a parent folder, a link loop on the
    // way, and a folder the system refuses.
    const std::pair<fs::path, std::string> cases[] = {
        {root / "file" / "Study.vorra", (root / "file").string() + " is a file, not a folder."},
        {root / "loop" / "Study.vorra",
         "the folder " + (root / "loop" / "Study.vorra").string() + " could not be made (Too many levels of symbolic links)."},
        // sysfs takes no folders, whoever asks (even root, whom no mode bit stops).
        {"/sys/Study.vorra", "the folder /sys cannot be written."},
    };
    for (const auto& [at, reason] : cases) {
        const OrraProjectError error = projectError([&] { OrraProjectArchive::createEmpty(at, "T"); });
        // These are createFailed, unlike the writeFailed given when the location is already taken.
        EXPECT_EQ(error.errorCase(), OrraProjectError::Case::createFailed) << at;
        EXPECT_EQ(error.what(), "Could not create the project: " + reason) << at;
    }
    // The file that blocked the parent is left as it was.
    EXPECT_EQ(vantrel::Files::readAll(root / "file"), "x");

    // A failure of any kind after the folder was made takes the folder away again.
    EXPECT_ANY_THROW(OrraProjectArchive::createEmpty(root / "x" / "Bad.vorra", "\xC3\x28")); // not UTF-8
    // The invalid title makes creation fail only after x and Bad.vorra were made; checking root/x
    // shows that the removal reaches the topmost folder createEmpty made, not just the package.
    EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(ProjectArchiveTest, FailedManifestWriteOnCreateLeavesNothingBehindSoARetrySucceeds) {
    fs::create_directories(root / "kept");
    struct Case {
        fs::path at;
        fs::path topmostCreated;
    };
    // topmostCreated is the highest folder createEmpty has to make for each path; the kept folder
    // already exists and must stay.
    const Case cases[] = {
        {root / "Study.vorra", root / "Study.vorra"},
        {root / "new" / "deeper" / "Study.vorra", root / "new"},
        {root / "kept" / "x" / "Study.vorra", root / "kept" / "x"}, // only the folders it made go, not "kept"
    };
    // Each of the four stages of the manifest write fails in turn, for every path.
    for (const char* step : {"open", "write", "sync", "rename"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(step) + " " + c.at.string());
            // The injection fails only the named stage and stays installed until reset, so it is
            // cleared before the retry.
            vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
            const OrraProjectError error = projectError([&] { OrraProjectArchive::createEmpty(c.at, "T"); });
            EXPECT_EQ(error.errorCase(), OrraProjectError::Case::writeFailed);
            EXPECT_EQ(error.what(), std::string("Could not save project: The file \"manifest.json\" could not be "
                                                "saved: Input/output error."));
            // Only the folder that existed beforehand remains; every folder made for this path is
            // gone.
            EXPECT_EQ(entries(root), std::vector<std::string>{"kept"});

            vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
            OrraProjectArchive::createEmpty(c.at, "T");
            EXPECT_EQ(OrraProjectArchive::loadManifest(c.at).title, "T");
            // Removing what the retry made restores the starting tree for the next case.
            fs::remove_all(c.topmostCreated);
        }
    }
}

TEST_F(ProjectArchiveTest, FailedManifestSaveKeepsThePreviousManifest) {
    const OrraProjectManifest old("Old", std::nullopt, std::nullopt, sys_days{2025y / 1 / 1}, sys_days{2025y / 1 / 1});
    // A first manifest is written and read back, so stored holds exactly what the file gives,
    // whole-second stamp included.
    OrraProjectArchive::saveManifest(old, root, sys_days{2025y / 1 / 2});
    const OrraProjectManifest stored = OrraProjectArchive::loadManifest(root);

    OrraProjectManifest changed = stored;
    changed.title = "New";
    changed.design = OrraStudyDesign::convergent;
    // After a failure at any stage, the earlier manifest must still read back unchanged and no
    // extra file may remain in the folder.
    for (const char* step : {"open", "write", "sync", "rename"}) {
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        const OrraProjectError error = projectError([&] { OrraProjectArchive::saveManifest(changed, root); });
        EXPECT_EQ(error.errorCase(), OrraProjectError::Case::writeFailed) << step;
        // Cleared at once, so the checks below and later iterations start without it.
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(OrraProjectArchive::loadManifest(root), stored) << step;
        EXPECT_EQ(entries(root), std::vector<std::string>{"manifest.json"}) << step; // no temporary left
    }
}

// A package folder that is gone (or was replaced by a file or a link loop)
// is not rebuilt by a manifest write: the sentence names the folder.
TEST_F(ProjectArchiveTest, SavingWhereNoPackageFolderIsSaysItWasMovedOrDeleted) {
    write(root / "file.vorra", "keep me");
    fs::create_symlink("loop.vorra", root / "loop.vorra");
    const OrraProjectManifest manifest("T", std::nullopt, std::nullopt, sys_days{2025y / 1 / 1},
                                       sys_days{2025y / 1 / 1});
    // A missing name, a plain file and a link loop each give packageMissing, with the folder's
    // path in the message.
    for (const char* name : {"missing.vorra", "file.vorra", "loop.vorra"}) {
        const OrraProjectError error = projectError([&] { OrraProjectArchive::saveManifest(manifest, root / name); });
        EXPECT_EQ(error.errorCase(), OrraProjectError::Case::packageMissing) << name;
        EXPECT_EQ(error.what(), "The project folder " + (root / name).string() +
                                    " was moved or deleted. Save a Copy to keep your work.");
    }
    // No folder is created for the manifest.
    EXPECT_EQ(entries(root), (std::vector<std::string>{"file.vorra", "loop.vorra"}));
    // The plain file standing in the folder's place is not replaced.
    EXPECT_EQ(vantrel::Files::readAll(root / "file.vorra"), "keep me");
}

} // namespace
}  // namespace project_archive_tests
