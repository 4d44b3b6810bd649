#pragma once

// Quasi-Newton minimization with a numerical gradient: BFGS updates of the
// inverse Hessian, a backtracking (Armijo) line search, central differences.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vantrel::BFGSMinimizer {

struct Result {
    std::vector<double> estimates; // where the minimization stopped
    std::int64_t iterations = 0;   // iterations begun
    bool converged = false;
    double objectiveValue = 0;     // objective at estimates
};

using Objective = std::function<double(std::span<const double>)>;

// Minimizes `objective` from `start`. Converged when the gradient norm falls
// below gradientTolerance; a step that no longer moves, or a line search that
// finds no decrease, ends the run with a looser verdict (50 and 100 times the
// tolerance). An empty start returns at once, converged.
Result minimize(std::span<const double> start, const Objective& objective, std::int64_t maxIterations,
                double gradientTolerance);

// Central-difference gradient, step max(|x_i| * 1e-6, 1e-6) per coordinate.
std::vector<double> numericalGradient(const Objective& objective, std::span<const double> x);

} // namespace vantrel::BFGSMinimizer
