/*
 * Implements reading, writing and comparison of the joint display records, the alternating-array
 * coding of theme counts, and the guidance line for each convergence type. Each record's fromJSON
 * and toJSON go through the jsonFields table declared with its type, so key names and required or
 * optional status live in one place. The equality operators compare text fields with sameText and
 * every other field with its own ==.
 */
#include "project-model/integration/OrraJointDisplay.hpp"

#include "project-model/integration/OrraIntegrationStepRecords.hpp"

#include "VantrelCore/support/RecordDOM.hpp"
#include "project-model/integration/OrraIntegrationJSON.hpp"

namespace orra {

using integration_json::sameText;

std::map<vantrel::UUID, std::int64_t> OrraThemeCountsJSON::read(const vantrel::json::Value& array) {
    array.requireArray();
    // Elements are read in pairs, id then count: ["A",3,"B",1] gives {A:3, B:1}. An array of three
    // elements fails before any pair is read.
    const std::size_t size = array.size();
    if (size % 2 != 0) array.fail("must alternate theme ids and counts");
    std::map<vantrel::UUID, std::int64_t> counts;
    for (std::size_t i = 0; i < size; i += 2) {
        const vantrel::UUID id = array.element(i).asUUID();
        // Assignment rather than insertion is what makes ["A",3,"A",5] read as {A:5}.
        counts[id] = array.element(i + 1).asInt(); // a repeated id keeps the later count
    }
    return counts;
}

// Written in the map's UUID order, not the order read, and a repeated id comes out once, so a
// read-then-write may reorder or shorten the array.
nlohmann::json OrraThemeCountsJSON::toDOM(const std::map<vantrel::UUID, std::int64_t>& counts) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [id, count] : counts) {
        array.push_back(id.text());
        array.push_back(count);
    }
    return array;
}

std::string_view detail(OrraConvergenceType type) {
    // Each enumerator has a case; the final return gives an empty view only for a value outside
    // the enumeration.
    switch (type) {
    case OrraConvergenceType::confirmation: return "Quant and qual findings align in the same direction.";
    case OrraConvergenceType::disconfirmation: return "Strands point in different directions \u2014 document carefully.";
    case OrraConvergenceType::expansion: return "Qual adds depth or mechanism to quant patterns.";
    case OrraConvergenceType::discordance: return "Clear tension between strands; explain sampling or context.";
    case OrraConvergenceType::partial: return "Some agreement, some tension \u2014 nuance required.";
    }
    return {};
}

// ---- joint display rows

OrraJointDisplayRow OrraJointDisplayRow::fromJSON(const vantrel::json::Value& value) {
    // readRecord applies the jsonFields table, so a required key must be present while an optional
    // one may be absent.
    return vantrel::json::readRecord<OrraJointDisplayRow>(value);
}

bool operator==(const OrraJointDisplayRow& a, const OrraJointDisplayRow& b) {
    // id is compared, so two rows built from the same data are unequal, because each build draws
    // new random ids.
    return a.id == b.id && sameText(a.groupLabel, b.groupLabel) && a.quantMean == b.quantMean &&
           a.quantSD == b.quantSD && a.quantN == b.quantN &&
           a.quantInfiniteN == b.quantInfiniteN && a.quantNotNumbers == b.quantNotNumbers &&
           a.themeCounts == b.themeCounts &&
           sameText(a.narrative, b.narrative);
}

nlohmann::json toJSON(const OrraJointDisplayRow& r) { return vantrel::json::recordToDOM(r); }

vantrel::NotNumbers OrraJointDisplayRow::notNumbers() const {
    // An absent quantNotNumbers yields a default NotNumbers; otherwise only count and first are
    // restored, and the two members the row does not store are left value-initialised.
    if (!quantNotNumbers) return {};
    return vantrel::NotNumbers{quantNotNumbers->count, quantNotNumbers->first, {}, {}};
}

// ---- joint displays

OrraJointDisplay OrraJointDisplay::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraJointDisplay>(value);
}

bool operator==(const OrraJointDisplay& a, const OrraJointDisplay& b) {
    // rows are compared with the row operator above, so row ids and every theme count must match
    // as well.
    return a.id == b.id && sameText(a.title, b.title) && sameText(a.groupVariableName, b.groupVariableName) &&
           sameText(a.outcomeVariableName, b.outcomeVariableName) && a.qualThemeIDs == b.qualThemeIDs &&
           a.rows == b.rows && sameText(a.summaryNarrative, b.summaryNarrative) && a.updatedAt == b.updatedAt;
}

nlohmann::json toJSON(const OrraJointDisplay& r) { return vantrel::json::recordToDOM(r); }

// ---- convergence notes

OrraConvergenceNote OrraConvergenceNote::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraConvergenceNote>(value);
}

bool operator==(const OrraConvergenceNote& a, const OrraConvergenceNote& b) {
    // themeID compares absence as well as value, and codeIDs is order-sensitive because it is a
    // vector.
    return a.id == b.id && sameText(a.title, b.title) && a.themeID == b.themeID && a.codeIDs == b.codeIDs &&
           a.convergenceType == b.convergenceType && sameText(a.quantEvidence, b.quantEvidence) &&
           sameText(a.qualEvidence, b.qualEvidence) && sameText(a.metaInference, b.metaInference) &&
           a.createdAt == b.createdAt;
}

nlohmann::json toJSON(const OrraConvergenceNote& r) { return vantrel::json::recordToDOM(r); }

// ---- rigor checklist

OrraRigorChecklistItem OrraRigorChecklistItem::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraRigorChecklistItem>(value);
}

bool operator==(const OrraRigorChecklistItem& a, const OrraRigorChecklistItem& b) {
    // id goes through sameText here because rigor ids are text keys, unlike the UUID ids of the
    // other records.
    return sameText(a.id, b.id) && sameText(a.label, b.label) && a.isComplete == b.isComplete &&
           sameText(a.notes, b.notes);
}

nlohmann::json toJSON(const OrraRigorChecklistItem& r) { return vantrel::json::recordToDOM(r); }

} // namespace orra
