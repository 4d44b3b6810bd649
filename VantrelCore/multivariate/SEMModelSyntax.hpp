#pragma once

// The model language of structural equation models: measurement statements
// ("f =~ x1 + x2"), regressions ("y ~ f + x3") and variances and covariances
// ("x1 ~~ x2"), separated by line breaks or ";", with "#" comments, numeric
// multipliers that fix a parameter ("0.7*x2") and backtick-quoted names.
// The parser checks the text alone; names are resolved by SEMModel::build.

#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class SEMSyntaxOperator { measurement, regression, covariance };

template <> struct EnumTable<SEMSyntaxOperator> {
    static constexpr EnumCase<SEMSyntaxOperator> cases[] = {
        {SEMSyntaxOperator::measurement, "=~"},
        {SEMSyntaxOperator::regression, "~"},
        {SEMSyntaxOperator::covariance, "~~"},
    };
};

// One right-hand name of one statement.
struct SEMSyntaxTerm {
    std::string lhs; // without quoting backticks
    SEMSyntaxOperator op = SEMSyntaxOperator::measurement;
    std::string rhs;
    std::optional<double> fixedValue; // the number written before "*", if any

    bool operator==(const SEMSyntaxTerm&) const = default;
};

struct SEMParsedSpec {
    std::vector<SEMSyntaxTerm> terms;             // statement order, then right-hand order; never empty
    std::vector<std::string> latentVariables;     // distinct "=~" left-hand names, first appearance first
    std::vector<std::string> allVariables;        // every distinct name, first appearance first

    bool operator==(const SEMParsedSpec&) const = default;
};

// The one error of the model language, also thrown by the model builder.
class SEMSyntaxError : public UserFacingError {
public:
    explicit SEMSyntaxError(const std::string& message) : UserFacingError(message) {}
    std::string message() const { return what(); }
    bool operator==(const SEMSyntaxError& other) const { return message() == other.message(); }
};

namespace SEMModelSpecParser {

// The terms of a model text; throws SEMSyntaxError at the first problem.
// Characters are compared as user-perceived characters, and names under
// canonical equivalence: names are stored in their composed (NFC) form, so a
// decomposed and a composed spelling are one name. Bytes that are not UTF-8
// read as U+FFFD.
SEMParsedSpec parse(std::string_view text);

} // namespace SEMModelSpecParser

} // namespace vantrel
