#pragma once

// The numerical core of maximum-likelihood estimation of a structural
// equation model: the sample covariance, the model-implied covariance of a
// reticular-action model, the normal-theory discrepancy, start values and
// standard errors from the expected information.
//
// Matrices are flat row-major arrays with their order passed beside them.
// Variables are numbered as in SEMModel: observed first, then latent.

#include "VantrelCore/multivariate/SEMModel.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::StructuralEquationModel {

// An estimate or statistic that cannot be computed.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One dataset column; an absent value is missing.
using Column = std::vector<std::optional<double>>;

// The value of F at a point where it cannot be evaluated.
inline constexpr double kUnevaluable = 1e12;

struct SampleCovariance {
    std::vector<double> cov; // p x p with divisor n - 1; empty below two complete cases
    std::int64_t casesUsed = 0;
    std::int64_t totalRows = 0;
    std::int64_t infiniteRows = 0; // rows left out for a ±∞ value, named by the fit
};

// Listwise sample covariance of the named columns in `observed` order. A
// value that is absent or not finite is missing; rows holding ±∞ are counted. Absent when a name is not
// among variableNames (compared under canonical equivalence) or has no
// column, when there are no columns or rows, or columns differ in length.
std::optional<SampleCovariance> sampleCovariance(std::span<const std::string> observed,
                                                 std::span<const Column> columns,
                                                 std::span<const std::string> variableNames);

// ln det of a symmetric positive-definite matrix by Cholesky; absent when it
// is not numerically positive definite (a pivot whose square is within
// n epsilon of its variable's own variance: singular up to rounding,
// whatever the variables' scales). 0 for n = 0.
std::optional<double> logDeterminantSPD(std::span<const double> a, std::int64_t n);

// Start vector: loadings 0.7 sqrt(mean variance), regressions and covariances
// 0, an observed variable's variance half its sample variance, other
// variances half the mean sample variance.
std::vector<double> initialParameters(const SEMModel& model, std::span<const double> sampleCov);

// For each free parameter, the factor that puts it in standardized units:
// with k_v the scale of variable v (an observed variable's sample standard
// deviation; a latent variable's that of its marker indicator over the
// marker's fixed value), a loading f -> x times k_f/k_x, a regression x -> y
// times k_x/k_y, a (co)variance of v and w divided by k_v k_w. The minimizer
// works on the scaled parameters, so variables measured on very different
// scales give an equally well conditioned problem.
std::vector<double> parameterScales(const SEMModel& model, std::span<const double> sampleCov);

// The model's matrices laid out once for many evaluations: directed paths A,
// variances and covariances P, and the implied covariance
// (I - A)^-1 P (I - A)^-T. A later slot on the same cell replaces an earlier
// one. When the paths form no cycle (I - A)^-1 is built path by path in
// causal order; otherwise by Gauss-Jordan inversion. Keeps work space: one
// instance serves one thread.
class ImpliedCovarianceEvaluator {
public:
    // Absent when a slot names a variable the model does not have.
    static std::optional<ImpliedCovarianceEvaluator> of(const SEMModel& model);

    std::size_t observedCount() const { return p_; }
    std::size_t variableCount() const { return m_; }

    // The implied covariance of the first `order` variables (p: the observed
    // ones; m: all) at theta into `sigma`; false when I - A is singular.
    bool evaluate(std::span<const double> theta, std::size_t order, std::vector<double>& sigma);

private:
    struct Entry {
        std::size_t row;
        std::size_t col;
        std::int64_t freeIndex;
        double fixedValue;
        double value(std::span<const double> theta) const {
            return freeIndex >= 0 ? theta[static_cast<std::size_t>(freeIndex)] : fixedValue;
        }
    };

    bool totalEffects(std::span<const double> theta);

    std::size_t p_ = 0;
    std::size_t m_ = 0;
    std::vector<Entry> paths_;   // A[row, col]: col acts on row
    std::vector<Entry> moments_; // P[row, col] = P[col, row]
    std::vector<std::size_t> causalOrder_; // every variable after its predictors; empty when cyclic
    std::vector<double> total_;  // (I - A)^-1, m x m
    std::vector<double> scratch_;
    std::vector<std::size_t> nonzero_;
};

std::optional<std::vector<double>> impliedCovariance(const SEMModel& model, std::span<const double> theta);
std::optional<std::vector<double>> fullImpliedCovariance(const SEMModel& model, std::span<const double> theta);

// F(theta) = tr(S Sigma^-1) + ln|Sigma| - ln|S| - p against a fixed S, with
// kUnevaluable where Sigma cannot be formed, is singular or not positive
// definite, or F is not finite. One Cholesky factor of Sigma gives both the
// determinant and the trace (as ||L^-1 C||^2 with S = C C').
class MLDiscrepancy {
public:
    // Absent when S is not numerically positive definite (the test of
    // logDeterminantSPD, the one Sigma meets too) or the model cannot be laid
    // out.
    static std::optional<MLDiscrepancy> of(const SEMModel& model, std::span<const double> sampleCov);

    double operator()(std::span<const double> theta);

private:
    MLDiscrepancy(ImpliedCovarianceEvaluator implied, std::vector<double> sampleFactor, double logDetS);

    ImpliedCovarianceEvaluator implied_;
    std::vector<double> sampleFactor_; // lower Cholesky factor of S
    double logDetS_ = 0;
    std::vector<double> sigma_;
    std::vector<double> variances_;
    std::vector<double> solved_;
};

// Standard errors of the free parameters from the expected information
// N/2 tr(Sigma^-1 D_k Sigma^-1 D_l), D_k the central-difference derivative of
// Sigma; NaN throughout when Sigma or the information cannot be inverted.
std::vector<double> standardErrorsExpected(const SEMModel& model, std::span<const double> theta,
                                           std::span<const double> sigma, std::int64_t p, double nMultiplier);

} // namespace vantrel::StructuralEquationModel
