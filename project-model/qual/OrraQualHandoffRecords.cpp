#include "project-model/qual/OrraQualHandoffRecords.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include <string_view>
#include <utility>

namespace orra {

namespace {

using vantrel::json::Value;
using Ordered = nlohmann::ordered_json;

// Every element of the array at `key`, read by `read`.
template <typename Read> auto readList(const Value& object, std::string_view key, Read read) {
    const Value list = object.requireArray(key);
    const std::size_t count = list.size();
    std::vector<decltype(read(list.element(0)))> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) items.push_back(read(list.element(i)));
    return items;
}

template <typename R> std::vector<R> readRecords(const Value& object, std::string_view key) {
    return readList(object, key, [](const Value& element) { return R::fromJSON(element); });
}

std::vector<vantrel::UUID> readUUIDs(const Value& object, std::string_view key) {
    return readList(object, key, [](const Value& element) { return element.asUUID(); });
}

template <typename T, typename Write> Ordered writeList(const std::vector<T>& items, Write write) {
    Ordered list = Ordered::array();
    for (const T& item : items) list.push_back(write(item));
    return list;
}

template <typename R> Ordered writeRecords(const std::vector<R>& records) {
    return writeList(records, [](const R& record) { return toJSON(record); });
}

Ordered writeUUIDs(const std::vector<vantrel::UUID>& ids) {
    return writeList(ids, [](const vantrel::UUID& id) { return id.text(); });
}

std::string dateText(std::chrono::sys_seconds time) { return vantrel::ISODate::text(time); }

} // namespace

OrraQualHandoffSourceMapping OrraQualHandoffSourceMapping::fromJSON(const Value& value) {
    OrraQualHandoffSourceMapping source;
    source.sourceId = value.requireString("sourceId");
    source.rowIndex = value.requireInt("rowIndex");
    source.label = value.requireString("label");
    source.qualVariable = value.requireString("qualVariable");
    if (const auto attributes = value.optionalObject("attributes")) {
        source.attributes.emplace();
        for (const auto& [key, member] : attributes->members()) source.attributes->emplace(key, member.asString());
    }
    return source;
}

OrraQualHandoffManifest OrraQualHandoffManifest::fromJSON(const Value& value) {
    OrraQualHandoffManifest manifest;
    manifest.handoffVersion = value.requireInt("handoffVersion");
    manifest.exportedAt = value.requireDate("exportedAt");
    manifest.narrixVersion = value.requireString("narrixVersion");
    manifest.qualProjectTitle = value.requireString("qualProjectTitle");
    manifest.sources = readRecords<OrraQualHandoffSourceMapping>(value, "sources");
    manifest.codesExported = value.requireInt("codesExported");
    manifest.themesExported = value.requireInt("themesExported");
    manifest.quotesExported = value.requireInt("quotesExported");
    return manifest;
}

NarrixHandoffCode NarrixHandoffCode::fromJSON(const Value& value) {
    NarrixHandoffCode code;
    code.id = value.requireUUID("id");
    code.name = value.requireString("name");
    code.definition = value.requireString("definition");
    code.createdAt = value.requireDate("createdAt");
    return code;
}

NarrixHandoffTheme NarrixHandoffTheme::fromJSON(const Value& value) {
    NarrixHandoffTheme theme;
    theme.id = value.requireUUID("id");
    theme.name = value.requireString("name");
    theme.memo = value.requireString("memo");
    theme.codeIDs = readUUIDs(value, "codeIDs");
    theme.createdAt = value.requireDate("createdAt");
    return theme;
}

NarrixHandoffResponseRef NarrixHandoffResponseRef::fromJSON(const Value& value) {
    NarrixHandoffResponseRef response;
    response.sourceID = value.requireUUID("sourceID");
    response.segmentID = value.requireString("segmentID");
    response.charStart = value.optionalInt("charStart");
    response.charEnd = value.optionalInt("charEnd");
    return response;
}

NarrixHandoffApplication NarrixHandoffApplication::fromJSON(const Value& value) {
    NarrixHandoffApplication application;
    application.id = value.requireUUID("id");
    application.response = NarrixHandoffResponseRef::fromJSON(value.requireObject("response"));
    application.codeID = value.requireUUID("codeID");
    application.excerpt = value.optionalString("excerpt");
    application.memo = value.requireString("memo");
    application.createdAt = value.requireDate("createdAt");
    return application;
}

NarrixHandoffQuote NarrixHandoffQuote::fromJSON(const Value& value) {
    NarrixHandoffQuote quote;
    quote.id = value.requireUUID("id");
    quote.response = NarrixHandoffResponseRef::fromJSON(value.requireObject("response"));
    quote.text = value.requireString("text");
    quote.codeIDs = readUUIDs(value, "codeIDs");
    quote.themeIDs = readUUIDs(value, "themeIDs");
    quote.memo = value.requireString("memo");
    quote.createdAt = value.requireDate("createdAt");
    return quote;
}

NarrixHandoffMemberCheck NarrixHandoffMemberCheck::fromJSON(const Value& value) {
    NarrixHandoffMemberCheck check;
    check.id = value.requireUUID("id");
    check.date = value.requireString("date");
    check.finding = value.requireString("finding");
    check.outcome = value.requireString("outcome");
    check.feedback = value.requireString("feedback");
    return check;
}

NarrixHandoffTrustworthiness NarrixHandoffTrustworthiness::fromJSON(const Value& value) {
    NarrixHandoffTrustworthiness trustworthiness;
    trustworthiness.reflexivityNotes = value.requireString("reflexivityNotes");
    trustworthiness.limitationsNotes = value.requireString("limitationsNotes");
    trustworthiness.negativeCaseNotes = value.requireString("negativeCaseNotes");
    trustworthiness.memberChecks = readRecords<NarrixHandoffMemberCheck>(value, "memberChecks");
    return trustworthiness;
}

NarrixHandoffWorkspace NarrixHandoffWorkspace::fromJSON(const Value& value) {
    NarrixHandoffWorkspace workspace;
    workspace.formatVersion = value.requireInt("formatVersion");
    workspace.codes = readRecords<NarrixHandoffCode>(value, "codes");
    workspace.themes = readRecords<NarrixHandoffTheme>(value, "themes");
    workspace.applications = readRecords<NarrixHandoffApplication>(value, "applications");
    workspace.quotes = readRecords<NarrixHandoffQuote>(value, "quotes");
    workspace.trustworthiness = NarrixHandoffTrustworthiness::fromJSON(value.requireObject("trustworthiness"));
    workspace.updatedAt = value.requireDate("updatedAt");
    return workspace;
}

Ordered toJSON(const OrraQualHandoffSourceMapping& source) {
    Ordered object = Ordered::object();
    object["sourceId"] = source.sourceId;
    object["rowIndex"] = source.rowIndex;
    object["label"] = source.label;
    object["qualVariable"] = source.qualVariable;
    if (source.attributes) {
        Ordered attributes = Ordered::object();
        for (const auto& [key, text] : *source.attributes) attributes[key] = text;
        object["attributes"] = std::move(attributes);
    }
    return object;
}

Ordered toJSON(const OrraQualHandoffManifest& manifest) {
    Ordered object = Ordered::object();
    object["handoffVersion"] = manifest.handoffVersion;
    object["exportedAt"] = dateText(manifest.exportedAt);
    object["narrixVersion"] = manifest.narrixVersion;
    object["qualProjectTitle"] = manifest.qualProjectTitle;
    object["sources"] = writeRecords(manifest.sources);
    object["codesExported"] = manifest.codesExported;
    object["themesExported"] = manifest.themesExported;
    object["quotesExported"] = manifest.quotesExported;
    return object;
}

Ordered toJSON(const NarrixHandoffCode& code) {
    Ordered object = Ordered::object();
    object["id"] = code.id.text();
    object["name"] = code.name;
    object["definition"] = code.definition;
    object["createdAt"] = dateText(code.createdAt);
    return object;
}

Ordered toJSON(const NarrixHandoffTheme& theme) {
    Ordered object = Ordered::object();
    object["id"] = theme.id.text();
    object["name"] = theme.name;
    object["memo"] = theme.memo;
    object["codeIDs"] = writeUUIDs(theme.codeIDs);
    object["createdAt"] = dateText(theme.createdAt);
    return object;
}

Ordered toJSON(const NarrixHandoffResponseRef& response) {
    Ordered object = Ordered::object();
    object["sourceID"] = response.sourceID.text();
    object["segmentID"] = response.segmentID;
    if (response.charStart) object["charStart"] = *response.charStart;
    if (response.charEnd) object["charEnd"] = *response.charEnd;
    return object;
}

Ordered toJSON(const NarrixHandoffApplication& application) {
    Ordered object = Ordered::object();
    object["id"] = application.id.text();
    object["response"] = toJSON(application.response);
    object["codeID"] = application.codeID.text();
    if (application.excerpt) object["excerpt"] = *application.excerpt;
    object["memo"] = application.memo;
    object["createdAt"] = dateText(application.createdAt);
    return object;
}

Ordered toJSON(const NarrixHandoffQuote& quote) {
    Ordered object = Ordered::object();
    object["id"] = quote.id.text();
    object["response"] = toJSON(quote.response);
    object["text"] = quote.text;
    object["codeIDs"] = writeUUIDs(quote.codeIDs);
    object["themeIDs"] = writeUUIDs(quote.themeIDs);
    object["memo"] = quote.memo;
    object["createdAt"] = dateText(quote.createdAt);
    return object;
}

Ordered toJSON(const NarrixHandoffMemberCheck& check) {
    Ordered object = Ordered::object();
    object["id"] = check.id.text();
    object["date"] = check.date;
    object["finding"] = check.finding;
    object["outcome"] = check.outcome;
    object["feedback"] = check.feedback;
    return object;
}

Ordered toJSON(const NarrixHandoffTrustworthiness& trustworthiness) {
    Ordered object = Ordered::object();
    object["reflexivityNotes"] = trustworthiness.reflexivityNotes;
    object["limitationsNotes"] = trustworthiness.limitationsNotes;
    object["negativeCaseNotes"] = trustworthiness.negativeCaseNotes;
    object["memberChecks"] = writeRecords(trustworthiness.memberChecks);
    return object;
}

Ordered toJSON(const NarrixHandoffWorkspace& workspace) {
    Ordered object = Ordered::object();
    object["formatVersion"] = workspace.formatVersion;
    object["codes"] = writeRecords(workspace.codes);
    object["themes"] = writeRecords(workspace.themes);
    object["applications"] = writeRecords(workspace.applications);
    object["quotes"] = writeRecords(workspace.quotes);
    object["trustworthiness"] = toJSON(workspace.trustworthiness);
    object["updatedAt"] = dateText(workspace.updatedAt);
    return object;
}

} // namespace orra

namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A presence mark goes in before the value, as an optional's hash does: an
// absent offset feeds other input than any present one (0 included).
std::size_t withOffset(std::size_t seed, const std::optional<std::int64_t>& offset) {
    seed = combine(seed, offset ? 1 : 0);
    return offset ? combine(seed, std::hash<std::int64_t>{}(*offset)) : seed;
}

} // namespace

std::size_t std::hash<orra::NarrixHandoffResponseRef>::operator()(
    const orra::NarrixHandoffResponseRef& response) const noexcept {
    std::size_t seed = 0;
    for (std::uint8_t byte : response.sourceID.bytes) seed = combine(seed, byte);
    seed = combine(seed, std::hash<std::string>{}(response.segmentID));
    seed = withOffset(seed, response.charStart);
    return withOffset(seed, response.charEnd);
}
