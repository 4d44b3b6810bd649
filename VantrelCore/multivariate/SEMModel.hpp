#pragma once

// A structural equation model as estimation sees it: the observed and latent
// variables and the parameter table of a reticular-action model, the
// parameters the model text wrote first, then the defaults (indicator,
// outcome, latent and predictor variances, covariances among observed
// predictors and among exogenous latent variables).

#include "VantrelCore/multivariate/SEMModelSyntax.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class SEMParameterKind {
    loading,
    regression,
    latentVariance,
    latentCovariance,
    residualVariance,
    residualCovariance,
    structuralResidualVariance,
};

template <> struct EnumTable<SEMParameterKind> {
    static constexpr EnumCase<SEMParameterKind> cases[] = {
        {SEMParameterKind::loading, "loading"},
        {SEMParameterKind::regression, "regression"},
        {SEMParameterKind::latentVariance, "latentVariance"},
        {SEMParameterKind::latentCovariance, "latentCovariance"},
        {SEMParameterKind::residualVariance, "residualVariance"},
        {SEMParameterKind::residualCovariance, "residualCovariance"},
        {SEMParameterKind::structuralResidualVariance, "structuralResidualVariance"},
    };
};

bool isVarianceKind(SEMParameterKind kind);
bool isCovarianceKind(SEMParameterKind kind);

struct SEMParameterSlot {
    SEMParameterKind kind = SEMParameterKind::loading;
    std::string lhs; // the latent variable of a loading, the outcome of a regression
    std::string op;  // "=~", "~" or "~~"
    std::string rhs; // the same name as lhs for a variance
    bool isFree = false;
    double fixedValue = 0;        // 0 for a free parameter
    std::int64_t freeIndex = -1;  // position in theta; -1 for a fixed parameter

    // The slot's value at the free-parameter vector theta.
    double value(std::span<const double> theta) const {
        return isFree ? theta[static_cast<std::size_t>(freeIndex)] : fixedValue;
    }

    bool operator==(const SEMParameterSlot&) const = default;
};

struct SEMModel {
    std::vector<std::string> observed; // first appearance in the model text
    std::vector<std::string> latent;   // the parse's latentVariables
    std::vector<SEMParameterSlot> parameters;
    std::int64_t freeCount = 0;
    SEMParsedSpec parsed;

    // Size limits of a model the engine builds: the parameter table grows with
    // the square of the variables, the minimizer and the information matrix
    // with the square of the free parameters.
    static constexpr std::size_t maximumVariables = 200;
    static constexpr std::int64_t maximumFreeParameters = 1000;

    // The model of a parsed text over a dataset's column names (compared under
    // canonical equivalence). A name that is neither latent nor a column, a
    // term that addresses the same parameter as an earlier one with another
    // kind or value, and a model beyond the size limits throw SEMSyntaxError;
    // a term repeated identically is one parameter.
    static SEMModel build(const SEMParsedSpec& parsed, std::span<const std::string> datasetVariables);

    // A name's index in the common numbering: observed variables 0 ... p - 1,
    // then latent ones; observed names are looked up first.
    std::optional<std::size_t> variableIndex(std::string_view name) const;

    bool operator==(const SEMModel&) const = default;
};

} // namespace vantrel
