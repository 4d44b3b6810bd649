// Every statistic given ±∞ or NaN cells names what it left out and why,
// where its figures are read: rows holding ±∞ are named as such, never
// counted among the missing ones, and no analysis gives up without a reason.
#include "VantrelCore/models/ANCOVATests.hpp"
#include "VantrelCore/models/AssumptionAudit.hpp"
#include "VantrelCore/models/BreuschPagan.hpp"
#include "VantrelCore/models/FactorialANOVATests.hpp"
#include "VantrelCore/models/GoodnessOfFit.hpp"
#include "VantrelCore/models/LogisticRegressionTests.hpp"
#include "VantrelCore/models/MultivariateANOVA.hpp"
#include "VantrelCore/models/OrdinalRegressionTests.hpp"
#include "VantrelCore/models/PoissonRegressionTests.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"
#include "VantrelCore/models/VarianceInflation.hpp"
#include "VantrelCore/multivariate/CanonicalCorrelation.hpp"
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"
#include "VantrelCore/multivariate/DiscriminantAnalysis.hpp"
#include "VantrelCore/multivariate/FactorAnalyzer.hpp"
#include "VantrelCore/multivariate/MICEAnalysis.hpp"
#include "VantrelCore/multivariate/MultipleImputation.hpp"
#include "VantrelCore/multivariate/OmegaReliabilityAnalyzer.hpp"
#include "VantrelCore/multivariate/PrincipalComponentsAnalyzer.hpp"
#include "VantrelCore/multivariate/StructuralEquationModel.hpp"
#include "VantrelCore/stats/Correlation.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/GroupComparisonOmnibus.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/stats/HomogeneityTests.hpp"
#include "VantrelCore/stats/MissingDataAnalysis.hpp"
#include "VantrelCore/stats/NormalityTests.hpp"
#include "VantrelCore/stats/PostHocComparisons.hpp"
#include "VantrelCore/stats/RankStatistics.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/stats/StemAndLeaf.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/SurveyCategorical.hpp"
#include "VantrelCore/survey/SurveyCorrelation.hpp"
#include "VantrelCore/survey/SurveyDescriptives.hpp"
#include "VantrelCore/survey/SurveyGLM.hpp"
#include "VantrelCore/survey/SurveyMeans.hpp"
#include "VantrelCore/survey/SurveyOrdinal.hpp"
#include "VantrelCore/survey/SurveyRegression.hpp"
#include "VantrelCore/survey/WeightedEstimators.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel {
namespace non_finite_values_tests {

namespace {

// Planted into the first measure at two rows, so every statistic meets one positive and one
// negative infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Used only to mark reliability answers as NaN, which the engine is expected to treat as missing
// and not as infinite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Column = std::vector<std::optional<double>>;

// 120 rows of three related measures, a 0/1 outcome, a count, ordered levels
// and two crossed factors; rows 4 and 9 hold +∞ and -∞ in the first measure,
// row 20 has no value there (an ordinary missing value).
struct Table {
    // Three columns of optional values, one per measure, each filled to 120 rows by table(); an
    // empty optional is an ordinary missing cell.
    std::vector<Column> measures = std::vector<Column>(3);
    // binary holds 0 or 1 and count holds 0 to 6; neither has a missing cell.
    Column binary, count;
    // The ordered outcome, each cell 0, 1 or 2, all present.
    std::vector<std::optional<std::int64_t>> levels;
    // Both factors are filled in every row, so row 20's empty first measure is the only missing
    // cell of the table.
    std::vector<std::string> factorA, factorB;
};

// Builds the same table on every run from a fixed seed; each row's draws come in a fixed order, so
// adding or moving a draw changes every later value and can shift the sizes and figures the tests
// see.
Table table() {
    Table t;
    // The fixed seed makes the data reproducible; the planted cells below are set after the draws,
    // so their rows do not depend on it.
    std::uint64_t state = 20271216;
    const auto next = [&state] {
        // One linear congruential step; unsigned arithmetic wraps modulo 2^64, so the overflow is
        // defined behaviour.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the high 53 bits; the low bits of such a generator repeat with short periods.
        return state >> 11;
    };
    for (int i = 0; i < 120; ++i) {
        // A shared base in 0 to 49, drawn once per row, so the three measures move together and
        // the correlations and regressions have something to find.
        const auto common = static_cast<double>(next() % 50);
        // Each measure adds its own draw of 0 to 29 to the base, giving values from 0 to 78.
        for (auto& measure : t.measures) measure.push_back(common + static_cast<double>(next() % 30));
        // The outcome is the parity of the base plus a draw of 0 to 39, which ties the 0/1 outcome
        // loosely to the measures.
        t.binary.push_back(static_cast<double>((static_cast<std::uint64_t>(common) + next() % 40) % 2));
        t.count.push_back(static_cast<double>(next() % 7));
        t.levels.push_back(static_cast<std::int64_t>(next() % 3));
        // Even rows are a1 and odd rows a2; b1, b2 and b3 cycle by the row's remainder mod 3, so
        // each of the six cells of the crossed design holds 20 rows.
        t.factorA.push_back(i % 2 == 0 ? "a1" : "a2");
        t.factorB.push_back(i % 3 == 0 ? "b1" : i % 3 == 1 ? "b2" : "b3");
    }
    // Rows 4 and 9 take +∞ and -∞ in m1 alone; with row 20 empty, 117 of the 120 rows are complete
    // and finite.
    t.measures[0][4] = kInf;
    t.measures[0][9] = -kInf;
    // reset() empties the optional, so row 20 is missing, while rows 4 and 9 stay present with
    // infinite values.
    t.measures[0][20].reset();
    return t;
}

// Compares the whole message exactly, so any change to the wording of an engine sentence fails the
// tests that look for it.
bool hasIssue(const AnalysisReadiness& readiness, const std::string& message) {
    return std::any_of(readiness.issues.begin(), readiness.issues.end(),
                       [&](const AnalysisReadinessIssue& issue) { return issue.message == message; });
}

// The exact readiness sentence each full analysis below must give for rows 4 and 9.
const std::string kTwoInfiniteRows = "2 rows hold an infinite value and were left out.";

} // namespace

// Runs twelve full analyses on the table and checks that each names the two infinite rows and,
// where it has one, its own missing-row sentence, as two separate issues.
TEST(NonFiniteValues, EveryAnalysisNamesTheRowsItLeftOutForAnInfiniteValue) {
    const Table t = table();
    const std::vector<std::string> names = {"m1", "m2", "m3"};
    const std::vector<Column> predictors = {t.measures[0], t.measures[1]};
    const std::vector<std::string> predictorNames = {"m1", "m2"};
    // One analysis: a label for failure traces, a call that returns its readiness, and the
    // missing-row sentence it is expected to give.
    struct Case {
        const char* analysis;
        std::function<std::optional<AnalysisReadiness>()> run;
        // The sentence the one ordinary missing row gets (empty: the
        // analysis has no such sentence of its own).
        std::string missing;
    };
    // Every case takes m1 as an outcome or an input, so each one meets both infinite rows and the
    // missing row 20.
    const std::vector<Case> cases = {
        {"linear regression",
         [&] { return RegressionTests::ordinaryLeastSquares(predictors, predictorNames, t.measures[2], 0.95)->readiness; },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"logistic regression",
         [&] { return LogisticRegressionTests::binaryLogistic(predictors, predictorNames, t.binary, 0.95)->readiness; },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"Poisson regression",
         [&] { return PoissonRegressionTests::poisson(predictors, predictorNames, t.count, 0.95)->readiness; },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"ordinal regression",
         [&] {
             // The outcome is the integer levels column, whose cells are all present, so only the
             // predictors decide which rows are left out.
             return OrdinalRegressionTests::proportionalOdds(predictors, predictorNames, t.levels, std::nullopt, 0.95)
                 ->readiness;
         },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"factorial ANOVA",
         [&] {
             // Two crossed factors of two and three levels, both complete.
             const std::vector<std::vector<std::string>> factors = {t.factorA, t.factorB};
             const std::vector<std::string> factorNames = {"A", "B"};
             // m1 is the outcome here, so the infinite and missing rows are in the outcome, not in
             // a factor.
             return FactorialANOVATests::nWay(t.measures[0], factors, factorNames)->readiness;
         },
         "1 row(s) were dropped by listwise deletion because the outcome or a factor was missing."},
        {"ANCOVA",
         [&] {
             // m2 is the only covariate; the outcome m1 holds the infinities.
             const std::vector<Column> covariates = {t.measures[1]};
             const std::vector<std::string> covariateNames = {"m2"};
             // "B" labels the group factor in the result.
             return ANCOVATests::test(t.measures[0], t.factorB, covariates, covariateNames, "B")->readiness;
         },
         "1 row(s) were dropped because the outcome, group, or a covariate was missing."},
        {"MANOVA",
         [&] { return MultivariateANOVA::test(predictors, predictorNames, t.factorB, "B")->readiness; },
         "1 row(s) were dropped because an outcome or the group was missing."},
        {"repeated-measures ANOVA",
         [&] { return RepeatedMeasuresANOVA::test(t.measures, names)->readiness; },
         "1 subject(s) were dropped because they were missing a measurement in at least one condition. "
         "Repeated-measures ANOVA uses only subjects with complete data across all conditions."},
        {"factor analysis", [&] { return FactorAnalyzer::analyze(t.measures, 1)->readiness; }, ""},
        {"principal components", [&] { return PrincipalComponentsAnalyzer::analyze(t.measures, false)->readiness; }, ""},
        {"omega", [&] { return OmegaReliabilityAnalyzer::analyze(t.measures)->readiness; }, ""},
        {"structural equation model",
         [&] { return StructuralEquationModel::fit("f =~ m1 + m2 + m3", t.measures, names)->readiness; }, ""},
    };
    // All cases share one set of assertions, so SCOPED_TRACE stamps each failure with the
    // analysis's label.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.analysis);
        const std::optional<AnalysisReadiness> readiness = c.run();
        // ASSERT_TRUE returns from the whole test on failure, so once one analysis gives no
        // readiness the cases after it are not run.
        ASSERT_TRUE(readiness);
        EXPECT_TRUE(hasIssue(*readiness, kTwoInfiniteRows));
        // Only "ready" is excluded: the issue list is not empty, so the status may be anything
        // else.
        EXPECT_NE(readiness->status, AnalysisReadinessStatus::ready);
        // An empty expected sentence means the analysis has no missing-row sentence of its own,
        // and only the infinite rows are checked.
        if (!c.missing.empty()) {
            EXPECT_TRUE(hasIssue(*readiness, c.missing));
        }
        // 120 rows less the two infinite rows and the one missing row gives 117.
        EXPECT_EQ(readiness->validCases, 117);
    }
}

// One-column statistics and the missing-data summary name infinite values;
// reliability names NaN answers as it names infinite ones and still gives alpha.
TEST(NonFiniteValues, ColumnStatisticsSummaryAndReliabilityNameWhatTheyLeftOut) {
    // Checks the one-column tests, the missing-data summary and reliability, each against the
    // cells table() planted.
    const Table t = table();
    std::vector<double> values;
    // Drops only the missing row 20, so the 119 values still hold +∞ and -∞ and the normality
    // tests must leave those two out themselves.
    for (const auto& v : t.measures[0])
        if (v) values.push_back(*v);
    const NormalityReport normality = NormalityTests::report(values);
    // Both optional results must exist before the loop below dereferences them.
    ASSERT_TRUE(normality.shapiroWilk && normality.lillieforsKS);
    for (const NormalityTestResult* result : {&*normality.shapiroWilk, &*normality.lillieforsKS}) {
        // 119 values less the two infinities gives 117.
        EXPECT_EQ(result->n, 117);
        EXPECT_TRUE(hasIssue(result->readiness, "2 infinite values were left out."));
    }

    const MissingDataSummary summary = MissingDataAnalysis::summary(t.measures, {"m1", "m2", "m3"});
    // Only row 20 counts as missing; infinite cells are counted apart and never among the missing
    // ones.
    EXPECT_EQ(summary.missingCells, 1);
    EXPECT_EQ(summary.infiniteCells, 2);
    // Each variable's own count, the sum of them the summary's.
    std::int64_t perVariable = 0;
    // Recounts each variable's infinite cells from the table itself, so the per-variable counts
    // are checked against the data and not only against the summary's own total.
    for (std::size_t j = 0; j < summary.perVariable.size(); ++j) {
        std::int64_t infinite = 0;
        for (const auto& v : t.measures[j]) infinite += v && std::isinf(*v) ? 1 : 0;
        EXPECT_EQ(summary.perVariable[j].infiniteCount, infinite) << summary.perVariable[j].name;
        perVariable += summary.perVariable[j].infiniteCount;
    }
    // Both infinities sit in m1, so the per-variable counts must add up to the summary's 2.
    EXPECT_EQ(perVariable, 2);

    ItemMatrix items;
    // Items in the order m2, m3, m1, so rows 4 and 9 hold ±∞ at index 2 and row 20 is empty there.
    for (int i = 0; i < 120; ++i) items.push_back({t.measures[1][i], t.measures[2][i], t.measures[0][i]});
    // Replacing the two infinities with NaN moves them from the infinite count to the NaN count.
    items[4][2] = kNaN;
    items[9][2] = kNaN;
    // A new infinity in the first item of row 11, a row that is otherwise complete and finite.
    items[11][0] = kInf;
    const ReliabilityResult result = ReliabilityAnalyzer::analyze(
        "scale", {"m2", "m3", "m1"}, items, ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1);
    EXPECT_TRUE(result.alpha);
    // Listwise deletion drops rows 4 and 9 (NaN), 11 (infinite) and 20 (missing): 120 − 4 = 116.
    EXPECT_EQ(result.casesUsed, 116);
    const auto warned = [&](const std::string& sentence) {
        return std::find(result.warnings.begin(), result.warnings.end(), sentence) != result.warnings.end();
    };
    // The two sentences use plural and singular wording: two NaN answers and one infinite answer.
    EXPECT_TRUE(warned("2 answers are not a number (NaN) and were treated as missing."));
    EXPECT_TRUE(warned("1 answer is infinite and was left out."));
    // Writes the result to JSON text, parses it back and reads a result from it; the equality
    // shows that the warnings and counts survive the round trip.
    const nlohmann::json parsed = json::parse(toJSON(result).dump(), "reliability result");
    EXPECT_EQ(readReliabilityResult(json::Value(parsed, "reliability result")), result);
}


// MARK: - The census of every statistic

namespace {

// A public entry point of the engine's statistics, as its header declares it:
// a free function, or a static member of a struct, outside `detail` and
// anonymous namespaces, that takes numbers of the data (a list or table of
// doubles, or a type the headers build from one).
struct EntryPoint {
    std::string header; // "stats/Correlation.hpp"
    // Scopes joined by ::, with the leading vantrel namespace dropped; overloads share one name,
    // and each counts as a form.
    std::string name;   // "RelationshipTests::pearson"
};

// Reduces a header to its declarations: comments and lines starting with # are removed, and each
// string or character literal becomes "", so braces, semicolons or parentheses inside them cannot
// disturb the statement splitter.
std::string withoutCommentsAndLiterals(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A line comment runs up to its newline but not through it; the newline is copied on the
        // next turn of the loop.
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            // A block comment with no end swallows the rest of the text.
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
            // Reached for a double quote, or for an apostrophe that does not follow a letter or
            // digit; an apostrophe after one, as in 1'000, is copied as an ordinary character.
            const char quote = text[i++];
            while (i < text.size() && text[i] != quote) i += text[i] == '\\' ? 2 : 1;
            // Steps past the closing quote; the loop above skips the character after each
            // backslash, so an escaped quote does not end the literal.
            ++i;
            // An empty literal keeps the place of the one removed.
            out += "\"\"";
        } else if (text[i] == '#' && (i == 0 || text[i - 1] == '\n')) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            // Every other character is copied through, including a # that does not start a line.
            out += text[i++];
        }
    }
    return out;
}

// Turns each run of whitespace into one space and trims both ends, e.g. "static  int\n f( )" gives
// "static int f( )"; the prefix tests such as rfind("static ", 0) rely on this.
std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Leading whitespace is never copied, because out is still empty when it comes.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// One declaration at namespace or struct scope, with the scopes around it.
struct Statement {
    std::vector<std::string> namespaces; // names of the namespaces and structs around it
    // True when the innermost scope is a struct or class, where only static members count as entry
    // points.
    bool inStruct = false;
    // The collapsed text up to, but not including, the ; or { that ended it.
    std::string text;
};

// Letters, digits and underscore, the characters of a C++ identifier.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name that starts at `at` (empty for none).
std::string nameAt(const std::string& text, std::size_t at) {
    // Gives an empty name when at is not on a name character.
    std::size_t end = at;
    while (end < text.size() && isNameChar(text[end])) ++end;
    return text.substr(at, end - at);
}

// The name after the first `keyword ` in text, or empty.
std::string nameAfter(const std::string& text, std::string_view keyword) {
    // Only the first occurrence is tried: if the keyword there ends a longer word, as in "mystruct
    // ", the result is empty and no later occurrence is searched.
    const std::size_t at = text.find(std::string(keyword) + " ");
    if (at == std::string::npos || (at > 0 && isNameChar(text[at - 1]))) return {};
    // The name starts just after the keyword and its space.
    return nameAt(text, at + keyword.size() + 1);
}

// Splits flattened source into statements at ; { and } outside parentheses and keeps a stack of
// namespace, record and block scopes; a statement that holds a parenthesis and ends at ; or {
// outside a block is kept as a possible function declaration or definition.
std::vector<Statement> statementsOf(const std::string& source) {
    struct Scope {
        enum Kind { space, record, block } kind;
        std::string name;
    };
    std::vector<Scope> scopes;
    std::vector<Statement> statements;
    std::string current;
    // Depth of open parentheses; while it is above zero, ; { and } belong to the current
    // statement, so a default argument such as = {} does not split a parameter list.
    int parens = 0;
    for (const char c : source) {
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (parens > 0 || (c != ';' && c != '{' && c != '}')) {
            current += c;
            continue;
        }
        // Every top-level delimiter flushes the text gathered since the last one, whether or not
        // that text is kept.
        const std::string text = collapsed(current);
        current.clear();
        // At file scope, with no scope open, the text counts as being in a namespace.
        const Scope::Kind around = scopes.empty() ? Scope::space : scopes.back().kind;
        // A function body is a block, so the calls and local declarations inside it are never
        // taken as declarations.
        if ((c == ';' || c == '{') && around != Scope::block && text.find('(') != std::string::npos) {
            Statement statement;
            for (const Scope& scope : scopes) statement.namespaces.push_back(scope.name);
            statement.inStruct = around == Scope::record;
            statement.text = text;
            statements.push_back(std::move(statement));
        }
        if (c == '{') {
            // A prefix test on the collapsed text, so "namespace x {" and "inline namespace x {"
            // both open a namespace.
            const bool space = text.rfind("namespace", 0) == 0 || text.rfind("inline namespace", 0) == 0;
            // A brace with no parenthesis before it and a struct or class name opens a record;
            // "struct" is tried first, and text such as "enum class Kind" also yields a name here.
            const std::string record = text.find('(') == std::string::npos
                                           ? (nameAfter(text, "struct").empty() ? nameAfter(text, "class") : nameAfter(text, "struct"))
                                           : std::string();
            if (space) {
                // 9 is the length of "namespace"; the rest, e.g. " vantrel::survey" collapsed to
                // "vantrel::survey", names the scope, and nothing after it means an anonymous
                // namespace.
                const std::size_t at = text.find("namespace") + 9;
                const std::string name = at < text.size() ? collapsed(text.substr(at)) : std::string();
                scopes.push_back({Scope::space, name.empty() ? "<anonymous>" : name});
            } else if (!record.empty()) {
                scopes.push_back({Scope::record, record});
            } else {
                // Any other brace, such as a function body, an initializer or an enumerator list,
                // opens a block whose contents are ignored until its closing brace.
                scopes.push_back({Scope::block, {}});
            }
        } else if (c == '}' && !scopes.empty()) {
            // Each } closes the innermost scope; a } with no scope open is ignored.
            scopes.pop_back();
        }
    }
    return statements;
}

// The types of the data: lists and tables of doubles, and the names the
// headers give them (aliases, and structs of values).
struct DataTypes {
    // Matched as substrings, so "std::vector<double>" and a table such as
    // "std::vector<std::vector<double>>" both count.
    std::vector<std::string> spellings = {"span<const double>", "span<const std::optional<double>>", "vector<double>",
                                          "vector<std::optional<double>>"};
    // Names of aliases and value structs that engineEntryPoints finds built from a data type.
    std::set<std::string> names;

    // True for a spelling anywhere in the text, or for a whole identifier found in names; the
    // word-start test skips a name inside a longer identifier and nameAt reads each identifier to
    // its end, so only whole names match.
    bool in(const std::string& text) const {
        for (const std::string& spelling : spellings)
            if (text.find(spelling) != std::string::npos) return true;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (isNameChar(text[i]) && (i == 0 || !isNameChar(text[i - 1])) && names.count(nameAt(text, i))) return true;
        return false;
    }
};

// The entry points of the four folders of statistics, generated from their
// headers: a statistic added later joins the census without a word here.
std::vector<EntryPoint> engineEntryPoints() {
    // Only .hpp files directly in the four folders are read; directory_iterator does not enter
    // subfolders.
    const std::filesystem::path root = orra::testing::sourceRoot() / "VantrelCore";
    // Keyed by "folder/file.hpp"; the map keeps headers in name order, and the rounds below make
    // that order not matter for the data types.
    std::map<std::string, std::string> sources; // flattened, comments and literals out
    for (const char* folder : {"stats", "models", "multivariate", "survey"})
        for (const auto& file : std::filesystem::directory_iterator(root / folder))
            if (file.path().extension() == ".hpp") {
                std::ifstream in(file.path());
                std::stringstream text;
                text << in.rdbuf();
                sources[std::string(folder) + "/" + file.path().filename().string()] =
                    collapsed(withoutCommentsAndLiterals(text.str()));
            }
    DataTypes data;
    // Names added in one round are recognized in the next, so an alias of an alias, or a struct
    // holding one, is found at least three links deep whatever order the headers come in.
    for (int round = 0; round < 3; ++round)
        for (const auto& [header, source] : sources) {
            // using Name = type;
            for (std::size_t at = source.find("using "); at != std::string::npos; at = source.find("using ", at + 1)) {
                const std::string name = nameAt(source, at + 6);
                const std::size_t equals = at + 6 + name.size();
                // Keeps only the form "using Name = ..."; "using namespace" and using-declarations
                // lack " = " right after the name and are skipped.
                if (name.empty() || source.compare(equals, 3, " = ") != 0) continue;
                // The aliased type runs from after " = " to the next semicolon; an alias of, say,
                // std::vector<double> joins names.
                if (data.in(source.substr(equals + 3, source.find(';', equals) - equals - 3))) data.names.insert(name);
            }
            // struct Name { fields }: a struct of values, not a result record
            // (which carries its readiness).
            for (std::size_t at = source.find("struct "); at != std::string::npos; at = source.find("struct ", at + 1)) {
                const std::string name = nameAt(source, at + 7);
                const std::size_t open = at + 7 + name.size();
                // Only the exact form "struct Name {" counts; forward declarations and structs
                // with a base list are passed over.
                if (name.empty() || source.compare(open, 2, " {") != 0) continue;
                const std::size_t close = source.find_first_of("{}", open + 2);
                // If another { comes before the first }, the body holds a nested brace (a nested
                // type or a braced initializer) and the struct is skipped, so only flat bodies are
                // judged.
                if (close == std::string::npos || source[close] != '}') continue;
                const std::string body = source.substr(open + 2, close - open - 2);
                // A body that mentions AnalysisReadiness anywhere, even inside an optional, is
                // treated as a result and kept out of names.
                if (data.in(body) && body.find("AnalysisReadiness") == std::string::npos) data.names.insert(name);
            }
        }

    std::vector<EntryPoint> entries;
    for (const auto& [header, source] : sources)
        for (const Statement& statement : statementsOf(source)) {
            // A detail or anonymous namespace anywhere in the chain of scopes hides the statement,
            // however deep it sits.
            if (std::find_if(statement.namespaces.begin(), statement.namespaces.end(), [](const std::string& name) {
                    return name == "detail" || name == "<anonymous>";
                }) != statement.namespaces.end())
                continue;
            const std::string& text = statement.text;
            // In a struct only static members can be called without an object, so member functions
            // are skipped.
            if (statement.inStruct && text.rfind("static ", 0) != 0) continue;
            // Aliases, typedefs, friend declarations, return statements and operators can hold
            // parentheses but are not entry points.
            if (text.rfind("using ", 0) == 0 || text.rfind("typedef ", 0) == 0 || text.rfind("friend ", 0) == 0 ||
                text.rfind("return ", 0) == 0 || text.find("operator") != std::string::npos)
                continue;
            // The declarator: the name before the first parenthesis, the
            // parameters up to the one that closes it.
            const std::size_t open = text.find('(');
            // Walks back from the first parenthesis over spaces and then over the name, e.g.
            // "static std::optional<R> pearson(std::span..." gives pearson.
            std::size_t nameEnd = open;
            while (nameEnd > 0 && text[nameEnd - 1] == ' ') --nameEnd;
            std::size_t nameStart = nameEnd;
            while (nameStart > 0 && isNameChar(text[nameStart - 1])) --nameStart;
            // No name before the parenthesis, or an '=' before it as in a variable initialized by
            // a call, means there is no function declarator.
            if (nameStart == nameEnd || text.substr(0, nameStart).find('=') != std::string::npos) continue;
            // Finds the parenthesis that matches the first one, so nested parentheses in default
            // arguments stay inside the parameter list.
            int depth = 0;
            std::size_t close = open;
            for (; close < text.size(); ++close) {
                depth += text[close] == '(' ? 1 : text[close] == ')' ? -1 : 0;
                if (depth == 0) break;
            }
            // Only the parameters decide: a function that returns data but takes none is not an
            // entry point.
            if (!data.in(text.substr(open, close - open))) continue;
            std::string name;
            for (const std::string& scope : statement.namespaces) {
                // A scope starting with "vantrel" loses its first nine characters, "vantrel::", so
                // {"vantrel", "RelationshipTests"} gives "RelationshipTests::" and
                // "vantrel::survey" gives "survey::"; the bare "vantrel" becomes empty and adds
                // nothing.
                std::string part = scope.rfind("vantrel", 0) == 0 ? scope.substr(std::min(scope.size(), std::size_t{9})) : scope;
                if (!part.empty()) name += part + "::";
            }
            // One entry per declaration, so overloads of a name give several entries with the same
            // name.
            entries.push_back({header, name + text.substr(nameStart, nameEnd - nameStart)});
        }
    return entries;
}

// How a statistic meets ±∞.
enum class Handling {
    named,   // leaves them out and names them, with their count
    refused, // gives no figures, with a reason that names them
    ranked,  // takes them in as the largest and smallest values, as R's rank tests do
    carried, // an elementary figure: the arithmetic carries them (a non-finite figure or none), nothing left out
    absent,  // ±∞ only as a parameter or a weight: no result, as for every such input it cannot use
};

// What one call gave.
struct Verdict {
    // True once a call gave something back, whether or not it is blocked.
    bool result = false;
    // Set by a blocked readiness or an untested pair; the refused check requires it.
    bool blocked = false;
    std::vector<std::string> sentences;  // readiness issues, warnings, reasons
    std::optional<std::int64_t> leftOut; // a record's own count of what it left out for ±∞
    std::vector<double> figures;         // the figures that take the values in
    // Counts a readiness as a result and keeps every issue message, in order, for the count search
    // and the failure text.
    void add(const AnalysisReadiness& readiness) {
        result = true;
        // Once set, blocked stays set across later adds.
        blocked = blocked || readiness.status == AnalysisReadinessStatus::blocked;
        for (const AnalysisReadinessIssue& issue : readiness.issues) sentences.push_back(issue.message);
    }
    // Appends warnings without marking a result, since a list of sentences alone is no result.
    void add(const std::vector<std::string>& more) { sentences.insert(sentences.end(), more.begin(), more.end()); }
};

// The count a sentence names for infinite values: "2 rows hold an infinite
// value and were left out.", "2 infinite values were left out.", "2 answers
// are infinite and were left out.".
std::optional<std::int64_t> namedCount(const std::string& sentence) {
    // A run of digits at the start of the sentence or after ". ", ": " or "; ", then the word
    // "infinite" before the next period: "2 rows hold an infinite value and were left out." gives
    // 2, and "1 row(s) were dropped ... missing." gives none.
    static const std::regex counted(R"((?:^|[.:;] )(\d+) [^.]*infinite)");
    std::smatch match;
    // Only the first match counts.
    if (!std::regex_search(sentence, match, counted)) return std::nullopt;
    // std::stoll throws for a run of digits too long to fit in 64 bits.
    return std::stoll(match[1].str());
}

// One row of the census: an entry point's name, its number of overloads, the handling expected of
// it, and a run that calls each overload on the table's data.
struct CensusRow {
    std::string_view name;
    int forms; // declarations of that name, each called below
    // The handling picks which checks the final loop applies to every verdict of the row.
    Handling handling;
    std::function<std::vector<Verdict>()> run; // one verdict per form
    std::string_view why;                      // for a ranked, carried or absent statistic: what happens
    // Rows whose data hold more infinite rows, such as the pooled analyses over two imputed
    // datasets with two each, set 4.
    std::int64_t named = 2;                    // the count a named row gives: the two rows holding ±∞
};

// The omnibus family names a group it leaves out, and why: its infinite
// values are those the group held.
Verdict ofGroupsLeftOut(const std::optional<ANOVAResult>& result, std::span<const NamedNumericGroup> groups) {
    // The figures are the F and p values, which the named check requires to be finite.
    Verdict verdict;
    verdict.result = result.has_value();
    // With no result the verdict stays empty and fails the named check.
    if (!result) return verdict;
    verdict.figures = {result->f, result->pValue};
    std::int64_t infinite = 0;
    // A group left out whole for non-finite values is counted by the ±∞ it held, because the
    // result names the group and not its values.
    for (const LeftOutGroup& left : result->groupsLeftOut) {
        if (left.reason != LeftOutReason::notFinite) continue;
        // Groups are matched by name; if g4 is left out, this adds its two infinities.
        for (const NamedNumericGroup& group : groups)
            if (group.name == left.name)
                infinite += std::count_if(group.values.begin(), group.values.end(), [](double x) { return std::isinf(x); });
    }
    // Adds the infinities left out of the groups that were kept, so either way of leaving them out
    // must total 2.
    verdict.leftOut = infinite + result->infiniteLeftOut;
    return verdict;
}

// Pairs a post-hoc procedure cannot test are listed with their reason.
Verdict ofPairs(const std::vector<PairwiseComparisonResult>& pairs) {
    // Any pair makes a result; an empty list gives none.
    Verdict verdict;
    verdict.result = !pairs.empty();
    for (const PairwiseComparisonResult& pair : pairs) {
        // An untested pair marks the verdict blocked and keeps its reason, which the refused check
        // searches for "infinite", "not finite" or "not a finite".
        if (pair.untestedReason) {
            verdict.blocked = true;
            verdict.sentences.push_back(*pair.untestedReason);
        } else {
            // The raw p values of tested pairs join the figures.
            verdict.figures.push_back(pair.rawPValue);
        }
    }
    return verdict;
}

// Records whose text names what their figures left out: Levene's tests (the
// interpretation), the assumption audits' findings (the explanation).
template <typename Record>
Verdict ofTexts(const std::vector<Record>& records, std::string Record::*text, double Record::*figure) {
    // Each record gives one sentence and one figure through the member pointers; no record means
    // no result.
    Verdict verdict;
    verdict.result = !records.empty();
    for (const Record& record : records) {
        verdict.sentences.push_back(record.*text);
        verdict.figures.push_back(record.*figure);
    }
    return verdict;
}

Verdict ofInterpretations(const std::vector<HomogeneityTestResult>& results) {
    // Levene's interpretation is the sentence that must name the infinities left out, and its
    // statistic must be finite.
    return ofTexts(results, &HomogeneityTestResult::interpretation, &HomogeneityTestResult::statistic);
}

Verdict ofFindings(const std::vector<AssumptionFinding>& findings) {
    // A finding's explanation carries the count, and its statistic is the figure.
    return ofTexts(findings, &AssumptionFinding::explanation, &AssumptionFinding::statistic);
}

// A weighted descriptive figure with the sentences of what it left out.
Verdict withLeftOut(std::optional<double> figure, std::span<const double> values, std::span<const double> weights) {
    // The figure and the sentences come from separate calls on the same values and weights, so the
    // sentences name what that figure left out.
    Verdict verdict;
    verdict.result = figure.has_value();
    if (figure) verdict.figures.push_back(*figure);
    for (const AnalysisReadinessIssue& issue : SurveyDescriptives::leftOut(values, weights))
        verdict.sentences.push_back(issue.message);
    return verdict;
}

// True for an empty list, so a verdict without figures passes this check.
bool allFinite(const std::vector<double>& figures) {
    return std::all_of(figures.begin(), figures.end(), [](double x) { return std::isfinite(x); });
}

} // namespace

// Every public entry point of the statistics (read from the headers of
// stats, models, multivariate and survey) given ±∞: each names the infinite
// values it leaves out, with their count, refuses with a reason that names
// them, ranks them as R does, or carries them as arithmetic does; none drops
// them silently or returns nothing without a reason.
TEST(NonFiniteValues, EveryStatisticOfTheEngineNamesRefusesRanksOrCarriesInfiniteValues) {
    // Calls every listed statistic on data built from one table, after checking that the census
    // and the headers agree on names and forms.
    const Table t = table();
    const std::vector<std::string> names = {"m1", "m2", "m3"};
    const std::vector<std::string> two = {"m1", "m2"};
    const std::vector<Column> pair = {t.measures[0], t.measures[1]};
    // The plain-number forms: the rows where every measure is present
    // (row 20 out), rows 4 and 9 still holding +∞ and -∞.
    std::vector<std::vector<double>> plain(3);
    // Keeps only rows where all three measures are present, dropping row 20; rows 4 and 9 come
    // before it, so in the plain columns they stay at indices 4 and 9.
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t r = 0; r < 120; ++r)
            if (t.measures[0][r] && t.measures[1][r] && t.measures[2][r]) plain[j].push_back(*t.measures[j][r]);
    // The plain m1 and m2, 119 values each.
    const std::vector<std::vector<double>> plainPair = {plain[0], plain[1]};
    // These plain columns also drop row 20, so they line up row for row with plain.
    std::vector<double> plainBinary, plainCount;
    std::vector<std::int64_t> plainLevels;
    std::vector<std::string> plainB;
    for (std::size_t r = 0; r < 120; ++r)
        if (r != 20) {
            plainBinary.push_back(*t.binary[r]);
            plainCount.push_back(*t.count[r]);
            plainLevels.push_back(*t.levels[r]);
            plainB.push_back(t.factorB[r]);
        }
    // Five groups of the first measure, rows by their remainder: g4 holds the
    // +∞ and the -∞ (rows 4 and 9).
    std::vector<NamedNumericGroup> groups = {{"g0", {}}, {"g1", {}}, {"g2", {}}, {"g3", {}}, {"g4", {}}};
    // Row r goes to group r mod 5: g4 gets rows 4, 9, …, 119 (24 values, both infinities among
    // them) and g0 loses row 20 (23 values).
    for (std::size_t r = 0; r < 120; ++r)
        if (t.measures[0][r]) groups[r % 5].values.push_back(*t.measures[0][r]);
    std::vector<std::vector<double>> groupValues;
    // The groups' values without their names, for the overloads that take plain lists.
    for (const auto& group : groups) groupValues.push_back(group.values);
    // A weight of 1.5 in every row gives a finite design, so only the data's ±∞ are at stake.
    const Column weights(120, 1.5);
    // 119 weights, one per plain row.
    std::vector<double> plainWeights(119, 1.5);
    const SurveyDesign design(std::vector<double>(120, 1.5), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              0.95);
    // Rows of three answers; rows 4 and 9 hold ±∞ in the first item, and row 20 is empty there.
    ItemMatrix items;
    for (std::size_t r = 0; r < 120; ++r) items.push_back({t.measures[0][r], t.measures[1][r], t.measures[2][r]});
    std::vector<std::vector<double>> rows;
    // Each of the 119 plain rows as one row of three values.
    for (std::size_t r = 0; r < 119; ++r) rows.push_back({plain[0][r], plain[1][r], plain[2][r]});
    const Column labelsAsValues = t.measures[0];
    std::vector<std::optional<std::string>> binaryLabels, levelLabels;
    for (std::size_t r = 0; r < 120; ++r) {
        // Labels for the overloads that take strings: "yes" for 1, and the three levels by name.
        binaryLabels.push_back(*t.binary[r] == 1 ? "yes" : "no");
        levelLabels.push_back(*t.levels[r] == 0 ? "low" : *t.levels[r] == 1 ? "mid" : "high");
    }
    // The order of the level labels, lowest first.
    const std::vector<std::string> ordered = {"low", "mid", "high"};
    // The imputed datasets of the pooled analyses, one holding ±∞ as passed.
    MICEAnalysis::Datasets datasets(2);
    // Two datasets of the 119 plain rows; the pointer difference is 0 for the first and 1 for the
    // second, so the second's m2 is one higher, and each keeps ±∞ at rows 4 and 9, four infinite
    // rows in all.
    for (auto& dataset : datasets)
        for (std::size_t r = 0; r < 119; ++r) dataset.push_back({plain[0][r], plain[1][r] + (&dataset - datasets.data()), plain[2][r]});

    using H = Handling;
    // Wraps a single verdict for a row with one form.
    const auto one = [](Verdict verdict) { return std::vector<Verdict>{std::move(verdict)}; };
    // An empty optional leaves result false; a present one adds its readiness.
    const auto ofReadiness = [](const auto& result) {
        Verdict verdict;
        if (result) verdict.add(result->readiness);
        return verdict;
    };
    // For results whose readiness is itself optional: a result with no readiness counts as a
    // result with no sentences.
    const auto ofOptionalReadiness = [](const auto& result) {
        Verdict verdict;
        if (result && result->readiness) verdict.add(*result->readiness);
        else verdict.result = result.has_value();
        return verdict;
    };
    // For results that carry their own infiniteLeftOut count; the caller passes the figures that
    // must stay finite.
    const auto ofCount = [](const auto& result, std::vector<double> figures = {}) {
        Verdict verdict;
        verdict.result = result.has_value();
        if (result) verdict.leftOut = result->infiniteLeftOut;
        verdict.figures = std::move(figures);
        return verdict;
    };
    // For one optional figure: no figure means no result.
    const auto ofFigure = [](const auto& figure) {
        Verdict verdict;
        verdict.result = figure.has_value();
        if (figure) verdict.figures.push_back(*figure);
        return verdict;
    };

    // Both forms of a rank correlation, which counts every case.
    const auto rankCorrelations = [&](const auto& correlate) {
        // The optional form skips row 20 and the plain form never had it, so both see 119 pairs
        // with the infinities ranked in, not left out.
        const auto a = correlate(std::span<const std::optional<double>>(t.measures[0]),
                                 std::span<const std::optional<double>>(t.measures[1]));
        const auto b = correlate(std::span<const double>(plain[0]), std::span<const double>(plain[1]));
        // n of 119 in both forms shows that no infinite pair was dropped.
        EXPECT_TRUE(a && a->n == 119 && b && b->n == 119);
        return std::vector<Verdict>{ofFigure(a ? std::optional(a->r) : std::nullopt),
                                    ofFigure(b ? std::optional(b->r) : std::nullopt)};
    };

    // One row per entry point the headers declare; forms must equal the number of overloads found,
    // and run must call each overload once.
    const std::vector<CensusRow> census = {
        // stats
        {"RelationshipTests::pearson", 2, H::named, [&] {
             // The optional form drops row 20 as missing and must name rows 4 and 9; the plain
             // form sees them among its 119 values.
             const auto a = RelationshipTests::pearson(std::span<const std::optional<double>>(t.measures[0]), t.measures[1]);
             const auto b = RelationshipTests::pearson(std::span<const double>(plain[0]), plain[1]);
             // The r of each form must come out finite alongside a count of 2.
             return std::vector<Verdict>{ofCount(a, {a ? a->r : 0}), ofCount(b, {b ? b->r : 0})};
         }, ""},
        {"RelationshipTests::spearman", 2, H::ranked,
         [&] { return rankCorrelations([](auto x, auto y) { return RelationshipTests::spearman(x, y); }); },
         "ranks: ±∞ are the largest and smallest values, as R's cor(method = \"spearman\")"},
        {"RelationshipTests::kendallTauB", 2, H::ranked,
         [&] { return rankCorrelations([](auto x, auto y) { return RelationshipTests::kendallTauB(x, y); }); },
         "signs of differences: ±∞ order as R's cor(method = \"kendall\") orders them"},
        {"RelationshipTests::partialCorrelation", 2, H::named, [&] {
             // A single covariate column, m3.
             const std::vector<std::vector<std::optional<double>>> covariates = {t.measures[2]};
             const std::vector<std::vector<double>> plainCovariates = {plain[2]};
             const auto a = RelationshipTests::partialCorrelation(t.measures[0], t.measures[1], covariates);
             const auto b = RelationshipTests::partialCorrelation(plain[0], plain[1], plainCovariates);
             return std::vector<Verdict>{ofCount(a, {a ? a->r : 0}), ofCount(b, {b ? b->r : 0})};
         }, ""},
        {"RelationshipTests::simpleLinearRegression", 1, H::named, [&] {
             // Plain m1 as the first variable and m2 as the second, so both infinities fall in the
             // first.
             const auto a = RelationshipTests::simpleLinearRegression(plain[0], plain[1]);
             return one(ofCount(a, {a ? a->slope : 0, a ? a->intercept : 0}));
         }, ""},
        {"DescriptiveStatistics::summary", 2, H::named, [&] {
             Verdict a, b;
             // Each summary counts as a result, and its readiness must name the two infinite
             // values.
             a.add(DescriptiveStatistics::summary(std::span<const std::optional<double>>(t.measures[0]), "m1", 0.95).readiness);
             b.add(DescriptiveStatistics::summary(std::span<const double>(plain[0]), "m1", 0.95).readiness);
             return std::vector<Verdict>{a, b};
         }, ""},
        {"DescriptiveStatistics::summaries", 1, H::named, [&] {
             Verdict a;
             // One column is given, and .at(0) reads its summary.
             a.add(DescriptiveStatistics::summaries({t.measures[0]}, std::nullopt, 0.95).at(0).readiness);
             return one(a);
         }, ""},
        {"DescriptiveStatistics::mean", 1, H::carried, [&] { return one(ofFigure(DescriptiveStatistics::mean(plain[0]))); },
         "elementary: the mean of a list holding +∞ and -∞ is NaN"},
        {"DescriptiveStatistics::variance", 1, H::carried, [&] { return one(ofFigure(DescriptiveStatistics::variance(plain[0], true))); },
         "elementary: the arithmetic gives NaN"},
        {"DescriptiveStatistics::standardDeviation", 1, H::carried,
         [&] { return one(ofFigure(DescriptiveStatistics::standardDeviation(plain[0], true))); }, "elementary: NaN"},
        {"DescriptiveStatistics::standardError", 1, H::carried,
         [&] { return one(ofFigure(DescriptiveStatistics::standardError(plain[0]))); }, "elementary: NaN"},
        {"DescriptiveStatistics::confidenceIntervalForMean", 1, H::carried, [&] {
             // The lower end of the interval is the figure; with +∞ and -∞ in the list it is NaN,
             // which the carried check accepts.
             const auto interval = DescriptiveStatistics::confidenceIntervalForMean(plain[0], 0.95);
             return one(ofFigure(interval ? std::optional(interval->lower) : std::nullopt));
         }, "elementary: NaN ends"},
        {"DescriptiveStatistics::skewness", 1, H::carried, [&] { return one(ofFigure(DescriptiveStatistics::skewness(plain[0]))); },
         "elementary: no finite standard deviation, so none"},
        {"DescriptiveStatistics::median", 1, H::ranked, [&] { return one(ofFigure(DescriptiveStatistics::median(plain[0]))); },
         "an order statistic: ±∞ sort to the ends, as R's median"},
        {"DescriptiveStatistics::quartiles", 1, H::ranked, [&] {
             // q3 − q1 stays finite because ±∞ sort to the ends and the quartiles fall among the
             // finite values.
             const auto q = DescriptiveStatistics::quartiles(plain[0]);
             return one(ofFigure(q ? std::optional(q->q3 - q->q1) : std::nullopt));
         }, "order statistics: ±∞ sort to the ends"},
        {"DescriptiveStatistics::mode", 1, H::ranked, [&] {
             const auto modes = DescriptiveStatistics::mode(plain[0]);
             // The first listed mode is the figure.
             return one(ofFigure(modes ? std::optional(modes->front()) : std::nullopt));
         }, "counts equal values; an infinity counts as the value it is"},
        {"GroupComparisonEngine::analyze", 1, H::named, [&] {
             // The full engine run of m1 over factor B; the readiness issues and assumption
             // warnings are pooled, and either may carry the count.
             const auto result = GroupComparisonEngine::analyze("m1", "B", t.factorB, t.measures[0], "analysis-by-analysis deletion");
             Verdict verdict = ofReadiness(result);
             if (result)
                 for (const AssumptionWarning& warning : result->warnings) verdict.sentences.push_back(warning.message);
             return one(verdict);
         }, ""},
        {"GroupComparisonEngine::welchANOVA", 1, H::named, [&] { return one(ofGroupsLeftOut(GroupComparisonEngine::welchANOVA(groups), groups)); }, ""},
        {"GroupComparisonEngine::brownForsytheANOVA", 1, H::named,
         [&] { return one(ofGroupsLeftOut(GroupComparisonEngine::brownForsytheANOVA(groups), groups)); }, ""},
        {"GroupComparisonEngine::kruskalWallis", 1, H::ranked, [&] {
             // The H statistic is read from the field f, and must be finite with ±∞ ranked in.
             const auto h = GroupComparisonEngine::kruskalWallis(groups);
             return one(ofFigure(h ? std::optional(h->f) : std::nullopt));
         }, "ranks, as R's kruskal.test"},
        {"GroupComparisonTests::oneWayANOVA", 1, H::named, [&] { return one(ofGroupsLeftOut(GroupComparisonTests::oneWayANOVA(groupValues), groups)); }, ""},
        {"GroupComparisonTests::independentSamplesTTest", 1, H::named, [&] {
             // g4, which holds both infinities, against g1.
             const auto result = GroupComparisonTests::independentSamplesTTest(groups[4].values, groups[1].values, false);
             return one(ofCount(result, {result ? result->t : 0}));
         }, ""},
        {"GroupComparisonTests::oneSampleTTest", 1, H::named, [&] {
             // A one-sample test against 20 on the 119 plain values.
             const auto result = GroupComparisonTests::oneSampleTTest(plain[0], 20);
             return one(ofCount(result, {result ? result->t : 0}));
         }, ""},
        {"GroupComparisonTests::pairedSamplesTTest", 1, H::named, [&] {
             // Paired on plain m1 and m2; rows 4 and 9 give infinite differences.
             const auto result = GroupComparisonTests::pairedSamplesTTest(plain[0], plain[1]);
             return one(ofCount(result, {result ? result->t : 0}));
         }, ""},
        {"GroupComparisonTests::pairwiseComparisons", 1, H::named, [&] {
             // The named count comes from the ANOVA run first; the figures are then replaced by
             // the pairs' p values, which must be finite.
             const auto anova = GroupComparisonTests::oneWayANOVA(groupValues);
             Verdict verdict = ofGroupsLeftOut(anova, groups);
             if (anova) {
                 const auto pairs = GroupComparisonTests::pairwiseComparisons(groups, *anova, 0.95);
                 verdict.result = !pairs.empty();
                 verdict.figures.clear();
                 for (const auto& comparison : pairs) verdict.figures.push_back(comparison.pValue);
             }
             return one(verdict);
         }, ""},
        {"GroupComparisonEngine::leveneTest", 1, H::named, [&] {
             // Zero or one result turned into a list for ofInterpretations.
             const auto result = GroupComparisonEngine::leveneTest(groups, LeveneCenter::median);
             return one(ofInterpretations(result ? std::vector{*result} : std::vector<HomogeneityTestResult>{}));
         }, ""},
        {"GroupComparisonEngine::homogeneityTests", 1, H::named,
         [&] { return one(ofInterpretations(GroupComparisonEngine::homogeneityTests(groups))); }, ""},
        {"GroupComparisonEngine::tukeyHSD", 1, H::refused, [&] { return one(ofPairs(GroupComparisonEngine::tukeyHSD(groups, 80, 114))); }, ""},
        {"GroupComparisonEngine::gamesHowell", 1, H::refused, [&] { return one(ofPairs(GroupComparisonEngine::gamesHowell(groups))); }, ""},
        {"GroupComparisonEngine::pairwiseTTests", 1, H::refused,
         [&] { return one(ofPairs(GroupComparisonEngine::pairwiseTTests(groups, PostHocMethod::holmPairwiseT, false))); }, ""},
        {"GroupComparisonEngine::dunnTest", 1, H::ranked, [&] {
             // Each row of the Dunn table makes a result, and its raw p values must be finite with
             // ±∞ ranked in.
             Verdict verdict;
             for (const auto& row : GroupComparisonEngine::dunnTest(groups)) {
                 verdict.result = true;
                 verdict.figures.push_back(row.rawPValue);
             }
             return one(verdict);
         }, "ranks, as Kruskal-Wallis"},
        {"MissingDataAnalysis::summary", 1, H::named, [&] {
             // Checked beside the census: row 20 is missing, 117 rows are complete and finite, and
             // rows 4 and 9 are complete but infinite.
             const MissingDataSummary summary = MissingDataAnalysis::summary(t.measures, names);
             EXPECT_EQ(summary.missingCells, 1);
             EXPECT_EQ(summary.completeCases, 117);
             EXPECT_EQ(summary.completeButInfinite, 2);
             Verdict verdict;
             verdict.result = true;
             // The summary's own count of infinite cells is the count checked.
             verdict.leftOut = summary.infiniteCells;
             return one(verdict);
         }, ""},
        {"MissingDataAnalysis::littleMCAR", 1, H::named, [&] { return one(ofReadiness(MissingDataAnalysis::littleMCAR(t.measures, names))); }, ""},
        {"NormalityTests::shapiroWilk", 1, H::named, [&] { return one(ofReadiness(NormalityTests::shapiroWilk(plain[0]))); }, ""},
        {"NormalityTests::lillieforsKS", 1, H::named, [&] { return one(ofReadiness(NormalityTests::lillieforsKS(plain[0]))); }, ""},
        {"NormalityTests::report", 2, H::named, [&] {
             // The plain form is checked through Shapiro–Wilk and the optional form through
             // Lilliefors; each report overload counts as one form.
             return std::vector<Verdict>{ofReadiness(NormalityTests::report(std::span<const double>(plain[0])).shapiroWilk),
                                         ofReadiness(NormalityTests::report(std::span<const std::optional<double>>(t.measures[0])).lillieforsKS)};
         }, ""},
        {"NonparametricTests::mannWhitneyU", 1, H::ranked, [&] {
             const auto result = NonparametricTests::mannWhitneyU(groups[4].values, groups[1].values);
             // g4's 24 values, infinities included, are all ranked and none is dropped.
             EXPECT_TRUE(result && result->n1 == 24);
             return one(ofFigure(result ? std::optional(result->pValue) : std::nullopt));
         }, "ranks, as R's wilcox.test"},
        {"NonparametricTests::wilcoxonSignedRank", 1, H::ranked, [&] {
             // Paired ranks of m2 against m1; the two infinite differences rank at the ends.
             const auto result = NonparametricTests::wilcoxonSignedRank(plain[1], plain[0]);
             return one(ofFigure(result ? std::optional(result->pValue) : std::nullopt));
         }, "ranks of the differences, as R's wilcox.test(paired = TRUE)"},
        {"NonparametricTests::friedman", 1, H::ranked, [&] {
             // Ranks within each of the 119 rows of three.
             const auto result = NonparametricTests::friedman(rows);
             return one(ofFigure(result ? std::optional(result->pValue) : std::nullopt));
         }, "ranks within each subject, as R's friedman.test"},
        {"ReliabilityAnalyzer::analyze", 1, H::named, [&] {
             Verdict verdict;
             // Items with ±∞ at rows 4 and 9 and a missing cell at row 20; both the readiness and
             // the warnings are searched for the count.
             const ReliabilityResult result = ReliabilityAnalyzer::analyze(
                 "scale", names, items, ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1);
             if (result.readiness) verdict.add(*result.readiness);
             verdict.add(result.warnings);
             return one(verdict);
         }, ""},
        {"ReliabilityAnalyzer::cronbachAlpha", 1, H::carried, [&] { return one(ofFigure(ReliabilityAnalyzer::cronbachAlpha(items))); },
         "alpha of the rows as given: an infinite variance leaves none"},
        {"ReliabilityAnalyzer::correctedItemTotalCorrelations", 1, H::carried,
         [&] { return one(ofFigure(ReliabilityAnalyzer::correctedItemTotalCorrelations(items).at(0))); }, "none for an infinite item"},
        {"ReliabilityAnalyzer::alphaIfDeleted", 1, H::carried,
         [&] { return one(ofFigure(ReliabilityAnalyzer::alphaIfDeleted(items).at(1))); }, "none while an infinite item is in"},
        {"ScaleScoreBuilder::score", 1, H::carried, [&] {
             // Row 4's first item is +∞, so its mean score is +∞.
             return one(ofFigure(ScaleScoreBuilder::score(items[4], ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1)));
         }, "a case's score holding +∞ is +∞"},
        {"ScaleScoreBuilder::scores", 1, H::carried, [&] {
             // Row 9's first item is -∞, so the figure at index 9 is -∞.
             return one(ofFigure(ScaleScoreBuilder::scores(items, ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1).at(9)));
         }, "a case's score holding -∞ is -∞"},
        {"StemAndLeaf::plot", 2, H::named, [&] {
             // The plain form gets 119 values with both infinities; the optional form also skips
             // row 20.
             const auto a = StemAndLeaf::plot(std::span<const double>(plain[0]));
             const auto b = StemAndLeaf::plot(std::span<const std::optional<double>>(t.measures[0]));
             return std::vector<Verdict>{ofCount(a), ofCount(b)};
         }, ""},
        // models
        {"ANCOVATests::test", 2, H::named, [&] {
             // The optional form gets all 120 rows and the plain form the 119 without row 20, both
             // with m2 as the covariate.
             const std::vector<Column> covariates = {t.measures[1]};
             const std::vector<std::vector<double>> plainCovariates = {plain[1]};
             const std::vector<std::string> covariateNames = {"m2"};
             return std::vector<Verdict>{ofReadiness(ANCOVATests::test(t.measures[0], t.factorB, covariates, covariateNames, "B")),
                                         ofReadiness(ANCOVATests::test(plain[0], plainB, plainCovariates, covariateNames, "B"))};
         }, ""},
        {"AssumptionAudit::groupComparisonAudit", 1, H::named, [&] { return one(ofFindings(AssumptionAudit::groupComparisonAudit(groups))); }, ""},
        {"AssumptionAudit::pairedAudit", 1, H::named, [&] { return one(ofFindings(AssumptionAudit::pairedAudit(plain[0]))); }, ""},
        {"AssumptionAudit::correlationAudit", 1, H::named, [&] { return one(ofFindings(AssumptionAudit::correlationAudit(plainPair, two))); }, ""},
        {"AssumptionAudit::regressionAudit", 1, H::named, [&] {
             // m1 is the second predictor here and m3 the outcome.
             const std::vector<Column> predictors = {t.measures[1], t.measures[0]};
             return one(ofFindings(AssumptionAudit::regressionAudit(predictors, two, t.measures[2])));
         }, ""},
        {"BreuschPagan::test", 1, H::named, [&] {
             // Plain predictors m2 and m1, with m3 as the outcome.
             const std::vector<std::vector<double>> predictors = {plain[1], plain[0]};
             return one(ofCount(BreuschPagan::test(predictors, plain[2])));
         }, ""},
        {"VarianceInflation::factors", 1, H::named, [&] {
             // The first entry's infiniteLeftOut is the count taken for the whole set of factors.
             const auto entries = VarianceInflation::factors(plainPair, two);
             Verdict verdict;
             verdict.result = entries && !entries->empty();
             if (verdict.result) verdict.leftOut = entries->front().infiniteLeftOut;
             return one(verdict);
         }, ""},
        {"FactorialANOVATests::nWay", 2, H::named, [&] {
             // Two complete factors; the plain form gets them without row 20 so they match
             // plain[0].
             const std::vector<std::vector<std::string>> factors = {t.factorA, t.factorB};
             std::vector<std::vector<std::string>> plainFactors(2);
             for (std::size_t r = 0; r < 120; ++r)
                 if (r != 20) {
                     plainFactors[0].push_back(t.factorA[r]);
                     plainFactors[1].push_back(t.factorB[r]);
                 }
             const std::vector<std::string> factorNames = {"A", "B"};
             return std::vector<Verdict>{ofReadiness(FactorialANOVATests::nWay(t.measures[0], factors, factorNames)),
                                         ofReadiness(FactorialANOVATests::nWay(plain[0], plainFactors, factorNames))};
         }, ""},
        {"FactorialANOVATests::twoWay", 2, H::named, [&] {
             // factorA without row 20, lined up with plain[0] and plainB.
             std::vector<std::string> plainA;
             for (std::size_t r = 0; r < 120; ++r)
                 if (r != 20) plainA.push_back(t.factorA[r]);
             return std::vector<Verdict>{ofReadiness(FactorialANOVATests::twoWay(t.measures[0], t.factorA, t.factorB, "A", "B")),
                                         ofReadiness(FactorialANOVATests::twoWay(plain[0], plainA, plainB, "A", "B"))};
         }, ""},
        {"GoodnessOfFit::chiSquare", 1, H::absent, [&] {
             const std::vector<std::int64_t> observed = {30, 40, 50};
             // Observed counts are whole numbers and cannot hold ±∞, so the infinity goes into an
             // expected proportion instead.
             const std::vector<double> proportions = {0.2, std::numeric_limits<double>::infinity(), 0.5};
             return one(ofReadiness(GoodnessOfFit::chiSquare(observed, std::nullopt, proportions)));
         }, "counts are whole numbers; an expected proportion that is not finite gives no result, as a NaN, zero or negative one does"},
        {"LogisticRegressionTests::binaryLogistic", 3, H::named, [&] {
             // Three forms: optional columns, plain columns, and string labels with "yes" as the
             // event.
             return std::vector<Verdict>{
                 ofReadiness(LogisticRegressionTests::binaryLogistic(pair, two, t.binary, 0.95)),
                 ofReadiness(LogisticRegressionTests::binaryLogistic(plainPair, two, plainBinary, 0.95)),
                 ofReadiness(LogisticRegressionTests::binaryLogistic(pair, two, binaryLabels, std::string("yes"), 0.95))};
         }, ""},
        {"MultivariateANOVA::test", 2, H::named, [&] {
             // Outcomes m1 and m2 across the levels of factor B.
             return std::vector<Verdict>{ofReadiness(MultivariateANOVA::test(pair, two, t.factorB, "B")),
                                         ofReadiness(MultivariateANOVA::test(plainPair, two, plainB, "B"))};
         }, ""},
        {"OrdinalRegressionTests::proportionalOdds", 3, H::named, [&] {
             // The third form takes the string levels with their order given.
             return std::vector<Verdict>{
                 ofReadiness(OrdinalRegressionTests::proportionalOdds(pair, two, t.levels, std::nullopt, 0.95)),
                 ofReadiness(OrdinalRegressionTests::proportionalOdds(plainPair, two, plainLevels, std::nullopt, 0.95)),
                 ofReadiness(OrdinalRegressionTests::proportionalOdds(pair, two, levelLabels, ordered, 0.95))};
         }, ""},
        {"PoissonRegressionTests::poisson", 2, H::named, [&] {
             return std::vector<Verdict>{ofReadiness(PoissonRegressionTests::poisson(pair, two, t.count, 0.95)),
                                         ofReadiness(PoissonRegressionTests::poisson(plainPair, two, plainCount, 0.95))};
         }, ""},
        {"RegressionTests::ordinaryLeastSquares", 2, H::named, [&] {
             return std::vector<Verdict>{ofReadiness(RegressionTests::ordinaryLeastSquares(pair, two, t.measures[2], 0.95)),
                                         ofReadiness(RegressionTests::ordinaryLeastSquares(plainPair, two, plain[2], 0.95))};
         }, ""},
        {"RegressionTests::ordinaryLeastSquaresWithResiduals", 1, H::named, [&] {
             // Only the readiness of the result inside the fit is checked.
             const auto fit = RegressionTests::ordinaryLeastSquaresWithResiduals(plainPair, two, plain[2], 0.95);
             Verdict verdict;
             if (fit) verdict.add(fit->result.readiness);
             return one(verdict);
         }, ""},
        {"RepeatedMeasuresANOVA::test", 2, H::named, [&] {
             return std::vector<Verdict>{ofReadiness(RepeatedMeasuresANOVA::test(t.measures, names)),
                                         ofReadiness(RepeatedMeasuresANOVA::test(plain, names))};
         }, ""},
        // multivariate
        {"CanonicalCorrelation::analyze", 1, H::named, [&] {
             // m1 against the set m2 and m3.
             return one(ofOptionalReadiness(CanonicalCorrelation::analyze({t.measures[0]}, {"m1"}, {t.measures[1], t.measures[2]}, {"m2", "m3"})));
         }, ""},
        {"ClusterAnalysis::kMeans", 1, H::refused, [&] { return one(ofReadiness(ClusterAnalysis::kMeans(rows, 2, true, 50, 7))); }, ""},
        {"ClusterAnalysis::hierarchical", 1, H::refused,
         [&] { return one(ofReadiness(ClusterAnalysis::hierarchical(rows, HierarchicalLinkage::ward, true))); }, ""},
        {"DiscriminantAnalysis::analyze", 1, H::named,
         [&] { return one(ofOptionalReadiness(DiscriminantAnalysis::analyze(pair, two, t.factorB))); }, ""},
        {"FactorAnalyzer::analyze", 1, H::named, [&] { return one(ofOptionalReadiness(FactorAnalyzer::analyze(t.measures, 1))); }, ""},
        {"MICEAnalysis::pooledCorrelation", 1, H::named, [&] {
             // Two datasets with two infinite rows each, so this row expects 4.
             const auto pooled = MICEAnalysis::pooledCorrelation(datasets, names, "m1", "m2", 0.95);
             Verdict verdict;
             verdict.result = pooled.has_value();
             if (pooled) verdict.leftOut = pooled->infiniteRowsLeftOut;
             return one(verdict);
         }, "", 4},
        {"MICEAnalysis::pooledRegression", 1, H::named, [&] {
             // m3 on m1 and m2; the first entry's count is taken for the fit.
             const auto pooled = MICEAnalysis::pooledRegression(datasets, names, "m3", two);
             Verdict verdict;
             verdict.result = !pooled.empty();
             if (verdict.result) verdict.leftOut = pooled.front().infiniteRowsLeftOut;
             return one(verdict);
         }, "", 4},
        {"MultipleImputation::impute", 1, H::named,
         [&] { return one(ofReadiness(MultipleImputation::impute(t.measures, names, 2, 2, 1, 5, {}))); }, ""},
        {"MultipleImputation::pooledMean", 1, H::named, [&] {
             // The pooled mean of m1 from the full table; its infiniteCells is the count checked.
             const auto pooled = MultipleImputation::pooledMean(t.measures, names, "m1", 2, 2, 1, 0.95);
             Verdict verdict;
             verdict.result = pooled.has_value();
             if (pooled) verdict.leftOut = pooled->infiniteCells;
             return one(verdict);
         }, ""},
        {"MultipleImputation::meanImpute", 1, H::carried, [&] {
             const auto filled = MultipleImputation::meanImpute(t.measures);
             // Row 20's fill and row 4's cell are the figures; row 4 staying +∞ is enough to pass
             // the carried check.
             return one(Verdict{true, false, {}, std::nullopt, {filled[0][20], filled[0][4]}});
         }, "a fill of the missing cells only: the infinite cells stay and the column's mean, NaN, fills"},
        {"MultipleImputation::medianImpute", 1, H::carried, [&] {
             const auto filled = MultipleImputation::medianImpute(t.measures);
             return one(Verdict{true, false, {}, std::nullopt, {filled[0][20], filled[0][4]}});
         }, "the infinite cells stay (the median takes them in as the largest and smallest values)"},
        {"MultipleImputation::regressionImpute", 1, H::carried, [&] {
             const auto filled = MultipleImputation::regressionImpute(t.measures);
             return one(Verdict{true, false, {}, std::nullopt, {filled[0][20], filled[0][4]}});
         }, "the infinite cells stay, and a fill from them is not finite"},
        {"OmegaReliabilityAnalyzer::analyze", 1, H::named, [&] { return one(ofOptionalReadiness(OmegaReliabilityAnalyzer::analyze(t.measures))); }, ""},
        {"PrincipalComponentsAnalyzer::analyze", 1, H::named,
         [&] { return one(ofOptionalReadiness(PrincipalComponentsAnalyzer::analyze(t.measures, false))); }, ""},
        {"StructuralEquationModel::fit", 2, H::named, [&] {
             return std::vector<Verdict>{ofOptionalReadiness(StructuralEquationModel::fit("f =~ m1 + m2 + m3", t.measures, names)),
                                         ofOptionalReadiness(StructuralEquationModel::fit("f =~ m1 + m2 + m3", plain, names))};
         }, ""},
        // survey
        {"SurveyCategorical::raoScottChiSquare", 1, H::absent, [&] {
             // A weight of +∞ at row 4; the categories are labels and have no infinity to hold.
             Column infiniteWeights = weights;
             infiniteWeights[4] = kInf;
             return one(ofReadiness(SurveyCategorical::raoScottChiSquare(t.factorA, t.factorB, infiniteWeights, std::nullopt, std::nullopt)));
         }, "categories are labels; a weight that is not finite gives no result, as every design it cannot use does (the test has no blocked result)"},
        {"SurveyCorrelation::weightedPearson", 1, H::named, [&] {
             // Weighted Pearson of m1 and m2 under equal finite weights.
             return one(ofReadiness(SurveyCorrelation::weightedPearson(t.measures[0], t.measures[1], weights, std::nullopt, std::nullopt, 0.95)));
         }, ""},
        {"SurveyGLM::fit", 1, H::named, [&] {
             // The logistic family with the 0/1 outcome.
             return one(ofReadiness(SurveyGLM::fit(SurveyGLMFamily::logistic, pair, two, t.binary, weights, std::nullopt, std::nullopt, 0.95)));
         }, ""},
        {"SurveyMeans::compareTwoGroups", 1, H::named, [&] {
             // m1 compared between groups b1 and b2 of factor B.
             return one(ofReadiness(SurveyMeans::compareTwoGroups(t.measures[0], t.factorB, weights, std::nullopt, std::nullopt, "b1", "b2", 0.95)));
         }, ""},
        {"SurveyOrdinal::proportionalOdds", 1, H::named, [&] {
             return one(ofReadiness(SurveyOrdinal::proportionalOdds(pair, two, t.levels, weights, std::nullopt, std::nullopt, std::nullopt, 0.95)));
         }, ""},
        {"SurveyRegression::weightedLeastSquares", 1, H::named, [&] {
             // Weighted least squares of m3 on m1 and m2.
             return one(ofReadiness(SurveyRegression::weightedLeastSquares(pair, two, t.measures[2], weights, std::nullopt, std::nullopt, 0.95)));
         }, ""},
        {"WeightedEstimators::mean", 1, H::named, [&] { return one(ofReadiness(WeightedEstimators::mean(t.measures[0], design))); }, ""},
        {"WeightedEstimators::total", 1, H::named, [&] { return one(ofReadiness(WeightedEstimators::total(t.measures[0], design))); }, ""},
        {"WeightedEstimators::ratio", 1, H::named, [&] { return one(ofReadiness(WeightedEstimators::ratio(t.measures[0], t.measures[1], design))); }, ""},
        {"SurveyDescriptives::mean", 1, H::named, [&] { return one(withLeftOut(SurveyDescriptives::mean(plain[0], plainWeights), plain[0], plainWeights)); }, ""},
        {"SurveyDescriptives::variance", 1, H::named, [&] { return one(withLeftOut(SurveyDescriptives::variance(plain[0], plainWeights), plain[0], plainWeights)); }, ""},
        {"SurveyDescriptives::standardDeviation", 1, H::named,
         [&] { return one(withLeftOut(SurveyDescriptives::standardDeviation(plain[0], plainWeights), plain[0], plainWeights)); }, ""},
        {"SurveyDescriptives::skewness", 1, H::named, [&] { return one(withLeftOut(SurveyDescriptives::skewness(plain[0], plainWeights), plain[0], plainWeights)); }, ""},
        {"SurveyDescriptives::quantile", 1, H::named,
         [&] { return one(withLeftOut(SurveyDescriptives::quantile(plain[0], plainWeights, 0.25), plain[0], plainWeights)); }, ""},
        {"SurveyDescriptives::median", 1, H::named, [&] { return one(withLeftOut(SurveyDescriptives::median(plain[0], plainWeights), plain[0], plainWeights)); }, ""},
        {"SurveyDescriptives::sumOfWeights", 1, H::named,
         [&] { return one(withLeftOut(std::optional(SurveyDescriptives::sumOfWeights(plain[0], plainWeights)), plain[0], plainWeights)); }, ""},
    };

    // The building blocks, not statistics: their callers apply their rule
    // first, and what each does is said beside it.
    const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> kits = {
        {{"DescriptiveStatistics::finiteValues", "CompleteCases::withoutInfiniteRows", "CompleteCases::select",
          "CompleteCases::infiniteRowCount", "CompleteCases::allFinite", "survey::completeRows",
          "GroupComparisonEngine::groupOutcomes", "GroupComparisonEngine::readiness", "LatentVariableSupport::prepare",
          "StructuralEquationModel::sampleCovariance", "SurveyDescriptives::leftOut", "SurveyDescriptives::weightRefusal"},
         "the rule itself: which values or rows are finite, the count of those holding ±∞ and the sentences naming them"},
        {{"LinearAlgebra::covarianceFactorFromR", "LinearAlgebra::gramMatrix", "LinearAlgebra::invert",
          "LinearAlgebra::multiply", "LinearAlgebra::multiplyTransposed", "LinearAlgebra::qrDecompose",
          "LinearAlgebra::solveUpperTriangular", "LinearAlgebra::symmetricEigen", "Cholesky::lowerFactor",
          "Cholesky::lowerTriangularInverse", "StructuralEquationModel::logDeterminantSPD", "SurveyVariance::sandwich",
          "SurveyVariance::multiply"},
         "linear algebra on matrices its callers built from finite rows"},
        {{"DescriptiveStatistics::moments", "DescriptiveStatistics::allEqual", "DesignScaling::spreads",
          "ClusterAnalysis::standardizeColumns", "ClusterAnalysis::kMeansPlusPlusInit", "ReliabilityCases::fillCase",
          "ReliabilityCases::moments", "ReliabilityCases::survey", "ReliabilityCases::pivots",
          "ReliabilityAnalyzer::readiness", "GroupComparisonEngine::hasIQRFlag", "AssumptionAudit::regressionResiduals",
          "survey::WeightScale::of", "survey::PivotedRatio::of", "WeightedEstimators::linearizedTotalVariance",
          "SurveyVariance::scoreCovariance", "SurveyVariance::replicateVariance"},
         "a step of a statistic above, on the values or rows its rule has kept (the readiness of reliability counts "
         "non-finite answers as missing, as analyze does, whose warnings name them)"},
        {{"IRLS::fit", "IRLS::fitWithCovariance", "IRLS::newton", "IRLS::reachesBoundary", "NormalEquations::fit",
          "WaldInference::exponentiatedCoefficients", "CumulativeLogit::addRowScore", "CumulativeLogit::negativeHessian",
          "CumulativeLogit::standardize", "CumulativeLogit::unstandardize", "CumulativeLogit::uncentredThreshold",
          "BFGSMinimizer::minimize", "BFGSMinimizer::numericalGradient"},
         "the models' solvers, on the complete finite rows of the model that calls them"},
        {{"RankStatistics::averageRanks", "RankStatistics::tieGroupSizes", "RankStatistics::tieTerm",
          "GroupComparisonEngine::tieCorrection"},
         "ranks and their ties: ±∞ rank last and first, as R's rank does"},
        {{"FactorAnalyzer::maxAbsoluteCorrelations", "FactorAnalyzer::principalAxes",
          "FactorAnalyzer::squaredMultipleCorrelations", "FactorAnalyzer::varimaxRotation",
          "FactorAnalyzer::hasHeywoodCase", "OmegaReliabilityAnalyzer::singleFactorLoadings",
          "StructuralEquationModel::standardizedSolution", "StructuralEquationModel::standardErrorsExpected",
          "StructuralEquationModel::impliedCovariance", "StructuralEquationModel::fullImpliedCovariance",
          "StructuralEquationModel::initialParameters", "StructuralEquationModel::parameterScales",
          "StructuralEquationModel::computeSRMR", "StructuralEquationModel::fitIndices"},
         "of a correlation or covariance matrix of finite rows, or of fitted parameters, not of data"},
        {{"GroupComparisonEngine::adjust", "MultipleImputation::pool"},
         "of p values or estimates, not data (no pool of an estimate that is not finite)"},
        {{"CompleteCases::shapesAgree", "survey::modelShapesAgree"}, "a shape check"},
        {{"ClusterAnalysis::elbowCurve"},
         "k-means over a range of k, one point per k-means result: where kMeans refuses rows holding ±∞ it gives the "
         "reason"},
    };

    // The census lists every entry point of the headers, and nothing else.
    const std::vector<EntryPoint> entries = engineEntryPoints();
    // If the source root or the parser yielded few or no entry points, the checks below would have
    // almost nothing to compare.
    ASSERT_GT(entries.size(), 100u);
    // Counts declarations per name; overloads add to the same name and give the forms each census
    // row must match.
    std::map<std::string, int> declared;
    for (const EntryPoint& entry : entries) ++declared[entry.name];
    std::map<std::string, const CensusRow*> listed;
    std::set<std::string> kitNames;
    for (const CensusRow& row : census) {
        // emplace fails on a name that is already listed, which catches duplicates.
        EXPECT_TRUE(listed.emplace(std::string(row.name), &row).second) << row.name << " is listed twice";
        EXPECT_TRUE(declared.count(std::string(row.name))) << row.name << " is declared in no header of the statistics";
    }
    for (const auto& [kitList, why] : kits)
        for (const std::string_view name : kitList) {
            // A kit name must be unique among the kits and absent from the census, so no entry
            // point is both a building block and a statistic.
            EXPECT_TRUE(kitNames.insert(std::string(name)).second && !listed.count(std::string(name)))
                << name << " is listed twice";
            EXPECT_TRUE(declared.count(std::string(name))) << name << " is declared in no header of the statistics";
        }
    // Every declared name must be a building block or have a census row with matching forms; a new
    // entry point fails here until it is given one.
    for (const auto& [name, forms] : declared) {
        if (kitNames.count(name)) continue;
        const auto found = listed.find(name);
        if (found == listed.end()) {
            ADD_FAILURE() << name << " takes data but has no row in the census: give it one";
            continue;
        }
        // An overload added to a header but not called in its row fails on this count.
        EXPECT_EQ(found->second->forms, forms) << name << ": every form is called";
    }

    for (const CensusRow& row : census) {
        SCOPED_TRACE(std::string(row.name));
        // Calls every form of the statistic; a run that returns more or fewer verdicts fails the
        // next check.
        const std::vector<Verdict> verdicts = row.run();
        EXPECT_EQ(static_cast<int>(verdicts.size()), row.forms);
        for (std::size_t form = 0; form < verdicts.size(); ++form) {
            SCOPED_TRACE(::testing::Message() << "form " << form + 1);
            const Verdict& verdict = verdicts[form];
            // The record's own count is used first; when it is absent or zero, each sentence in
            // turn is searched until one gives a nonzero count, e.g. "1 row(s) were dropped …
            // missing." gives none and a following "2 rows hold an infinite value and were left
            // out." gives 2.
            std::optional<std::int64_t> named = verdict.leftOut;
            for (const std::string& sentence : verdict.sentences)
                if (!named || *named == 0) named = namedCount(sentence);
            // All sentences, each on its own indented line, for the failure messages.
            std::string said;
            for (const std::string& sentence : verdict.sentences) said += "\n  " + sentence;
            switch (row.handling) {
            case H::named:
                EXPECT_TRUE(verdict.result) << "no result" << said;
                EXPECT_FALSE(verdict.blocked) << said;
                // The count must equal the row's expected count exactly, so naming only one
                // infinite row, or counting the missing row with them, fails.
                EXPECT_EQ(named, std::optional<std::int64_t>(row.named)) << "the rows holding ±∞ are not named" << said;
                // A figure that took ±∞ in would be infinite or NaN.
                EXPECT_TRUE(allFinite(verdict.figures)) << "a figure took an infinite value in";
                break;
            case H::refused:
                // A refusal needs both a result and a blocked status.
                EXPECT_TRUE(verdict.result && verdict.blocked) << "no reason" << said;
                // Any one sentence with any of the three phrases names the infinities.
                EXPECT_TRUE(std::any_of(verdict.sentences.begin(), verdict.sentences.end(), [](const std::string& s) {
                    return s.find("infinite") != std::string::npos || s.find("not a finite") != std::string::npos ||
                           s.find("not finite") != std::string::npos;
                })) << "the reason does not name them" << said;
                break;
            case H::ranked:
                EXPECT_TRUE(verdict.result);
                EXPECT_FALSE(verdict.figures.empty());
                // ±∞ placed at the ends give finite ranks, so every figure must be finite.
                EXPECT_TRUE(allFinite(verdict.figures)) << "ranks are finite";
                EXPECT_FALSE(row.why.empty());
                break;
            case H::carried:
                // Fails only for a result whose figures are all finite, which shows that part of
                // the values were used without a word; no result, or a NaN or infinite figure,
                // passes, and a result with no figures fails.
                EXPECT_FALSE(verdict.result && allFinite(verdict.figures))
                    << "a finite figure from part of the values, nothing named";
                EXPECT_FALSE(row.why.empty());
                break;
            case H::absent:
                // A parameter or weight that is not finite must give no result at all.
                EXPECT_FALSE(verdict.result) << "a figure from a parameter or weight that is not finite";
                EXPECT_FALSE(row.why.empty());
                break;
            }
        }
    }
}

} // namespace non_finite_values_tests
} // namespace vantrel
