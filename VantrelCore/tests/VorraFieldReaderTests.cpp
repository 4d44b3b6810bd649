#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/tests/ScaledFieldBudget.hpp"
#include "VantrelCore/tests/ZipBuilder.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Fixtures: VantrelCore/tests/data/packages, written by make_packages.py there
// with Python's zipfile; the manifests are in that script.

namespace vantrel {
namespace vorra_field_reader_tests {

namespace {

using Rows = std::vector<Row>;
using Texts = std::vector<std::string>;

std::string fixture(const std::string& name) {
    return Files::readAll(orra::testing::engineTestData() / "packages" / name);
}

// A one-entry stored ZIP archive around the manifest text.
std::string storedArchive(const std::string& manifest) { return testing::zipArchive({{"manifest.json", manifest}}); }

using Json = nlohmann::json;

// An instrument of `count` likert items, as a tablet writes it.
Json instrumentItems(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", "Q" + numtext::integer(i)}, {"itemText", "Item " + numtext::integer(i)},
                        {"inputType", "likert"}, {"choices", Json::array()}, {"linkedPrompt", ""},
                        {"defaultDisposition", "Explains"}});
    return list;
}

Json caseDetails(int c) {
    return Json{{"participantID", "P" + numtext::integer(c)}, {"groupRole", ""}, {"siteLocation", ""}, {"sessionDate", ""}};
}

// A tablet's study as bench/field-packages/field_package_memory.py writes it:
// 60 items, every case writing each response with all ten keys, one in
// `answeredEvery` answered, dumped with `indent` (-1: on one line).
std::string tabletStudy(int cases, int answeredEvery, int indent) {
    Json list = Json::array();
    for (int c = 0; c < cases; ++c) {
        Json responses = Json::array();
        for (int i = 0; i < 60; ++i)
            responses.push_back({{"id", "Q" + numtext::integer(i)}, {"itemText", "Item " + numtext::integer(i)},
                                 {"inputType", "likert"}, {"choices", Json::array()}, {"linkedPrompt", ""},
                                 {"linkedResponse", ""}, {"disposition", "Explains"},
                                 {"likertValue", (c * 60 + i) % answeredEvery == 0 ? Json(1 + i % 5) : Json()},
                                 {"numericValue", nullptr}, {"choiceValue", nullptr}});
        list.push_back({{"metadata", caseDetails(c)}, {"quantResponses", std::move(responses)}});
    }
    return Json{{"quantInstrument", instrumentItems(60)}, {"cases", std::move(list)}}.dump(indent);
}

TEST(VorraFieldReader, WorkspacePackage) {
    const auto package = VorraFieldReader::read(fixture("workspace.vorrafield"));
    EXPECT_EQ(package,
              VorraFieldPackage(
                  "Rural clinics 2024",
                  {"participantID", "groupRole", "siteLocation", "sessionDate", "cohort", "I feel heard",
                   "Wait was short", "Would return"},
                  {{"P001", "nurse", "North", "2024-05-01", "", "4", "2.0", "5"}, // numbers as written
                   {"P002", "doctor", "South", "2024-05-02", "B", "3", "", "1"}},
                  {{"I feel heard", "I feel heard"}, {"Wait was short", "Wait was short"}, {"Would return", "Would return"}},
                  {{"groupRole", "grouping"}}, {}));
    EXPECT_TRUE(package.hasEmbeddedData());
}

TEST(VorraFieldReader, ItemsFromAnswersAndAnswerPrecedence) {
    // Deflated manifest without "format" or "quantInstrument".
    const auto package = VorraFieldReader::read(fixture("answers_only.vorrafield"));
    EXPECT_EQ(package.headers, (Texts{"participantID", "score", "Visits", "c1", "z1", "new"}));
    EXPECT_EQ(package.rows, (Rows{
                                 // likert null -> numeric 2.5; choice true -> "1"; all null -> ""
                                 {"A", "", "2.5", "1", "", ""},
                                 // the later answer to n1 replaces the earlier; nested value as
                                 // JSON; numbers as written
                                 {"B", "1e15", "4.0", "", "", "[1,2]"},
                             }));
    // The first response to bring an id names its column and gives its label,
    // an empty text included (the column then takes the id).
    EXPECT_EQ(package.labels, (std::map<std::string, std::string>{{"Visits", "Visits"}, {"c1", ""}}));
    EXPECT_EQ(package.roles, (std::map<std::string, std::string>{{"groupRole", "grouping"}}));
}

TEST(VorraFieldReader, RepeatedItemAndNoCases) {
    const auto repeated = VorraFieldReader::read(fixture("repeated_item.vorrafield"));
    EXPECT_EQ(repeated.headers, (Texts{"First", "Second"})); // each listing is a column, named by its text
    EXPECT_EQ(repeated.rows, (Rows{{"2", "2"}}));
    EXPECT_EQ(repeated.labels, (std::map<std::string, std::string>{{"First", "First"}, {"Second", "Second"}}));

    const auto empty = VorraFieldReader::read(fixture("no_cases.vorrafield"));
    EXPECT_EQ(empty, VorraFieldPackage("Empty", {}, {}, {{"Only item", "Only item"}}, {},
                                       {"This field package has no cases to import."}));
    EXPECT_FALSE(empty.hasEmbeddedData());
}

// Every refusal is one sentence, the one every road gives. Any JSON object
// is a manifest, as Python's json reads it (a foreign "format" included).
TEST(VorraFieldReader, RefusesWhatIsNotAFieldPackageWithOneSentence) {
    using Case = FieldPackageRefusal::Case;
    const auto refusal = [](const std::string& bytes) -> std::optional<Case> {
        try {
            (void)VorraFieldReader::read(bytes);
            return std::nullopt;
        } catch (const FieldPackageRefusal& refused) {
            return refused.refusalCase();
        }
    };
    EXPECT_EQ(refusal(fixture("array_manifest.vorrafield")), Case::notAnObject);
    EXPECT_EQ(refusal(fixture("no_manifest.vorrafield")), Case::noManifest);
    EXPECT_EQ(refusal(storedArchive("{\"cases\": [}")), Case::notJSON);
    EXPECT_EQ(refusal(R"({"cases": []})"), Case::notAZipFile); // a bare manifest is no archive
    EXPECT_EQ(refusal(""), Case::notAZipFile);
    EXPECT_EQ(VorraFieldReader::read(fixture("foreign_manifest.vorrafield")).notes,
              std::vector<std::string>{"This field package has no cases to import."});
    // A UTF-8 byte order mark before the manifest is passed over, as Python's json does.
    EXPECT_EQ(VorraFieldReader::read(storedArchive("\xEF\xBB\xBF{\"cases\": [{\"quantResponses\": [{\"id\": \"a\", "
                                                   "\"likertValue\": 3}]}]}"))
                  .rows,
              (Rows{{"3"}}));
    // Every truncation of a real package is refused or read, never a crash.
    const std::string whole = fixture("workspace.vorrafield");
    for (std::size_t n = 0; n < whole.size(); ++n) (void)refusal(whole.substr(0, n));
}

TEST(VorraFieldReader, CasesTimesColumnsRespectCellLimit) {
    // 20,000 empty cases and 10,000 items: 200 million cells from about 300 KB.
    std::string manifest = R"({"format": "vorrafield", "quantInstrument": [)";
    for (int i = 0; i < 10000; ++i) manifest += std::string(i ? "," : "") + R"({"id": "q)" + numtext::integer(i) + "\"}";
    manifest += R"(], "cases": [)";
    for (int i = 0; i < 20000; ++i) manifest += i ? ",{}" : "{}";
    manifest += "]}";
    EXPECT_THROW(VorraFieldReader::read(storedArchive(manifest)), TableTooLargeError);
}

// A package cannot ask for far more than it holds: a manifest said to
// inflate past what the reading of a package of its size may take (512 MiB
// and 1,024 bytes a byte of the package) is refused by a sentence naming its
// size and that limit, and a table whose cells are mostly keys and items the
// cases do not state is refused before it is built. A sparse table of a
// sensible size is read.
TEST(VorraFieldReader, PackagesCannotAskForFarMoreThanTheyHold) {
    // The limit bounds the memory a reading takes, not only the text: a
    // manifest whose reading could not be held is refused before it is
    // parsed, the limit named the size a manifest that dense may have.
    std::string crossed = R"({"format": "vorrafield", "quantInstrument": [)";
    for (int i = 0; i < 3000; ++i) crossed += std::string(i ? "," : "") + R"({"id": "q)" + numtext::integer(i) + "\"}";
    crossed += R"(], "cases": [)";
    for (int i = 0; i < 3000; ++i) crossed += std::string(i ? "," : "") + R"({"quantResponses": []})";
    crossed += "]}";
    const std::vector<std::pair<std::string, std::string>> refused{
        {fixture("manifest_bomb.vorrafield"),
         "This field package's manifest.json holds 1073.7 MB, more than the 537.1 MB a package of its size may hold."},
        // 100,000 empty cases in 474 bytes: the studio's records of them alone would take 800 MB.
        {fixture("dense_manifest.vorrafield"),
         "This field package's manifest.json holds 0.3 MB, more than the 0.1 MB a package of its size may hold."},
    };
    // 3,000 items, 3,000 cases listing no answer: the studio keeps what each
    // case's list held, not a mark for each item it did not, so its reading
    // grows with the text and is counted so.
    EXPECT_LT(VorraFieldReader::manifestMemory(crossed), 60u << 20);
    for (const auto& [package, sentence] : refused) {
        try {
            (void)VorraFieldReader::read(package);
            ADD_FAILURE() << "no refusal: " << sentence;
        } catch (const FieldPackageRefusal& refusal) {
            EXPECT_EQ(refusal.what(), sentence);
        }
    }

    // `answered`: each case answers the one item too, so that it is a row.
    auto ownKeys = [](int cases, bool answered) {
        std::string manifest = R"({"format": "vorrafield", "cases": [)";
        for (int i = 0; i < cases; ++i)
            manifest += std::string(i ? "," : "") + R"({"metadata": {"k)" + numtext::integer(i) + R"(": 1})" +
                        (answered ? R"(, "quantResponses": [{"id": "q", "likertValue": 1}]})" : "}");
        return storedArchive(manifest + "]}");
    };
    try {
        VorraFieldReader::read(ownKeys(4600, false)); // 4,600 x 4,600 cells, 4,600 of them stated
        ADD_FAILURE() << "no error";
    } catch (const TableTooLargeError& error) {
        EXPECT_STREQ(error.what(), "The file cannot be imported: it describes a table of 4600 rows \u00D7 4600 "
                                   "columns, far more cells than the file holds.");
    }
    const auto sparse = VorraFieldReader::read(ownKeys(50, true));
    EXPECT_EQ(sparse.rows.size(), 50u);
    EXPECT_EQ(sparse.headers.size(), 51u);
}

// The count of a manifest's reading against what the roads took reading
// manifests of its shape, measured by bench/field-packages/field_package_memory.py
// (2026-12-16; peak resident memory of each road in a process of its own, the
// largest of the tablet import, Open package, the bridge and the draft read
// back, at the larger size of each shape, per unit): every shape is counted
// at least what it takes and at most two and a half times that, so that real
// studies read and crafted ones are refused, whatever their shape.
TEST(VorraFieldReader, TheMemoryCountHoldsWhatEachShapeOfManifestTakes) {
    struct Shape {
        const char* name;
        int units;
        double measured; // bytes a unit: a case, a note, an entry, an item with its answer
        std::function<std::string(int)> manifest;
    };
    const Shape shapes[] = {
        // 60 items, every response written (pretty-printed), one in twenty answered: 207.2 MB for 2,000 cases (tablet import).
        {"sparse cases", 100, 103'600, [](int n) { return tabletStudy(n, 20, 2); }},
        // The same on one line with one in ten answered, or every one: 1,925.0 MB and 1,923.8 MB for
        // 20,000 cases (tablet import; an empty answer takes what an answered one does).
        {"sparse study", 100, 96'250, [](int n) { return tabletStudy(n, 10, -1); }},
        {"answered study", 100, 96'190, [](int n) { return tabletStudy(n, 1, -1); }},
        // 40 items, every case answering each with an id and a value: 458.8 MB for 3,000 cases (the draft).
        {"dense answers", 200, 152'900, [&](int n) {
             Json cases = Json::array();
             for (int c = 0; c < n; ++c) {
                 Json responses = Json::array();
                 for (int i = 0; i < 40; ++i) responses.push_back({{"id", "Q" + numtext::integer(i)}, {"likertValue", 1 + i % 5}});
                 cases.push_back({{"metadata", caseDetails(c)}, {"quantResponses", std::move(responses)}});
             }
             return Json{{"quantInstrument", instrumentItems(40)}, {"cases", std::move(cases)}}.dump();
         }},
        // {} cases: 363.8 MB for 40,000 (the draft); under 100 items, 41.3 MB for 4,000.
        {"empty cases", 4000, 9'095, [](int n) { return Json{{"cases", Json(std::vector<Json>(n, Json::object()))}}.dump(); }},
        {"empty cases under an instrument", 2000, 10'325,
         [&](int n) { return Json{{"quantInstrument", instrumentItems(100)}, {"cases", Json(std::vector<Json>(n, Json::object()))}}.dump(); }},
        // {} notes of one case: 367.4 MB for 100,000; notes with an id, a title and a body: 88.8 MB for 40,000 (the draft).
        {"empty notes", 5000, 3'674, [&](int n) {
             return Json{{"cases", {{{"metadata", caseDetails(0)}, {"fieldNotes", std::vector<Json>(n, Json::object())}}}}}.dump();
         }},
        {"notes", 4000, 2'220, [&](int n) {
             Json notes = Json::array();
             for (int k = 0; k < n; ++k) notes.push_back({{"id", "N" + numtext::integer(k)}, {"title", "Visit"}, {"body", "Nets mended."}});
             return Json{{"cases", {{{"metadata", caseDetails(0)}, {"fieldNotes", std::move(notes)}}}}}.dump();
         }},
        // A log of small entries beside one case: 24.8 MB for 40,000 (the draft).
        {"log", 10000, 620, [&](int n) {
             Json log = Json::array();
             for (int k = 0; k < n; ++k) log.push_back({{"at", 1700000000 + k}, {"event", "tap"}, {"screen", "collect"}});
             return Json{{"cases", {{{"metadata", caseDetails(0)}}}}, {"log", std::move(log)}}.dump();
         }},
        // n items and one case answering each: 52.6 MB for 10,000 (the draft).
        {"many items", 4000, 5'260, [&](int n) {
             Json responses = Json::array();
             for (int i = 0; i < n; ++i) responses.push_back({{"id", "Q" + numtext::integer(i)}, {"likertValue", 3}});
             return Json{{"quantInstrument", instrumentItems(n)}, {"cases", {{{"quantResponses", std::move(responses)}}}}}.dump();
         }},
    };
    for (const Shape& shape : shapes) {
        const double perUnit = static_cast<double>(VorraFieldReader::manifestMemory(shape.manifest(shape.units))) / shape.units;
        EXPECT_GE(perUnit / shape.measured, 1.0) << shape.name << ": counted " << perUnit << " bytes a unit";
        EXPECT_LE(perUnit / shape.measured, 2.5) << shape.name << ": counted " << perUnit << " bytes a unit";
    }
}

// Real studies of the sizes reported are read: tablets' sparse studies of
// 12,000 and 20,000 cases of 60 items (185 MB of manifest in a 2.6 MB
// package, 252 MB in 2.84 MB), and a log of 200,000 small entries beside the
// cases; the same study in a package too small for what its reading takes is
// refused. Packages a thousandth of such a study's size are read or refused
// whole, as the study would be.
TEST(VorraFieldReader, RealStudiesOfEveryShapeAreWithinTheBudget) {
    // A study's count grows with its cases: counted at `cases` from 100 and 200 of them.
    std::map<std::pair<int, int>, std::pair<std::uint64_t, std::uint64_t>> counted;
    const auto studyCount = [&](int cases, int answeredEvery, int indent) {
        auto [at, fresh] = counted.try_emplace({answeredEvery, indent});
        if (fresh)
            at->second = {VorraFieldReader::manifestMemory(tabletStudy(100, answeredEvery, indent)),
                          VorraFieldReader::manifestMemory(tabletStudy(200, answeredEvery, indent))};
        const auto [hundred, twoHundred] = at->second;
        return hundred + (twoHundred - hundred) * static_cast<std::uint64_t>(cases - 100) / 100;
    };
    struct Study {
        const char* name;
        int cases, answeredEvery, indent;
        std::uint64_t package;
        bool read;
    };
    const Study studies[] = {
        {"12,000 cases, one in twenty answered", 12'000, 20, 2, 2'600'000, true},
        // 20,000 cases of 60 items on one line, one in ten answered or every one: 252 MB of
        // manifest, deflated by Python's zipfile at its default level into 2.84 MB (a budget
        // of 3,446 MB; every one answered, 4.67 MB); the tablet import takes 1,925 MB, Open
        // package 698 MB. In a package of 1 MB (a budget of 1,561 MB) that reading would pass
        // the budget: refused.
        {"20,000 cases, one in ten answered", 20'000, 10, -1, 2'840'000, true},
        {"20,000 cases, every one answered", 20'000, 1, -1, 2'840'000, true},
        {"20,000 cases, one in ten answered, in 1 MB", 20'000, 10, -1, 1'000'000, false},
        {"20,000 cases, every one answered, in 1 MB", 20'000, 1, -1, 1'000'000, false},
    };
    for (const Study& study : studies) {
        const std::uint64_t count = studyCount(study.cases, study.answeredEvery, study.indent);
        EXPECT_EQ(count <= VorraFieldReader::manifestMemoryBudget(study.package), study.read) << study.name << ": counted " << count;
    }

    // Packages read whole, a thousandth of the size of those they stand for,
    // against the budget's fixed part at a thousandth: the reported study
    // (make_packages.py: 20 cases for 20,000, 320 KB of manifest in 4.8 KB
    // for 309 MB in 3.96 MB) is read, its text more than the 256 MiB and
    // eight times the package a manifest once might inflate to; so is the
    // same indented (its text a quarter more, its reading the same). A
    // manifest said to pass the budget, or counted past it (100,000 empty
    // cases in 474 bytes), is refused with its one sentence, the count
    // stopping where it passed the budget.
    struct Package {
        const char* file;
        std::optional<std::string> refusal; // none: read
    };
    const Package packages[] = {
        {"sparse_study.vorrafield", std::nullopt},
        {"sparse_study_indented.vorrafield", std::nullopt},
        {"manifest_bomb.vorrafield",
         "This field package's manifest.json holds 1073.7 MB, more than the 0.7 MB a package of its size may hold."},
        {"dense_manifest.vorrafield",
         "This field package's manifest.json holds 0.3 MB, more than the 0.0 MB a package of its size may hold."},
    };
    const testing::ScaledFieldBudget thousandth(1000);
    std::optional<VorraFieldPackage> study;
    for (const Package& package : packages) {
        SCOPED_TRACE(package.file);
        std::size_t casesCounted = 0;
        Cancellation::setCheckpointProbeForTesting([&](std::string_view stage) { casesCounted += stage == VorraFieldReader::kReadingStage; });
        const Cancellation::Scope counted{std::stop_token()};
        try {
            const VorraFieldPackage read = VorraFieldReader::read(fixture(package.file));
            EXPECT_EQ(package.refusal, std::nullopt);
            EXPECT_EQ(read.headers.size(), 64u);
            EXPECT_EQ(read.rows.size(), 20u);
            if (study) {
                EXPECT_EQ(read, *study) << "the same study, however it is laid out";
            }
            study = read;
        } catch (const FieldPackageRefusal& refusal) {
            EXPECT_EQ(refusal.what(), package.refusal.value_or("read"));
        }
        Cancellation::setCheckpointProbeForTesting({});
        // 100,000 cases, counted no further than the budget's 50 or so.
        if (package.refusal) {
            EXPECT_LT(casesCounted, 100u) << "cases counted";
        }
    }

    Json log = Json::array();
    for (int k = 0; k < 200'000; ++k) log.push_back({{"at", 1700000000 + k}, {"event", "tap"}, {"screen", "collect"}});
    const std::string logged = Json{{"cases", Json::array({Json::object()})}, {"log", std::move(log)}}.dump(2);
    // A log deflates some 20-fold; counted against the budget of a package a hundredth of its text.
    EXPECT_LE(VorraFieldReader::manifestMemory(logged), VorraFieldReader::manifestMemoryBudget(logged.size() / 100));
}

} // namespace
}  // namespace vorra_field_reader_tests
} // namespace vantrel
