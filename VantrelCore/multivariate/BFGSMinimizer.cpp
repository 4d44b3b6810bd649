/*
 * Minimizes a function of a vector by BFGS: each iteration steps along -H g, where H estimates the
 * inverse Hessian, backtracks until the Armijo condition holds, then updates H from the step and
 * the change in gradient. Gradients come from central differences, costing two objective calls per
 * coordinate. The run ends on a small gradient, a tiny step, a failed line search or the iteration
 * limit.
 */
#include "VantrelCore/multivariate/BFGSMinimizer.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::BFGSMinimizer {
namespace {

// A trial point must lower f by at least 1e-4 of the decrease the slope predicts.
constexpr double kArmijo = 1e-4;
// Sixty halvings leave a smallest step of 2^-59, about 1.7e-18 of the full one.
constexpr int kLineSearchTrials = 60;
// Updates with s'y at or below this are skipped, keeping H positive definite.
constexpr double kCurvatureFloor = 1e-12;
constexpr double kStepFloor = 1e-10;

double dot(std::span<const double> a, std::span<const double> b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

double norm(std::span<const double> a) { return std::sqrt(dot(a, a)); }

std::vector<double> identity(std::size_t n) {
    std::vector<double> h(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) h[i * n + i] = 1;
    return h;
}

// d = -H g.
void descentDirection(const std::vector<double>& h, const std::vector<double>& g, std::vector<double>& d) {
    const std::size_t n = g.size();
    for (std::size_t i = 0; i < n; ++i) d[i] = -dot(std::span(h).subspan(i * n, n), g);
}

// H <- H + ((sy + y'Hy) / sy^2) s s' - (Hy s' + s y'H) / sy, H symmetric.
void updateInverseHessian(std::vector<double>& h, const std::vector<double>& s, const std::vector<double>& y,
                          double sy) {
    const std::size_t n = s.size();
    std::vector<double> hy(n);
    for (std::size_t i = 0; i < n; ++i) hy[i] = dot(std::span(h).subspan(i * n, n), y);
    const double scale = (sy + dot(y, hy)) / (sy * sy);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) h[i * n + j] += scale * s[i] * s[j] - (hy[i] * s[j] + s[i] * hy[j]) / sy;
}

} // namespace

std::vector<double> numericalGradient(const Objective& objective, std::span<const double> x) {
    std::vector<double> point(x.begin(), x.end());
    std::vector<double> g(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // At x = 5 the step is 5e-6; at x = 0 the floor gives 1e-6 rather than zero.
        const double h = std::max(std::abs(x[i]) * 1e-6, 1e-6);
        point[i] = x[i] + h;
        const double up = objective(point);
        point[i] = x[i] - h;
        const double down = objective(point);
        point[i] = x[i];
        g[i] = (up - down) / (2 * h);
    }
    return g;
}

Result minimize(std::span<const double> start, const Objective& objective, std::int64_t maxIterations,
                double gradientTolerance) {
    std::vector<double> x(start.begin(), start.end());
    // Nothing to minimize: converged after zero iterations.
    if (x.empty()) return {x, 0, true, objective(x)};
    const std::size_t n = x.size();
    double f = objective(x);
    std::vector<double> g = numericalGradient(objective, x);
    std::vector<double> h = identity(n);
    if (maxIterations < 1) return {x, 0, false, f};

    std::vector<double> d(n), trial(n), s(n), y(n);
    for (std::int64_t k = 1;; ++k) {
        descentDirection(h, g, d);
        double slope = dot(g, d);
        // -Hg is not downhill, so H restarts as the identity and steepest descent, with slope
        // -|g|², is used.
        if (slope >= 0) {
            h = identity(n);
            for (std::size_t i = 0; i < n; ++i) d[i] = -g[i];
            slope = dot(g, d);
        }

        double t = 1;
        double trialValue = 0;
        bool accepted = false;
        for (int attempt = 0; attempt < kLineSearchTrials; ++attempt) {
            for (std::size_t i = 0; i < n; ++i) trial[i] = x[i] + t * d[i];
            trialValue = objective(trial);
            if (trialValue <= f + kArmijo * t * slope) {
                accepted = true;
                break;
            }
            t /= 2;
        }
        // No decrease found: x is kept, and the run counts as converged only with the gradient
        // within 100 times the tolerance.
        if (!accepted) return {x, k, norm(g) < 100 * gradientTolerance, f};

        std::vector<double> trialGradient = numericalGradient(objective, trial);
        for (std::size_t i = 0; i < n; ++i) {
            s[i] = trial[i] - x[i];
            y[i] = trialGradient[i] - g[i];
        }
        const double sy = dot(s, y);
        if (sy > kCurvatureFloor) updateInverseHessian(h, s, y, sy);

        const double gradientNorm = norm(trialGradient);
        if (gradientNorm < gradientTolerance) return {trial, k, true, trialValue};
        // A step under 1e-10 in norm makes no further progress; the looser 50-times test decides
        // convergence.
        if (norm(s) < kStepFloor) return {trial, k, gradientNorm < 50 * gradientTolerance, trialValue};
        x = trial;
        f = trialValue;
        g = std::move(trialGradient);
        // Tested after the step is accepted, so at most maxIterations steps are taken.
        if (k == maxIterations) return {x, k, false, f};
    }
}

} // namespace vantrel::BFGSMinimizer
