/*
 * Tests SEMModel::build, which resolves a parsed spec against dataset column names into observed
 * and latent lists and an ordered table of parameter slots. Slots for written terms come first in
 * written order, followed by default variances and covariances chosen by each variable's role;
 * free slots are numbered from 0 in table order, while fixed slots carry index -1 and their value.
 * Identical repeated terms collapse to one slot, conflicting repeats and unknown names are refused
 * with a SEMSyntaxError, and free counts are checked against lavaanify reference counts.
 */
#include "VantrelCore/multivariate/SEMModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sem_model_tests {
using namespace vantrel;

namespace {

// One reference model: its name, its model text, and the number of free parameters lavaanify lays
// out for it.
struct CountReference {
    const char* name;
    const char* model;
    std::int64_t freeParameters;
};

#include "data/multivariate/sem_count_reference.inc"

using Kind = SEMParameterKind;

// "f" is among the columns, which lets a test show that a name written on the left of =~ stays
// latent even when a column has that name.
const std::vector<std::string> kColumns = {"x1", "x2", "x3", "x4", "x5", "x6", "w1", "w2", "y", "y1", "y2", "f"};

// Parses, then builds; buildError returns "(built)" when no SEMSyntaxError is thrown, so a model
// that should be refused fails as a message mismatch.
SEMModel build(const std::string& text, const std::vector<std::string>& columns = kColumns) {
    return SEMModel::build(SEMModelSpecParser::parse(text), columns);
}

std::string buildError(const std::string& text, const std::vector<std::string>& columns = kColumns) {
    try {
        build(text, columns);
    } catch (const SEMSyntaxError& error) {
        return error.message();
    }
    return "(built)";
}

// Free slots carry fixedValue 0.0 and their free index; fixed slots carry their value and index
// -1.
SEMParameterSlot freeSlot(Kind kind, std::string lhs, std::string op, std::string rhs, std::int64_t index) {
    return {kind, std::move(lhs), std::move(op), std::move(rhs), true, 0.0, index};
}

SEMParameterSlot fixedSlot(Kind kind, std::string lhs, std::string op, std::string rhs, double value) {
    return {kind, std::move(lhs), std::move(op), std::move(rhs), false, value, -1};
}

// Joins lhs, op and rhs with no spaces, as in "f=~x1", the same form the conflict messages quote.
std::vector<std::string> labels(const SEMModel& model) {
    std::vector<std::string> out;
    for (const SEMParameterSlot& slot : model.parameters) out.push_back(slot.lhs + slot.op + slot.rhs);
    return out;
}

} // namespace

TEST(SEMModel, KindsReadExactlyTheirRawValues) {
    // Each kind must survive a round trip through its raw value, and raw values match only
    // exactly: "Loading" and "residual variance" are refused.
    for (Kind kind : allCases<Kind>()) EXPECT_EQ(fromRawValue<Kind>(rawValue(kind)), kind);
    EXPECT_FALSE(fromRawValue<Kind>("Loading"));
    EXPECT_FALSE(fromRawValue<Kind>("residual variance"));
    EXPECT_TRUE(isVarianceKind(Kind::structuralResidualVariance));
    EXPECT_FALSE(isVarianceKind(Kind::latentCovariance));
    EXPECT_TRUE(isCovarianceKind(Kind::residualCovariance));
}

// The first loading is fixed at 1 and takes no index, so numbering starts at x2; indicator
// residual variances follow, then the latent variance, 6 free in all. variableIndex numbers
// observed variables before latent ones, so x3 is 2 and f is 3, and an unknown name gives nothing.
TEST(SEMModel, OneFactorTableMarksTheFirstLoadingAndAddsVariances) {
    const SEMModel model = build("f =~ x1 + x2 + x3");
    EXPECT_EQ(model.observed, (std::vector<std::string>{"x1", "x2", "x3"}));
    EXPECT_EQ(model.latent, (std::vector<std::string>{"f"}));
    const std::vector<SEMParameterSlot> expected = {
        fixedSlot(Kind::loading, "f", "=~", "x1", 1.0),
        freeSlot(Kind::loading, "f", "=~", "x2", 0),
        freeSlot(Kind::loading, "f", "=~", "x3", 1),
        freeSlot(Kind::residualVariance, "x1", "~~", "x1", 2),
        freeSlot(Kind::residualVariance, "x2", "~~", "x2", 3),
        freeSlot(Kind::residualVariance, "x3", "~~", "x3", 4),
        freeSlot(Kind::latentVariance, "f", "~~", "f", 5),
    };
    EXPECT_EQ(model.parameters, expected);
    EXPECT_EQ(model.freeCount, 6);
    EXPECT_EQ(model.variableIndex("x3"), 2u);
    EXPECT_EQ(model.variableIndex("f"), 3u);
    EXPECT_FALSE(model.variableIndex("x9"));
}

TEST(SEMModel, RegressionOnObservedPredictorsFreesTheirCovariance) {
    const SEMModel model = build("y ~ x1 + x2");
    // Exogenous observed predictors get a free variance each and a free covariance per pair; y, as
    // an outcome, gets only its residual variance.
    const std::vector<SEMParameterSlot> expected = {
        freeSlot(Kind::regression, "y", "~", "x1", 0),
        freeSlot(Kind::regression, "y", "~", "x2", 1),
        freeSlot(Kind::residualVariance, "y", "~~", "y", 2),
        freeSlot(Kind::residualVariance, "x1", "~~", "x1", 3),
        freeSlot(Kind::residualVariance, "x2", "~~", "x2", 4),
        freeSlot(Kind::residualCovariance, "x1", "~~", "x2", 5),
    };
    EXPECT_EQ(model.parameters, expected);
    // A written covariance of the predictors stands instead of the default.
    EXPECT_EQ(labels(build("y ~ x1 + x2 + x3\nx3 ~~ 0*x1")),
              (std::vector<std::string>{"y~x1", "y~x2", "y~x3", "x3~~x1", "y~~y", "x1~~x1", "x2~~x2", "x3~~x3",
                                        "x1~~x2", "x2~~x3"}));
}

TEST(SEMModel, DefaultsFollowTheRolesOfTheVariables) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> labels;
        std::vector<Kind> kinds; // of the slots after the written ones, in order
        std::int64_t freeCount;
    };
    // Counting the first case: 6 loadings less 2 markers is 4, plus 6 residual variances, 2 latent
    // variances and 1 latent covariance, 13. In the second, f2 is an outcome, so its variance
    // becomes structural and no f1~~f2 is added, still 13. A written variance fixed at 1 counts as
    // no free parameter, giving 5. In the last case y is both indicator and outcome yet gets one
    // residual variance, and w1 as a predictor gets a variance: 2 + 1 + 3 + 1 + 1 = 8.
    const std::vector<Case> cases = {
        {"two factors get one latent covariance", "f1 =~ x1 + x2 + x3\nf2 =~ x4 + x5 + x6",
         {"f1=~x1", "f1=~x2", "f1=~x3", "f2=~x4", "f2=~x5", "f2=~x6", "x1~~x1", "x2~~x2", "x3~~x3", "x4~~x4", "x5~~x5",
          "x6~~x6", "f1~~f1", "f2~~f2", "f1~~f2"},
         {Kind::residualVariance, Kind::residualVariance, Kind::residualVariance, Kind::residualVariance,
          Kind::residualVariance, Kind::residualVariance, Kind::latentVariance, Kind::latentVariance,
          Kind::latentCovariance},
         13},
        {"a latent outcome has a structural residual variance and no default covariance",
         "f1 =~ x1 + x2 + x3\nf2 =~ x4 + x5 + x6\nf2 ~ f1",
         {"f1=~x1", "f1=~x2", "f1=~x3", "f2=~x4", "f2=~x5", "f2=~x6", "f2~f1", "x1~~x1", "x2~~x2", "x3~~x3", "x4~~x4",
          "x5~~x5", "x6~~x6", "f1~~f1", "f2~~f2"},
         {Kind::residualVariance, Kind::residualVariance, Kind::residualVariance, Kind::residualVariance,
          Kind::residualVariance, Kind::residualVariance, Kind::latentVariance, Kind::structuralResidualVariance},
         13},
        {"b ~~ a stands for the default a ~~ b", "a =~ x1 + x2 + x3\nb =~ x4 + x5 + x6\nb ~~ a",
         {"a=~x1", "a=~x2", "a=~x3", "b=~x4", "b=~x5", "b=~x6", "b~~a", "x1~~x1", "x2~~x2", "x3~~x3", "x4~~x4",
          "x5~~x5", "x6~~x6", "a~~a", "b~~b"},
         {Kind::residualVariance, Kind::residualVariance, Kind::residualVariance, Kind::residualVariance,
          Kind::residualVariance, Kind::residualVariance, Kind::latentVariance, Kind::latentVariance},
         13},
        {"written variances stand for the defaults", "f =~ x1 + x2 + x3\nx1 ~~ x1\nf ~~ 1*f",
         {"f=~x1", "f=~x2", "f=~x3", "x1~~x1", "f~~f", "x2~~x2", "x3~~x3"},
         {Kind::residualVariance, Kind::residualVariance},
         5},
        {"a latent indicator of a second-order factor is endogenous",
         "f1 =~ x1 + x2\nf2 =~ x3 + x4\nf3 =~ x5 + x6\ng =~ f1 + f2 + f3",
         {"f1=~x1", "f1=~x2", "f2=~x3", "f2=~x4", "f3=~x5", "f3=~x6", "g=~f1", "g=~f2", "g=~f3", "x1~~x1", "x2~~x2",
          "x3~~x3", "x4~~x4", "x5~~x5", "x6~~x6", "f1~~f1", "f2~~f2", "f3~~f3", "g~~g"},
         {Kind::residualVariance, Kind::residualVariance, Kind::residualVariance, Kind::residualVariance,
          Kind::residualVariance, Kind::residualVariance, Kind::structuralResidualVariance,
          Kind::structuralResidualVariance, Kind::structuralResidualVariance, Kind::latentVariance},
         15},
        {"an observed outcome that is also an indicator keeps one variance", "f =~ y + x1 + x2\ny ~ w1",
         {"f=~y", "f=~x1", "f=~x2", "y~w1", "y~~y", "x1~~x1", "x2~~x2", "f~~f", "w1~~w1"},
         {Kind::residualVariance, Kind::residualVariance, Kind::residualVariance, Kind::latentVariance,
          Kind::residualVariance},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SEMModel model = build(c.text);
        EXPECT_EQ(labels(model), c.labels);
        ASSERT_GE(model.parameters.size(), c.kinds.size());
        // kinds describe only the trailing slots, so their first index is the table size less
        // their count; the ASSERT above keeps that subtraction from wrapping below zero.
        const std::size_t defaults = model.parameters.size() - c.kinds.size();
        for (std::size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(model.parameters[defaults + i].kind, c.kinds[i]) << labels(model)[defaults + i];
        EXPECT_EQ(model.freeCount, c.freeCount);
    }
}

TEST(SEMModel, WrittenValuesFixSlotsAndTheMarkerStaysTheMarker) {
    // Slots come out as f=~x1, f=~x2, f=~x3, f~~f, x2~~x3. Writing 0.8 on the marker fixes it at
    // 0.8 instead of 1, and it takes no index; x2 and x3 take 0 and 1, f~~f is fixed at 1, so the
    // written covariance gets index 2.
    const SEMModel model = build("f =~ 0.8*x1 + x2 + x3\nf ~~ 1*f\nx2 ~~ x3");
    EXPECT_EQ(model.parameters[0], fixedSlot(Kind::loading, "f", "=~", "x1", 0.8));
    EXPECT_EQ(model.parameters[1], freeSlot(Kind::loading, "f", "=~", "x2", 0));
    EXPECT_EQ(model.parameters[3], fixedSlot(Kind::latentVariance, "f", "~~", "f", 1.0));
    EXPECT_EQ(model.parameters[4], freeSlot(Kind::residualCovariance, "x2", "~~", "x3", 2));
    for (const SEMParameterSlot& slot : model.parameters)
        if (slot.isFree) {
            EXPECT_EQ(slot.fixedValue, 0.0);
        }
}

// lavaanify with auto.fix.first, auto.var, auto.cov.lv.x, fixed.x = FALSE and
// no covariances among outcomes lays out as many free parameters.
TEST(SEMModel, FreeCountsEqualLavaanify) {
    // Each reference model's text goes through the same parse and build as the other tests.
    for (const CountReference& ref : kCountReferences) {
        SCOPED_TRACE(ref.name);
        EXPECT_EQ(build(ref.model).freeCount, ref.freeParameters);
    }
}

TEST(SEMModel, ResolvesNamesAgainstTheDatasetColumns) {
    EXPECT_EQ(buildError("f =~ x1 + x2 + q7 + q8"),
              "Variable \"q7\" is referenced in the model but is not in the dataset.");
    // y is never on the left of =~, so it is not latent and must be a column; with only x1 given
    // it is refused.
    EXPECT_EQ(buildError("y ~ x1", {"x1"}), "Variable \"y\" is referenced in the model but is not in the dataset.");
    // A latent variable that shares its name with a column is latent.
    const SEMModel model = build("f =~ x1 + x2 + x3");
    EXPECT_EQ(model.latent, (std::vector<std::string>{"f"}));
    EXPECT_EQ(model.observed.size(), 3u);
    // Column names compare under canonical equivalence.
    const SEMModel accented = build("f =~ caf\u00E9 + x1 + x2", {"cafe\u0301", "x1", "x2"});
    EXPECT_EQ(accented.observed, (std::vector<std::string>{"caf\u00E9", "x1", "x2"}));
}

// A repeated term used to give a second slot on the same cell: the earlier one
// never reached the implied covariance, so its information row was zero (every
// standard error NaN) and df was one too small. Identical repeats are one
// parameter; a repeat with another kind or value is refused.
TEST(SEMModel, RepeatedTermsAreOneParameterAndConflictsAreRefused) {
    // The whole SEMModel is compared, so parsed is replaced to keep the repeated term while every
    // other field must match the model written without it.
    EXPECT_EQ(build("y ~ x1 + x1 + x2"), [] {
        SEMModel expected = build("y ~ x1 + x2");
        expected.parsed = SEMModelSpecParser::parse("y ~ x1 + x1 + x2");
        return expected;
    }());
    EXPECT_EQ(labels(build("a =~ x1 + x2 + x3\nb =~ x4 + x5 + x6\na ~~ b\nb ~~ a")),
              labels(build("a =~ x1 + x2 + x3\nb =~ x4 + x5 + x6\na ~~ b")));
    // A repeated indicator adds nothing: 6 free, as for f =~ x1 + x2 + x3.
    EXPECT_EQ(build("f =~ x1 + x2 + x3 + x1").freeCount, 6);
    // Two identical fixed regressions leave only the variances of y and x1 free, 2 in all.
    EXPECT_EQ(build("y ~ 0.5*x1\ny ~ 0.5*x1").freeCount, 2);

    struct Case {
        const char* text;
        const char* message;
    };
    // Each conflict is the same cell met twice with another kind, or with fixed versus free; the
    // message quotes the later term as written. Even 1*x1 on the marker, whose default value is 1,
    // is refused.
    const Case conflicts[] = {
        {"f =~ x1 + x2 + x3\nx1 ~ f", "Parameter \"x1~f\" is specified more than once with different values."},
        {"y ~ 0.5*x1 + x1", "Parameter \"y~x1\" is specified more than once with different values."},
        {"x1 ~~ x2\nx2 ~~ 0.3*x1", "Parameter \"x2~~x1\" is specified more than once with different values."},
        {"f =~ x1 + 1*x1 + x2", "Parameter \"f=~x1\" is specified more than once with different values."},
    };
    for (const Case& c : conflicts) EXPECT_EQ(buildError(c.text), c.message) << c.text;
}

TEST(SEMModel, RefusesModelsBeyondTheSizeLimits) {
    // Builds columns v1 to v200 and the text "v1 + v2 + ... + v200".
    std::vector<std::string> columns;
    std::string indicators;
    for (int i = 1; i <= 200; ++i) {
        columns.push_back("v" + std::to_string(i));
        indicators += (i > 1 ? " + v" : "v") + std::to_string(i);
    }
    // Cutting at the last " +" keeps 199 indicators; with f that makes 200 variables, which is
    // accepted, while all 200 indicators plus f make 201.
    EXPECT_EQ(build("f =~ " + indicators.substr(0, indicators.rfind(" +")), columns).observed.size(), 199u);
    EXPECT_EQ(buildError("f =~ " + indicators, columns), "The model has more than 200 observed and latent variables.");

    // 45 observed variables with every covariance written: 1,035 free parameters.
    std::string covariances;
    // find(" + v46") cuts the sum after v45, so each of the 45 lines writes vi ~~ v1 + ... + v45;
    // after repeats collapse that is 45 variances plus 45 * 44 / 2 = 990 covariances, 1,035 free,
    // over the limit of 1,000.
    for (int i = 1; i <= 45; ++i) covariances += "v" + std::to_string(i) + " ~~ " + indicators.substr(0, indicators.find(" + v46")) + "\n";
    EXPECT_EQ(buildError(covariances, columns), "The model has more than 1000 free parameters.");
}
}  // namespace sem_model_tests
