// Any bytes as a structural equation model text, through the parser and the
// table builder (with the model's own names as the dataset's columns). A
// parse result or an SEMSyntaxError is a correct answer; a crash, a sanitizer
// report, any other exception or a broken invariant is a finding.
#include "VantrelCore/multivariate/SEMModel.hpp"
#include "VantrelCore/multivariate/SEMModelSyntax.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const vantrel::SEMParsedSpec spec = vantrel::SEMModelSpecParser::parse(text);
        if (spec.terms.empty()) __builtin_trap();
        auto named = [&](const std::string& name) {
            return std::find(spec.allVariables.begin(), spec.allVariables.end(), name) != spec.allVariables.end();
        };
        for (const vantrel::SEMSyntaxTerm& term : spec.terms)
            if (term.lhs.empty() || term.rhs.empty() || !named(term.lhs) || !named(term.rhs)) __builtin_trap();
        const vantrel::SEMModel model = vantrel::SEMModel::build(spec, spec.allVariables);
        if (model.observed.size() + model.latent.size() != spec.allVariables.size()) __builtin_trap();
        std::int64_t free = 0;
        for (const vantrel::SEMParameterSlot& slot : model.parameters)
            if (slot.isFree && slot.freeIndex != free++) __builtin_trap();
        if (free != model.freeCount) __builtin_trap();
    } catch (const vantrel::SEMSyntaxError&) {
    }
    return 0;
}
