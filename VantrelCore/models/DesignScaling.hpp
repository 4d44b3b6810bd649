#pragma once

// Centring and scaling of a design's columns. The iterative and least-squares
// fits work on columns of unit spread near zero, so a predictor's units and
// offset (a month code like 202401, Unix seconds, a measure in units of 1e-8)
// change neither their convergence nor their rounding; the coefficients and
// their covariance go back to the design's own scale through the exact
// linear map.
//
// With beta the coefficients of the design X and gamma those of the scaled
// design Z (z_j = (x_j - centre_j) / scale_j): beta_j = gamma_j / scale_j for
// every column but the intercept, and beta_0 = gamma_0 - sum_j centre_j beta_j.
//
// The outcome of a least-squares fit is centred too (at its mean, when the
// design has an intercept) and divided by a power of two, so an outcome far
// from zero (1e12 + y) keeps its digits and its spread sets the rounding
// bound of the fit; with the outcome's centre c and power 2^e,
// beta = 2^e beta~ + c e_0, beta~ the coefficients of the scaled outcome
// mapped back as above.

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

// The centring and power-of-two scaling of an outcome (see DesignScaling::
// outcomeScaling). The power of two is exact, so residuals, their sums of
// squares and standard errors go back by toOriginal alone.
struct OutcomeScaling {
    double centre = 0;
    int exponent = 0;

    // (y - centre) / 2^exponent.
    std::vector<double> apply(std::span<const double> y) const;
    // A figure in the outcome's units (a residual, a standard deviation) from its scaled value.
    double toOriginal(double scaled) const;
};

class DesignScaling {
public:
    // The scaling of the rows x cols row-major design X. A column whose
    // entries are all exactly 1 is the intercept (the first such column).
    // When there is one, every other column is centred at its mean; every
    // column of positive spread but the intercept is divided by its spread
    // (root mean square about its centre). A constant column, and a column
    // whose mean or spread is not finite, is left as it is. The identity
    // when the sizes disagree.
    static DesignScaling of(std::span<const double> X, std::int64_t rows, std::int64_t cols);

    // The spread of every column of the rows x cols design X about its
    // centre (cols entries): root mean square of the deviations; 0 for a
    // constant column, not finite when the squares overflow. One pass over
    // the rows.
    static std::vector<double> spreads(std::span<const double> X, std::int64_t rows, std::int64_t cols,
                                       std::span<const double> centres);

    // Z: the rows of X centred and scaled, in place of X (X must have the
    // sizes given to of).
    std::vector<double> apply(std::vector<double> X) const;

    // Products with Z computed from X as they go, for fits that keep no copy
    // of Z: Z gamma (rows entries), Z' v (cols entries), and the rows of Z each
    // multiplied by its factor, into `out` (rows x cols).
    std::vector<double> product(std::span<const double> X, std::span<const double> gamma) const;
    std::vector<double> transposedProduct(std::span<const double> X, std::span<const double> v) const;
    void scaledRows(std::span<const double> X, std::span<const double> factors, std::vector<double>& out) const;

    // gamma from beta, and beta from gamma (cols entries each).
    std::vector<double> toScaled(std::span<const double> beta) const;
    std::vector<double> toOriginal(std::span<const double> gamma) const;

    // The scaling of the outcome y of a fit on this design: centred at its
    // mean when the design has an intercept (and the mean and every
    // deviation are finite), then divided by the power of two that brings
    // the largest deviation to [0.5, 1).
    OutcomeScaling outcomeScaling(std::span<const double> y) const;
    // beta from the coefficients of the scaled outcome on the scaled design.
    std::vector<double> toOriginal(std::span<const double> gamma, const OutcomeScaling& outcome) const;

    // The covariance of beta from that of gamma (cols x cols): T C T' with
    // T the map of toOriginal.
    std::vector<double> covarianceToOriginal(std::span<const double> covariance) const;

private:
    std::int64_t cols_ = 0;
    std::int64_t intercept_ = -1; // -1: none
    std::vector<double> centre_;
    std::vector<double> scale_;
};

} // namespace vantrel
