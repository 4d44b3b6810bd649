/*
 * Turns a parsed model specification and the dataset's column names into a SEMModel: the observed
 * variables in first-mention order, and a table of parameter slots. SEMModel::build checks each
 * non-latent name against the composed column names. TableBuilder then appends slots in a fixed
 * sequence: the written loadings, regressions and covariances, followed by default variances and
 * default covariances. Each free slot takes the next freeIndex, so the free-parameter vector
 * follows table order. Unknown variables, conflicting duplicates and exceeded size limits are
 * reported by throwing SEMSyntaxError.
 */
#include "VantrelCore/multivariate/SEMModel.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vantrel {
namespace {

using NameSet = std::unordered_set<std::string>;

// Column names compare under canonical equivalence (model names are already composed).
std::string canonical(std::string_view name) {
    // A name longer than the int32 maximum skips normalization and is compared byte for byte as
    // given.
    if (name.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::string(name);
    return text::nfc(name);
}

// The key of an unordered pair of names: both in ascending order, joined by U+0001.
std::string canonicalPair(const std::string& a, const std::string& b) {
    // Ordering the two names makes x ~~ y and y ~~ x one key: ("y", "x") and ("x", "y") both give
    // x, U+0001, y.
    return a < b ? a + '\x01' + b : b + '\x01' + a;
}

std::string missingVariableMessage(std::string_view name) {
    return "Variable \"" + std::string(name) + "\" is referenced in the model but is not in the dataset.";
}

// Lays out the table: written terms first, then the default parameters.
class TableBuilder {
public:
    explicit TableBuilder(SEMModel& model) : model_(model) {
        // The numbering matches SEMModel::variableIndex: observed variables 0 to p - 1, then the
        // latent ones p, p + 1 and so on.
        for (std::size_t i = 0; i < model.observed.size(); ++i) index_.emplace(model.observed[i], i);
        for (std::size_t i = 0; i < model.latent.size(); ++i)
            index_.emplace(model.latent[i], model.observed.size() + i); // an observed name keeps its index
        latent_.insert(model.latent.begin(), model.latent.end());
        // The role sets are gathered from all terms before any slot is laid out, so each default
        // decision sees every written term, wherever it stands in the text.
        for (const SEMSyntaxTerm& term : model.parsed.terms) {
            switch (term.op) {
            case SEMSyntaxOperator::measurement: indicators_.insert(term.rhs); break;
            case SEMSyntaxOperator::regression:
                outcomes_.insert(term.lhs);
                predictors_.insert(term.rhs);
                break;
            case SEMSyntaxOperator::covariance: explicitPairs_.insert(canonicalPair(term.lhs, term.rhs)); break;
            }
        }
    }

    // The call order fixes the slot order, and with it each free parameter's index; later calls
    // rely on the role sets, not on the slots already appended.
    void build() {
        writtenLoadings();
        writtenTerms(SEMSyntaxOperator::regression);
        writtenTerms(SEMSyntaxOperator::covariance);
        defaultVariances();
        defaultCovariances(observedPredictors(), SEMParameterKind::residualCovariance);
        defaultCovariances(exogenousLatents(), SEMParameterKind::latentCovariance);
    }

private:
    // The first "=~" term of each latent variable is its marker, fixed at 1
    // unless the text gives it a value.
    void writtenLoadings() {
        NameSet marked;
        for (const SEMSyntaxTerm& term : model_.parsed.terms) {
            if (term.op != SEMSyntaxOperator::measurement) continue;
            // The insert succeeds only the first time a latent variable appears on the left, so
            // only its first loading is the marker. A marker with a written value keeps that
            // value, and later loadings stay free unless fixed.
            const bool marker = marked.insert(term.lhs).second;
            std::optional<double> fixed = term.fixedValue;
            if (marker && !fixed) fixed = 1.0;
            written(term, SEMParameterKind::loading, fixed);
        }
    }

    void writtenTerms(SEMSyntaxOperator op) {
        for (const SEMSyntaxTerm& term : model_.parsed.terms) {
            if (term.op != op) continue;
            written(term, op == SEMSyntaxOperator::regression ? SEMParameterKind::regression : covarianceKind(term),
                    term.fixedValue);
        }
    }

    SEMParameterKind covarianceKind(const SEMSyntaxTerm& term) const {
        const bool lhsLatent = latent_.contains(term.lhs);
        if (term.lhs == term.rhs) {
            if (!lhsLatent) return SEMParameterKind::residualVariance;
            return latentVarianceKind(term.lhs);
        }
        return lhsLatent && latent_.contains(term.rhs) ? SEMParameterKind::latentCovariance
                                                       : SEMParameterKind::residualCovariance;
    }

    // A written term takes the cell of its parameter (a directed path, or an
    // unordered pair of the symmetric matrix). The same term written again is
    // the same parameter; another kind or value on an occupied cell would make
    // one of them silently ineffective, so it is refused.
    void written(const SEMSyntaxTerm& term, SEMParameterKind kind, std::optional<double> slotValue) {
        const std::size_t lhs = indexOf(term.lhs);
        const std::size_t rhs = indexOf(term.rhs);
        // Because m exceeds every variable index, row * m + col identifies one directed path, and
        // covariance cells, offset by m * m, lie above every directed cell. With three variables m
        // is 4: y(0) ~ x(1) is cell 1, and x ~~ y and y ~~ x are both cell 17.
        const std::size_t m = index_.size() + 1;
        std::uint64_t cell = 0;
        switch (term.op) {
        // The terms f =~ x and x ~ f land on the same cell (row x, column f), so writing both is
        // refused because they have different kinds.
        case SEMSyntaxOperator::measurement: cell = rhs * m + lhs; break;
        case SEMSyntaxOperator::regression: cell = lhs * m + rhs; break;
        case SEMSyntaxOperator::covariance: cell = m * m + std::min(lhs, rhs) * m + std::max(lhs, rhs); break;
        }
        // Only written terms are recorded here; default terms are kept off written pairs by name,
        // through explicitPairs_.
        const auto [entry, isNew] = cells_.try_emplace(cell, WrittenCell{kind, term.fixedValue});
        if (!isNew) {
            // A repeat is compared by its written value, before the marker's default of 1 applies.
            // A marker loading written twice without a value is therefore accepted and appends no
            // second slot.
            if (entry->second.kind == kind && entry->second.writtenValue == term.fixedValue) return;
            throw SEMSyntaxError("Parameter \"" + term.lhs + std::string(rawValue(term.op)) + term.rhs +
                                 "\" is specified more than once with different values.");
        }
        append(kind, term.lhs, std::string(rawValue(term.op)), term.rhs, slotValue);
    }

    void defaultVariances() {
        // A variance counts as written only through a self-pair term such as x ~~ x.
        auto unwritten = [&](const std::string& name) { return !explicitPairs_.contains(canonicalPair(name, name)); };
        // Defaults are assigned by role in this order: indicators, then outcomes that are not
        // indicators, then latent variables, then observed predictors. The roles are disjoint, so
        // an observed variable gets at most one default variance, and one with none of these roles
        // gets none.
        for (const std::string& name : model_.observed)
            if (indicators_.contains(name) && unwritten(name)) appendFree(SEMParameterKind::residualVariance, name, name);
        for (const std::string& name : model_.observed)
            if (outcomes_.contains(name) && !indicators_.contains(name) && unwritten(name))
                appendFree(SEMParameterKind::residualVariance, name, name);
        // Every latent variable without a written variance gets a free one; for an endogenous
        // latent variable it is a structural residual variance.
        for (const std::string& name : model_.latent)
            if (unwritten(name)) appendFree(latentVarianceKind(name), name, name);
        for (const std::string& name : observedPredictors())
            if (unwritten(name)) appendFree(SEMParameterKind::residualVariance, name, name);
    }

    // Observed exogenous variables: predictors that are neither indicators nor outcomes.
    std::vector<std::string> observedPredictors() const {
        std::vector<std::string> names;
        for (const std::string& name : model_.observed)
            if (predictors_.contains(name) && !indicators_.contains(name) && !outcomes_.contains(name))
                names.push_back(name);
        return names;
    }

    // A latent variable is endogenous when a path points at it: as a
    // regression outcome, or as the indicator of another latent variable (a
    // first-order factor under a second-order one). Its variance is then a
    // residual variance, and it takes no default covariance.
    bool isEndogenousLatent(const std::string& name) const {
        return outcomes_.contains(name) || indicators_.contains(name);
    }

    SEMParameterKind latentVarianceKind(const std::string& name) const {
        return isEndogenousLatent(name) ? SEMParameterKind::structuralResidualVariance
                                        : SEMParameterKind::latentVariance;
    }

    std::vector<std::string> exogenousLatents() const {
        std::vector<std::string> names;
        for (const std::string& name : model_.latent)
            if (!isEndogenousLatent(name)) names.push_back(name);
        return names;
    }

    // Every pair, first index ascending, then second, unless the text wrote it.
    void defaultCovariances(const std::vector<std::string>& names, SEMParameterKind kind) {
        // For the names a, b, c this appends (a, b), (a, c) and (b, c), each as a free covariance.
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = i + 1; j < names.size(); ++j)
                if (!explicitPairs_.contains(canonicalPair(names[i], names[j]))) appendFree(kind, names[i], names[j]);
    }

    void appendFree(SEMParameterKind kind, const std::string& lhs, const std::string& rhs) {
        append(kind, lhs, "~~", rhs, std::nullopt);
    }

    void append(SEMParameterKind kind, const std::string& lhs, std::string op, const std::string& rhs,
                std::optional<double> fixed) {
        // A fixed slot is not free and stores its value; a free slot stores 0 and takes its value
        // from theta by freeIndex.
        SEMParameterSlot slot{kind, lhs, std::move(op), rhs, !fixed, fixed.value_or(0.0), -1};
        // freeCount doubles as the counter, so free indices run 0, 1, 2 and so on in table order
        // without gaps.
        if (slot.isFree) slot.freeIndex = model_.freeCount++;
        model_.parameters.push_back(std::move(slot));
    }

    std::size_t indexOf(const std::string& name) const {
        const auto found = index_.find(name);
        if (found == index_.end()) throw SEMSyntaxError(missingVariableMessage(name));
        return found->second;
    }

    struct WrittenCell {
        SEMParameterKind kind;
        std::optional<double> writtenValue;
    };

    SEMModel& model_;
    std::unordered_map<std::string, std::size_t> index_;
    NameSet latent_, indicators_, outcomes_, predictors_, explicitPairs_;
    std::unordered_map<std::uint64_t, WrittenCell> cells_;
};

} // namespace

bool isVarianceKind(SEMParameterKind kind) {
    return kind == SEMParameterKind::latentVariance || kind == SEMParameterKind::residualVariance ||
           kind == SEMParameterKind::structuralResidualVariance;
}

bool isCovarianceKind(SEMParameterKind kind) {
    return kind == SEMParameterKind::latentCovariance || kind == SEMParameterKind::residualCovariance;
}

SEMModel SEMModel::build(const SEMParsedSpec& parsed, std::span<const std::string> datasetVariables) {
    SEMModel model;
    model.parsed = parsed;
    model.latent = parsed.latentVariables;
    const NameSet latent(model.latent.begin(), model.latent.end());
    NameSet columns;
    // Column names are composed once, so a differently composed spelling of a model name still
    // matches.
    for (const std::string& name : datasetVariables) columns.insert(canonical(name));
    NameSet observed;
    // Each name in allVariables that is not latent must be a column; the first one missing ends
    // the build.
    for (const std::string& name : parsed.allVariables) {
        if (latent.contains(name)) continue;
        if (!columns.contains(canonical(name))) throw SEMSyntaxError(missingVariableMessage(name));
        // The set drops repeats while the vector keeps first-mention order, which fixes the
        // observed numbering.
        if (observed.insert(name).second) model.observed.push_back(name);
    }
    // The variable count is checked before the table is laid out, and the free-parameter count
    // only after TableBuilder has produced it.
    if (model.observed.size() + model.latent.size() > maximumVariables)
        throw SEMSyntaxError("The model has more than " + numtext::integer(static_cast<std::int64_t>(maximumVariables)) +
                             " observed and latent variables.");
    TableBuilder(model).build();
    if (model.freeCount > maximumFreeParameters)
        throw SEMSyntaxError("The model has more than " + numtext::integer(maximumFreeParameters) +
                             " free parameters.");
    return model;
}

// Names are compared exactly, without composition, and observed variables are searched first,
// giving the same numbering TableBuilder uses.
std::optional<std::size_t> SEMModel::variableIndex(std::string_view name) const {
    for (std::size_t i = 0; i < observed.size(); ++i)
        if (observed[i] == name) return i;
    for (std::size_t i = 0; i < latent.size(); ++i)
        if (latent[i] == name) return observed.size() + i;
    return std::nullopt;
}

} // namespace vantrel
