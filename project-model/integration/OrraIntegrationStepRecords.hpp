#pragma once

// What the researcher writes in the pipeline steps that join the two strands:
// findings to explain, the sampling plan, strand links, measures proposed from
// themes, merge-compare rows, contextual reviews, meta-inferences and the
// evidence strength review. Plain values stored inside the integration
// workspace file; they never check their values against anything else.
//
// JSON: one object per record, keys = field names. Reading is strict: every
// key but the theme id is required and must have its field's type; the theme
// id may be missing or null (absent) and is left out when absent.
// Equality compares texts under canonical equivalence.

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orra {

struct OrraQuantResultToExplain {
    vantrel::UUID id;
    std::string title;
    std::string variableName;   // empty when no variable is linked
    std::string findingSummary;
    std::string priority;       // "high", "medium", "low" by convention
    bool selectedForFollowUp = false;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQuantResultToExplain;
        return std::tuple{required("id", &R::id), required("title", &R::title),
                          required("variableName", &R::variableName), required("findingSummary", &R::findingSummary),
                          required("priority", &R::priority), required("selectedForFollowUp", &R::selectedForFollowUp)};
    }
    static OrraQuantResultToExplain fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraQuantResultToExplain&, const OrraQuantResultToExplain&);
};

struct OrraQualSamplingPlan {
    std::string strategy = "Purposeful maximum variation";
    std::string rationale;
    std::string targetCases;
    std::vector<vantrel::UUID> linkedResultIDs; // in the order they were linked

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualSamplingPlan;
        return std::tuple{required("strategy", &R::strategy), required("rationale", &R::rationale),
                          required("targetCases", &R::targetCases), required("linkedResultIDs", &R::linkedResultIDs)};
    }
    static OrraQualSamplingPlan fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraQualSamplingPlan&, const OrraQualSamplingPlan&);
};

struct OrraStrandLink {
    vantrel::UUID id;
    std::string quantLabel;
    std::optional<vantrel::UUID> qualThemeID;
    std::string explanation;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraStrandLink;
        return std::tuple{required("id", &R::id), required("quantLabel", &R::quantLabel),
                          optional("qualThemeID", &R::qualThemeID), required("explanation", &R::explanation)};
    }
    static OrraStrandLink fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraStrandLink&, const OrraStrandLink&);
};

struct OrraThemeToMeasure {
    vantrel::UUID id;
    std::optional<vantrel::UUID> themeID;
    std::string proposedVariable;
    std::string operationalDefinition;
    std::string items; // one draft item per line, kept as one text

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraThemeToMeasure;
        return std::tuple{required("id", &R::id), optional("themeID", &R::themeID),
                          required("proposedVariable", &R::proposedVariable),
                          required("operationalDefinition", &R::operationalDefinition), required("items", &R::items)};
    }
    static OrraThemeToMeasure fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraThemeToMeasure&, const OrraThemeToMeasure&);
};

struct OrraMergeCompareRow {
    vantrel::UUID id;
    std::optional<vantrel::UUID> themeID;
    std::string quantSummary;
    std::string qualSummary;
    std::string comparison; // "align", "partial", "tension" by convention

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraMergeCompareRow;
        return std::tuple{required("id", &R::id), optional("themeID", &R::themeID),
                          required("quantSummary", &R::quantSummary), required("qualSummary", &R::qualSummary),
                          required("comparison", &R::comparison)};
    }
    static OrraMergeCompareRow fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraMergeCompareRow&, const OrraMergeCompareRow&);
};

struct OrraContextualLensReview {
    vantrel::UUID id;
    std::optional<vantrel::UUID> themeID;
    std::string context;
    std::string voice;
    std::string consequences;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraContextualLensReview;
        return std::tuple{required("id", &R::id), optional("themeID", &R::themeID), required("context", &R::context),
                          required("voice", &R::voice), required("consequences", &R::consequences)};
    }
    static OrraContextualLensReview fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraContextualLensReview&, const OrraContextualLensReview&);
};

struct OrraMetaInference {
    vantrel::UUID id;
    std::string title;
    std::string inference;
    std::string supportingEvidence;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraMetaInference;
        return std::tuple{required("id", &R::id), required("title", &R::title), required("inference", &R::inference),
                          required("supportingEvidence", &R::supportingEvidence)};
    }
    static OrraMetaInference fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraMetaInference&, const OrraMetaInference&);
};

struct OrraEvidenceStrengthReview {
    std::int64_t overallRating = 3; // 1 to 5 by convention; neither clamped nor checked
    std::string quantStrength;
    std::string qualStrength;
    std::string integrationStrength;
    std::string limitations;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraEvidenceStrengthReview;
        return std::tuple{required("overallRating", &R::overallRating), required("quantStrength", &R::quantStrength),
                          required("qualStrength", &R::qualStrength),
                          required("integrationStrength", &R::integrationStrength),
                          required("limitations", &R::limitations)};
    }
    static OrraEvidenceStrengthReview fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraEvidenceStrengthReview&, const OrraEvidenceStrengthReview&);
};

nlohmann::json toJSON(const OrraQuantResultToExplain& record);
nlohmann::json toJSON(const OrraQualSamplingPlan& record);
nlohmann::json toJSON(const OrraStrandLink& record);
nlohmann::json toJSON(const OrraThemeToMeasure& record);
nlohmann::json toJSON(const OrraMergeCompareRow& record);
nlohmann::json toJSON(const OrraContextualLensReview& record);
nlohmann::json toJSON(const OrraMetaInference& record);
nlohmann::json toJSON(const OrraEvidenceStrengthReview& record);

} // namespace orra
