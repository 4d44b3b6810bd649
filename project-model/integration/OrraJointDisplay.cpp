#include "project-model/integration/OrraJointDisplay.hpp"

#include "project-model/integration/OrraIntegrationStepRecords.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "project-model/integration/OrraIntegrationJSON.hpp"

namespace orra {
namespace {

using integration_json::readList;
using integration_json::readUUIDs;
using integration_json::sameText;

std::map<vantrel::UUID, std::int64_t> readThemeCounts(const vantrel::json::Value& array) {
    array.requireArray();
    const std::size_t size = array.size();
    if (size % 2 != 0) array.fail("must alternate theme ids and counts");
    std::map<vantrel::UUID, std::int64_t> counts;
    for (std::size_t i = 0; i < size; i += 2) {
        const vantrel::UUID id = array.element(i).asUUID();
        counts[id] = array.element(i + 1).asInt(); // a repeated id keeps the later count
    }
    return counts;
}

nlohmann::json themeCountsJSON(const std::map<vantrel::UUID, std::int64_t>& counts) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [id, count] : counts) {
        array.push_back(id.text());
        array.push_back(count);
    }
    return array;
}

} // namespace

std::string_view detail(OrraConvergenceType type) {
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
    value.requireObject();
    OrraJointDisplayRow row;
    row.id = value.requireUUID("id");
    row.groupLabel = value.requireString("groupLabel");
    row.quantMean = value.optionalNumber("quantMean");
    row.quantSD = value.optionalNumber("quantSD");
    row.quantN = value.requireInt("quantN");
    row.themeCounts = readThemeCounts(value.require("themeCounts"));
    row.narrative = value.requireString("narrative");
    return row;
}

bool operator==(const OrraJointDisplayRow& a, const OrraJointDisplayRow& b) {
    return a.id == b.id && sameText(a.groupLabel, b.groupLabel) && a.quantMean == b.quantMean &&
           a.quantSD == b.quantSD && a.quantN == b.quantN && a.themeCounts == b.themeCounts &&
           sameText(a.narrative, b.narrative);
}

nlohmann::json toJSON(const OrraJointDisplayRow& r) {
    nlohmann::json object{{"id", r.id.text()},
                          {"groupLabel", r.groupLabel},
                          {"quantN", r.quantN},
                          {"themeCounts", themeCountsJSON(r.themeCounts)},
                          {"narrative", r.narrative}};
    vantrel::json::putOptionalNumber(object, "quantMean", r.quantMean);
    vantrel::json::putOptionalNumber(object, "quantSD", r.quantSD);
    return object;
}

// ---- joint displays

OrraJointDisplay OrraJointDisplay::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraJointDisplay display;
    display.id = value.requireUUID("id");
    display.title = value.requireString("title");
    display.groupVariableName = value.requireString("groupVariableName");
    display.outcomeVariableName = value.requireString("outcomeVariableName");
    display.qualThemeIDs = readUUIDs(value.require("qualThemeIDs"));
    display.rows = readList<OrraJointDisplayRow>(value.require("rows"));
    display.summaryNarrative = value.requireString("summaryNarrative");
    display.updatedAt = value.requireDate("updatedAt");
    return display;
}

bool operator==(const OrraJointDisplay& a, const OrraJointDisplay& b) {
    return a.id == b.id && sameText(a.title, b.title) && sameText(a.groupVariableName, b.groupVariableName) &&
           sameText(a.outcomeVariableName, b.outcomeVariableName) && a.qualThemeIDs == b.qualThemeIDs &&
           a.rows == b.rows && sameText(a.summaryNarrative, b.summaryNarrative) && a.updatedAt == b.updatedAt;
}

nlohmann::json toJSON(const OrraJointDisplay& r) {
    return {{"id", r.id.text()},
            {"title", r.title},
            {"groupVariableName", r.groupVariableName},
            {"outcomeVariableName", r.outcomeVariableName},
            {"qualThemeIDs", integration_json::uuids(r.qualThemeIDs)},
            {"rows", integration_json::listJSON(r.rows)},
            {"summaryNarrative", r.summaryNarrative},
            {"updatedAt", vantrel::ISODate::text(r.updatedAt)}};
}

// ---- convergence notes

OrraConvergenceNote OrraConvergenceNote::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraConvergenceNote note;
    note.id = value.requireUUID("id");
    note.title = value.requireString("title");
    note.themeID = value.optionalUUID("themeID");
    note.codeIDs = readUUIDs(value.require("codeIDs"));
    note.convergenceType = value.requireEnum<OrraConvergenceType>("convergenceType");
    note.quantEvidence = value.requireString("quantEvidence");
    note.qualEvidence = value.requireString("qualEvidence");
    note.metaInference = value.requireString("metaInference");
    note.createdAt = value.requireDate("createdAt");
    return note;
}

bool operator==(const OrraConvergenceNote& a, const OrraConvergenceNote& b) {
    return a.id == b.id && sameText(a.title, b.title) && a.themeID == b.themeID && a.codeIDs == b.codeIDs &&
           a.convergenceType == b.convergenceType && sameText(a.quantEvidence, b.quantEvidence) &&
           sameText(a.qualEvidence, b.qualEvidence) && sameText(a.metaInference, b.metaInference) &&
           a.createdAt == b.createdAt;
}

nlohmann::json toJSON(const OrraConvergenceNote& r) {
    nlohmann::json object{{"id", r.id.text()},
                          {"title", r.title},
                          {"codeIDs", integration_json::uuids(r.codeIDs)},
                          {"convergenceType", rawValue(r.convergenceType)},
                          {"quantEvidence", r.quantEvidence},
                          {"qualEvidence", r.qualEvidence},
                          {"metaInference", r.metaInference},
                          {"createdAt", vantrel::ISODate::text(r.createdAt)}};
    integration_json::putOptionalUUID(object, "themeID", r.themeID);
    return object;
}

// ---- rigor checklist

OrraRigorChecklistItem OrraRigorChecklistItem::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraRigorChecklistItem item;
    item.id = value.requireString("id");
    item.label = value.requireString("label");
    item.isComplete = value.requireBool("isComplete");
    item.notes = value.requireString("notes");
    return item;
}

bool operator==(const OrraRigorChecklistItem& a, const OrraRigorChecklistItem& b) {
    return sameText(a.id, b.id) && sameText(a.label, b.label) && a.isComplete == b.isComplete &&
           sameText(a.notes, b.notes);
}

nlohmann::json toJSON(const OrraRigorChecklistItem& r) {
    return {{"id", r.id}, {"label", r.label}, {"isComplete", r.isComplete}, {"notes", r.notes}};
}

} // namespace orra
