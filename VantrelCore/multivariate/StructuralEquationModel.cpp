/*
 * Parses and builds the model, then estimates it by maximum likelihood on the listwise sample
 * covariance of the model's observed variables. A model text that fails to parse or build, a model
 * with no observed variable, or columns with no sample covariance give no result. Too few cases,
 * negative degrees of freedom, a rejected sample covariance or an implied covariance that cannot
 * be evaluated give a blocked result with no parameter rows. Otherwise the BFGS minimizer works on
 * rescaled parameters, and the result gathers fit indices, expected-information standard errors, z
 * tests, standardized values and readiness issues.
 */
#include "VantrelCore/multivariate/StructuralEquationModel.hpp"

#include "VantrelCore/multivariate/BFGSMinimizer.hpp"
#include "VantrelCore/multivariate/SEMEstimation.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"

#include <cmath>
#include <limits>

namespace vantrel::StructuralEquationModel {
namespace {

// Iteration cap and gradient tolerance passed to BFGSMinimizer::minimize.
constexpr std::int64_t kMaxIterations = 300;
constexpr double kGradientTolerance = 1e-7;

constexpr const char* kMinimumEstimated = "a converged ML solution on a positive-definite covariance with df >= 0";
constexpr const char* kMinimumBlocked = "a positive-definite sample covariance, df >= 0, and convergence";
constexpr const char* kTooFewCases = "Fewer than three complete cases are available.";
constexpr const char* kNotIdentified =
    "Model is not identified: free parameters exceed available covariance moments (df < 0).";
constexpr const char* kSampleNotPositiveDefinite =
    "The sample covariance matrix is not positive definite (perfect collinearity or too few cases).";
constexpr const char* kImpliedNotEvaluable = "Model-implied covariance could not be evaluated at the solution.";
constexpr const char* kNotConverged = "The ML estimator did not converge; estimates are not trustworthy.";
constexpr const char* kUnder100 =
    "Fewer than 100 complete cases; SEM estimates and fit indices are unstable at this sample size.";
constexpr const char* kUnderFivePerParameter =
    "Fewer than five cases per free parameter; the solution may be unstable.";

// Divides each entry by the square root of the two diagonal entries. It is called only after
// MLDiscrepancy::of accepted the sample, so the diagonal is taken to be positive.
std::vector<double> correlationMatrix(const std::vector<double>& cov, std::int64_t p) {
    const auto n = static_cast<std::size_t>(p);
    std::vector<double> r(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) r[i * n + j] = cov[i * n + j] / std::sqrt(cov[i * n + i] * cov[j * n + j]);
    return r;
}

// Joins the parts without spaces ("f", "=~", "x1" give "f=~x1"). The result is also the key of the
// standardized solution's map.
std::string labelOf(const SEMParameterSlot& slot) { return slot.lhs + slot.op + slot.rhs; }

// Fit numbers are NaN except df, and the parameter list stays empty. Readiness is blocked with the
// one given message, plus an issue for rows with infinite values when there are any.
SEMResult blockedResult(const SEMModel& model, std::int64_t df, const SampleCovariance& sample, const char* message) {
    SEMResult result;
    result.fit = {kNaN, df, kNaN, kNaN, kNaN, kNaN, std::nullopt, std::nullopt, kNaN};
    result.n = sample.casesUsed;
    result.freeParameters = model.freeCount;
    result.observed = model.observed;
    result.latent = model.latent;
    result.discrepancy = kNaN;
    result.converged = false;
    result.iterations = 0;
    result.readiness = AnalysisReadiness{AnalysisReadinessStatus::blocked,
                                         kMinimumBlocked,
                                         sample.totalRows,
                                         sample.casesUsed,
                                         std::nullopt,
                                         {{AnalysisReadinessStatus::blocked, message}}};
    if (sample.infiniteRows > 0) result.readiness->issues.push_back(AnalysisReadiness::infiniteRowsIssue(sample.infiniteRows));
    return result;
}

// Two-sided normal test of a free parameter with a usable standard error.
void setZTest(SEMParameter& row) {
    // The caller sets standardError before calling. A NaN, zero or negative value leaves z and
    // pValue empty. For example, an estimate of 0.8 with a standard error of 0.2 gives z = 4.
    const double se = *row.standardError;
    if (!(se > 0) || !std::isfinite(se)) return;
    row.z = row.estimate / se;
    row.pValue = MathDistributions::normalTwoSidedPValue(*row.z);
}

std::vector<AnalysisReadinessIssue> estimatedIssues(const SEMModel& model, std::span<const double> theta,
                                                    bool converged, std::int64_t n) {
    std::vector<AnalysisReadinessIssue> issues;
    // Non-convergence is the only blocking issue here; the others are cautions.
    if (!converged) issues.push_back({AnalysisReadinessStatus::blocked, kNotConverged});
    if (n <= 99) issues.push_back({AnalysisReadinessStatus::caution, kUnder100});
    // For example, 12 free parameters need at least 60 cases to avoid this caution.
    if (n < 5 * model.freeCount) issues.push_back({AnalysisReadinessStatus::caution, kUnderFivePerParameter});
    for (const SEMParameterSlot& slot : model.parameters) {
        // Only free variance slots are checked. The -1e-8 margin ignores rounding noise, and the
        // break reports only the first negative variance in table order.
        if (!slot.isFree || !isVarianceKind(slot.kind) || !(slot.value(theta) < -1e-8)) continue;
        issues.push_back({AnalysisReadinessStatus::caution,
                          "A negative estimated variance (Heywood case) was found for " + slot.lhs +
                              "; inspect the solution."});
        break;
    }
    return issues;
}

} // namespace

std::unordered_map<std::string, double> standardizedSolution(const SEMModel& model, std::span<const double> theta) {
    std::unordered_map<std::string, double> solution;
    // Covers observed then latent variables, in the numbering of SEMModel::variableIndex, so
    // indices from variableIndex address it directly.
    const auto full = fullImpliedCovariance(model, theta);
    if (!full) return solution;
    const std::size_t m = model.observed.size() + model.latent.size();
    std::vector<double> sd(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        const double variance = (*full)[i * m + i];
        // A non-positive implied variance gives a standard deviation of 0, which the checks below
        // turn into NaN.
        sd[i] = variance > 0 ? std::sqrt(variance) : 0;
    }
    for (const SEMParameterSlot& slot : model.parameters) {
        const double v = slot.value(theta);
        const auto lhs = model.variableIndex(slot.lhs);
        const auto rhs = model.variableIndex(slot.rhs);
        double value = kNaN;
        if (lhs && rhs) {
            const double sdLhs = sd[*lhs];
            const double sdRhs = sd[*rhs];
            if (isVarianceKind(slot.kind)) {
                // For example, a residual variance of 0.36 on an implied variance of 1.44 gives
                // 0.25.
                if (sdLhs > 0) value = v / (sdLhs * sdLhs);
            } else if (isCovarianceKind(slot.kind)) {
                if (sdLhs > 0 && sdRhs > 0) value = v / (sdLhs * sdRhs);
            } else if (slot.kind == SEMParameterKind::regression) {
                if (sdLhs > 0) value = v * sdRhs / sdLhs;
            } else if (sdRhs > 0) {
                // Here lhs is the latent variable and rhs the indicator. For example, a loading of
                // 0.8 with sd(latent) 1 and sd(indicator) 2 gives 0.4.
                value = v * sdLhs / sdRhs;
            }
        }
        solution[labelOf(slot)] = value;
    }
    return solution;
}

std::optional<SEMResult> fit(std::string_view modelText, std::span<const Column> columns,
                             std::span<const std::string> variableNames) {
    SEMModel model;
    try {
        // Parse errors and build errors, including exceeding the size limits, both end as no
        // result.
        model = SEMModel::build(SEMModelSpecParser::parse(modelText), variableNames);
    } catch (const SEMSyntaxError&) {
        return std::nullopt;
    }
    if (model.observed.empty()) return std::nullopt;
    const auto sample = sampleCovariance(model.observed, columns, variableNames);
    if (!sample) return std::nullopt;

    const auto p = static_cast<std::int64_t>(model.observed.size());
    // Counts the distinct moments minus the free parameters. For example, p = 6 gives 21 moments,
    // and 13 free parameters leave df = 8.
    const std::int64_t df = p * (p + 1) / 2 - model.freeCount;
    // The case count is checked before identification, so a model with both problems reports too
    // few cases.
    if (sample->casesUsed < 3) return blockedResult(model, df, *sample, kTooFewCases);
    if (df < 0) return blockedResult(model, df, *sample, kNotIdentified);
    auto discrepancy = MLDiscrepancy::of(model, sample->cov);
    if (!discrepancy) return blockedResult(model, df, *sample, kSampleNotPositiveDefinite);

    // The minimizer works on parameters in standardized units (u = c theta),
    // starting from the start values of the standardized problem.
    const std::vector<double> scales = parameterScales(model, sample->cov);
    // The start values come from the correlation matrix, so they are already in the minimizer's
    // standardized units and are passed as u unchanged.
    const std::vector<double> start = initialParameters(model, correlationMatrix(sample->cov, p));
    std::vector<double> theta(start.size());
    // Writes into the shared theta captured by reference. Each objective evaluation overwrites it,
    // so theta must be recomputed from the final estimates afterwards.
    const auto unscale = [&](std::span<const double> u) {
        for (std::size_t k = 0; k < u.size(); ++k) theta[k] = u[k] / scales[k];
    };
    const BFGSMinimizer::Result solution = BFGSMinimizer::minimize(
        start,
        [&](std::span<const double> u) {
            unscale(u);
            return (*discrepancy)(theta);
        },
        kMaxIterations, kGradientTolerance);
    // Without this step, theta would hold the minimizer's last trial point instead of its
    // solution.
    unscale(solution.estimates);
    // A solution where F could not be evaluated (kUnevaluable) is no solution,
    // however flat the objective is there.
    const bool converged = solution.converged && solution.objectiveValue >= -1e-6 &&
                           solution.objectiveValue < kUnevaluable;
    const auto sigma = impliedCovariance(model, theta);
    if (!sigma) return blockedResult(model, df, *sample, kImpliedNotEvaluable);

    const std::int64_t n = sample->casesUsed;
    SEMResult result;
    // The fit indices use the minimizer's own objective value rather than recomputing F.
    result.fit = fitIndices(solution.objectiveValue, df, n, sample->cov, *sigma, p);
    const std::vector<double> errors = standardErrorsExpected(model, theta, *sigma, p, static_cast<double>(n));
    const auto standardized = standardizedSolution(model, theta);
    for (const SEMParameterSlot& slot : model.parameters) {
        // Standard error, z, p and standardized value start empty, so fixed rows keep all four
        // absent except the standardized value.
        SEMParameter row{slot.lhs, slot.op, slot.rhs, labelOf(slot), slot.value(theta), {}, {}, {}, {}, !slot.isFree};
        if (slot.isFree) {
            const auto k = static_cast<std::size_t>(slot.freeIndex);
            // A free index outside the returned errors gives a NaN standard error, and setZTest
            // then leaves z and p empty.
            row.standardError = k < errors.size() ? errors[k] : kNaN;
            setZTest(row);
        }
        // The lookup finds nothing when the full implied covariance could not be evaluated and the
        // map is empty.
        if (const auto found = standardized.find(row.label); found != standardized.end())
            row.standardized = found->second;
        result.parameters.push_back(std::move(row));
    }
    result.n = n;
    result.freeParameters = model.freeCount;
    result.observed = model.observed;
    result.latent = model.latent;
    result.discrepancy = solution.objectiveValue;
    result.converged = converged;
    result.iterations = solution.iterations;
    std::vector<AnalysisReadinessIssue> issues = estimatedIssues(model, theta, converged, n);
    if (sample->infiniteRows > 0) issues.push_back(AnalysisReadiness::infiniteRowsIssue(sample->infiniteRows));
    // The overall status is derived from the collected issues, so non-convergence makes the result
    // blocked while every estimate is kept.
    result.readiness = AnalysisReadiness{AnalysisReadiness::overallStatus(issues), kMinimumEstimated,
                                         sample->totalRows, n, std::nullopt, std::move(issues)};
    return result;
}

std::optional<SEMResult> fit(std::string_view model, std::span<const std::vector<double>> columns,
                             std::span<const std::string> variableNames) {
    std::vector<Column> wrapped;
    wrapped.reserve(columns.size());
    // Wraps each plain vector as a Column with every value present, then delegates to the Column
    // overload.
    for (const auto& column : columns) wrapped.emplace_back(column.begin(), column.end());
    return fit(model, std::span<const Column>(wrapped), variableNames);
}

} // namespace vantrel::StructuralEquationModel
