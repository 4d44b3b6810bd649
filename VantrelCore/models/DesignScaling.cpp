/*
 * Computes and applies a per-column centring and scaling of a row-major design. of finds the
 * intercept column and each column's centre and spread. The product functions and scaledRows
 * compute values of the scaled design straight from the original rows, while toScaled, toOriginal
 * and covarianceToOriginal carry coefficients and their covariance between the two scales.
 * outcomeScaling adds a centre and a power-of-two exponent for the outcome. A fit uses one object
 * for its design throughout, then maps its results back with it.
 */
#include "VantrelCore/models/DesignScaling.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel {

std::vector<double> DesignScaling::spreads(std::span<const double> X, std::int64_t rows, std::int64_t cols,
                                           std::span<const double> centres) {
    const auto p = static_cast<std::size_t>(cols);
    std::vector<double> squares(p, 0.0);
    if (rows < 1) return squares;
    // The rows are walked from X.size() in steps of cols; rows serves only as the divisor.
    for (std::size_t i = 0; i < X.size(); i += p)
        for (std::size_t j = 0; j < p; ++j) {
            const double d = X[i + j] - centres[j];
            squares[j] += d * d;
        }
    // This is a root mean square with divisor rows. For example, the column {1, 3} about centre 2
    // has squares summing to 2, so its spread is sqrt(2 / 2) = 1.
    for (double& s : squares) s = std::sqrt(s / static_cast<double>(rows));
    return squares;
}

DesignScaling DesignScaling::of(std::span<const double> X, std::int64_t rows, std::int64_t cols) {
    DesignScaling scaling;
    // With no columns, cols_ stays 0 and apply returns X untouched.
    if (cols < 1) return scaling;
    const auto p = static_cast<std::size_t>(cols);
    scaling.cols_ = cols;
    scaling.centre_.assign(p, 0.0);
    scaling.scale_.assign(p, 1.0);
    // A size mismatch keeps centre 0 and scale 1 on every column, which is the identity map.
    if (rows < 1 || X.size() != static_cast<std::size_t>(rows) * p) return scaling;

    // Row-major passes: the intercept and the sums, then the spreads.
    std::vector<char> ones(p, 1);
    std::vector<double> centres(p, 0.0);
    for (std::size_t i = 0; i < X.size(); i += p)
        for (std::size_t j = 0; j < p; ++j) {
            // A column keeps its flag only while every entry so far equals exactly 1.0.
            ones[j] = static_cast<char>(ones[j] && X[i + j] == 1.0);
            centres[j] += X[i + j];
        }
    // Only the first all-ones column becomes the intercept. Any other all-ones column has spread 0
    // about its mean of 1, so the checks below leave it as it is.
    const auto first = std::find(ones.begin(), ones.end(), 1);
    if (first != ones.end()) scaling.intercept_ = first - ones.begin();
    // Without an intercept every centre is 0, so columns are only divided by their root mean
    // square about zero. Centring them would change what a model without a constant can fit.
    for (double& c : centres) c = scaling.intercept_ >= 0 ? c / static_cast<double>(rows) : 0.0;
    // The intercept stays uncentred. Its centre of 0 also makes the intercept sums in toScaled and
    // toOriginal add nothing for its own column.
    if (scaling.intercept_ >= 0) centres[static_cast<std::size_t>(scaling.intercept_)] = 0;
    const std::vector<double> s = spreads(X, rows, cols, centres);
    for (std::size_t j = 0; j < p; ++j) {
        if (static_cast<std::int64_t>(j) == scaling.intercept_) continue;
        // !(s[j] > 0) also rejects a NaN spread; a rejected column keeps centre 0 and scale 1.
        if (!std::isfinite(centres[j]) || !std::isfinite(s[j]) || !(s[j] > 0)) continue;
        scaling.centre_[j] = centres[j];
        scaling.scale_[j] = s[j];
    }
    return scaling;
}

// Takes X by value and returns it rewritten, so a caller that moves its design in avoids a copy.
std::vector<double> DesignScaling::apply(std::vector<double> X) const {
    const auto p = static_cast<std::size_t>(cols_);
    if (p == 0) return X;
    for (std::size_t i = 0; i < X.size(); i += p)
        for (std::size_t j = 0; j < p; ++j) X[i + j] = (X[i + j] - centre_[j]) / scale_[j];
    return X;
}

std::vector<double> DesignScaling::product(std::span<const double> X, std::span<const double> gamma) const {
    const auto p = static_cast<std::size_t>(cols_);
    std::vector<double> g(p);
    // 1 / scale_ is folded into gamma once, so each row costs p multiply-adds: Z gamma = sum_j
    // (x_j - centre_j) gamma_j / scale_j.
    for (std::size_t j = 0; j < p; ++j) g[j] = gamma[j] / scale_[j];
    // The row count comes from X.size() / cols_.
    std::vector<double> out(p == 0 ? 0 : X.size() / p);
    for (std::size_t r = 0; r < out.size(); ++r) {
        const double* row = X.data() + r * p;
        double sum = 0;
        for (std::size_t j = 0; j < p; ++j) sum += (row[j] - centre_[j]) * g[j];
        out[r] = sum;
    }
    return out;
}

std::vector<double> DesignScaling::transposedProduct(std::span<const double> X, std::span<const double> v) const {
    const auto p = static_cast<std::size_t>(cols_);
    std::vector<double> out(p, 0.0);
    // The row count comes from v.size(). The division by scale_ is applied once to each column's
    // sum rather than to every term.
    for (std::size_t r = 0; r < v.size(); ++r) {
        const double* row = X.data() + r * p;
        for (std::size_t j = 0; j < p; ++j) out[j] += (row[j] - centre_[j]) * v[r];
    }
    for (std::size_t j = 0; j < p; ++j) out[j] /= scale_[j];
    return out;
}

void DesignScaling::scaledRows(std::span<const double> X, std::span<const double> factors,
                               std::vector<double>& out) const {
    const auto p = static_cast<std::size_t>(cols_);
    std::vector<double> inverse(p);
    for (std::size_t j = 0; j < p; ++j) inverse[j] = 1 / scale_[j];
    out.resize(X.size());
    // Row r of out is row r of Z times factors[r]. The loop runs over factors.size() rows, and out
    // is resized to X.size().
    for (std::size_t r = 0; r < factors.size(); ++r) {
        const double* row = X.data() + r * p;
        double* to = out.data() + r * p;
        for (std::size_t j = 0; j < p; ++j) to[j] = (row[j] - centre_[j]) * (factors[r] * inverse[j]);
    }
}

std::vector<double> DesignScaling::toScaled(std::span<const double> beta) const {
    std::vector<double> gamma(beta.size());
    // gamma_j = beta_j scale_j, and gamma_0 = beta_0 + sum_j centre_j beta_j. The sum includes the
    // intercept too, but its centre is 0.
    for (std::size_t j = 0; j < gamma.size(); ++j) gamma[j] = beta[j] * scale_[j];
    if (intercept_ >= 0) {
        double& constant = gamma[static_cast<std::size_t>(intercept_)];
        for (std::size_t j = 0; j < gamma.size(); ++j) constant += centre_[j] * beta[j];
    }
    return gamma;
}

std::vector<double> DesignScaling::toOriginal(std::span<const double> gamma) const {
    std::vector<double> beta(gamma.size());
    // Slopes are divided first, and the intercept correction uses the divided slopes. Example:
    // centre 100, scale 10 and gamma (5, 2) give a slope of 0.2 and an intercept of 5 - 100 x 0.2
    // = -15. toScaled maps (-15, 0.2) back to (5, 2).
    for (std::size_t j = 0; j < beta.size(); ++j) beta[j] = gamma[j] / scale_[j];
    if (intercept_ >= 0) {
        double& constant = beta[static_cast<std::size_t>(intercept_)];
        for (std::size_t j = 0; j < beta.size(); ++j) constant -= centre_[j] * beta[j];
    }
    return beta;
}

OutcomeScaling DesignScaling::outcomeScaling(std::span<const double> y) const {
    OutcomeScaling outcome;
    // An empty y gives centre 0 and exponent 0, the identity.
    if (y.empty()) return outcome;
    if (intercept_ >= 0) {
        double sum = 0;
        for (const double v : y) sum += v;
        const double centre = sum / static_cast<double>(y.size());
        const bool finite = std::isfinite(centre) &&
                            std::all_of(y.begin(), y.end(), [&](double v) { return std::isfinite(v - centre); });
        if (finite) outcome.centre = centre;
    }
    double largest = 0;
    for (const double v : y) largest = std::max(largest, std::abs(v - outcome.centre));
    // frexp writes e such that largest = m 2^e with m in [0.5, 1). For example, largest 6 = 0.75 x
    // 2^3 gives exponent 3, so the scaled outcome lies within 0.75. A zero or non-finite largest
    // keeps exponent 0.
    if (std::isfinite(largest) && largest > 0) std::frexp(largest, &outcome.exponent);
    return outcome;
}

std::vector<double> OutcomeScaling::apply(std::span<const double> y) const {
    std::vector<double> scaled(y.size());
    // ldexp multiplies by 2^-exponent, which changes only the binary exponent of a normal number.
    // The scaling therefore adds no rounding beyond the subtraction.
    for (std::size_t i = 0; i < y.size(); ++i) scaled[i] = std::ldexp(y[i] - centre, -exponent);
    return scaled;
}

double OutcomeScaling::toOriginal(double scaled) const { return std::ldexp(scaled, exponent); }

std::vector<double> DesignScaling::toOriginal(std::span<const double> gamma, const OutcomeScaling& outcome) const {
    std::vector<double> beta = toOriginal(gamma);
    // Every coefficient is multiplied by 2^exponent. The outcome's centre then goes to the
    // intercept alone, and the centre is 0 when there is no intercept.
    for (double& b : beta) b = outcome.toOriginal(b);
    if (intercept_ >= 0) beta[static_cast<std::size_t>(intercept_)] += outcome.centre;
    return beta;
}

std::vector<double> DesignScaling::covarianceToOriginal(std::span<const double> covariance) const {
    const auto p = static_cast<std::size_t>(cols_);
    // T: beta = T gamma, row-major.
    std::vector<double> T(p * p, 0.0);
    // T has 1 / scale_j on its diagonal and, in the intercept's row, -centre_j / scale_j, matching
    // toOriginal. Example with centre 100 and scale 10: the intercept row is (1, -10) and the
    // slope row is (0, 0.1).
    for (std::size_t j = 0; j < p; ++j) T[j * p + j] = 1 / scale_[j];
    if (intercept_ >= 0) {
        const auto i = static_cast<std::size_t>(intercept_);
        for (std::size_t j = 0; j < p; ++j)
            if (j != i) T[i * p + j] = -centre_[j] / scale_[j];
    }
    std::vector<double> TC(p * p, 0.0);
    for (std::size_t r = 0; r < p; ++r)
        for (std::size_t m = 0; m < p; ++m)
            if (T[r * p + m] != 0)
                for (std::size_t c = 0; c < p; ++c) TC[r * p + c] += T[r * p + m] * covariance[m * p + c];
    std::vector<double> result(p * p, 0.0);
    for (std::size_t r = 0; r < p; ++r)
        for (std::size_t c = 0; c < p; ++c) {
            double sum = 0;
            // T[c * p + m] reads T transposed, so result = (T C) T'.
            for (std::size_t m = 0; m < p; ++m) sum += TC[r * p + m] * T[c * p + m];
            result[r * p + c] = sum;
        }
    return result;
}

} // namespace vantrel
