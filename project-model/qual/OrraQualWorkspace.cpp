#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include <utility>

namespace orra {

namespace {

using vantrel::json::Value;

std::vector<vantrel::UUID> requireUUIDs(const Value& object, std::string_view key) {
    const Value list = object.requireArray(key);
    const std::size_t count = list.size();
    std::vector<vantrel::UUID> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(list.element(i).asUUID());
    return ids;
}

nlohmann::json uuidsToJSON(const std::vector<vantrel::UUID>& ids) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : ids) list.push_back(id.text());
    return list;
}

template <typename R> nlohmann::json listToJSON(const std::vector<R>& records) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& record : records) list.push_back(toJSON(record));
    return list;
}

} // namespace

OrraQualCode OrraQualCode::fromJSON(const Value& value) {
    OrraQualCode code;
    code.id = value.requireUUID("id");
    code.name = value.requireString("name");
    code.definition = value.requireString("definition");
    code.createdAt = value.requireDate("createdAt");
    return code;
}

OrraQualTheme OrraQualTheme::fromJSON(const Value& value) {
    OrraQualTheme theme;
    theme.id = value.requireUUID("id");
    theme.name = value.requireString("name");
    theme.memo = value.requireString("memo");
    theme.codeIDs = requireUUIDs(value, "codeIDs");
    theme.createdAt = value.requireDate("createdAt");
    return theme;
}

OrraQualCodeApplication OrraQualCodeApplication::fromJSON(const Value& value) {
    OrraQualCodeApplication application;
    application.id = value.requireUUID("id");
    application.response = OrraQualResponseRef::fromJSON(value.requireObject("response"));
    application.codeID = value.requireUUID("codeID");
    application.excerpt = value.optionalString("excerpt");
    application.memo = value.requireString("memo");
    application.createdAt = value.requireDate("createdAt");
    return application;
}

OrraQualQuote OrraQualQuote::fromJSON(const Value& value) {
    OrraQualQuote quote;
    quote.id = value.requireUUID("id");
    quote.response = OrraQualResponseRef::fromJSON(value.requireObject("response"));
    quote.text = value.requireString("text");
    quote.codeIDs = requireUUIDs(value, "codeIDs");
    quote.themeIDs = requireUUIDs(value, "themeIDs");
    quote.memo = value.requireString("memo");
    quote.createdAt = value.requireDate("createdAt");
    return quote;
}

nlohmann::json toJSON(const OrraQualCode& code) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = code.id.text();
    object["name"] = code.name;
    object["definition"] = code.definition;
    object["createdAt"] = vantrel::ISODate::text(code.createdAt);
    return object;
}

nlohmann::json toJSON(const OrraQualTheme& theme) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = theme.id.text();
    object["name"] = theme.name;
    object["memo"] = theme.memo;
    object["codeIDs"] = uuidsToJSON(theme.codeIDs);
    object["createdAt"] = vantrel::ISODate::text(theme.createdAt);
    return object;
}

nlohmann::json toJSON(const OrraQualCodeApplication& application) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = application.id.text();
    object["response"] = toJSON(application.response);
    object["codeID"] = application.codeID.text();
    if (application.excerpt) object["excerpt"] = *application.excerpt;
    object["memo"] = application.memo;
    object["createdAt"] = vantrel::ISODate::text(application.createdAt);
    return object;
}

nlohmann::json toJSON(const OrraQualQuote& quote) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = quote.id.text();
    object["response"] = toJSON(quote.response);
    object["text"] = quote.text;
    object["codeIDs"] = uuidsToJSON(quote.codeIDs);
    object["themeIDs"] = uuidsToJSON(quote.themeIDs);
    object["memo"] = quote.memo;
    object["createdAt"] = vantrel::ISODate::text(quote.createdAt);
    return object;
}

nlohmann::json toJSON(const OrraQualWorkspace& workspace) {
    nlohmann::json object = nlohmann::json::object();
    object["formatVersion"] = workspace.formatVersion;
    if (workspace.selectedVariableName) object["selectedVariableName"] = *workspace.selectedVariableName;
    object["codes"] = listToJSON(workspace.codes);
    object["themes"] = listToJSON(workspace.themes);
    object["applications"] = listToJSON(workspace.applications);
    object["quotes"] = listToJSON(workspace.quotes);
    object["trustworthiness"] = toJSON(workspace.trustworthiness);
    object["updatedAt"] = vantrel::ISODate::text(workspace.updatedAt);
    return object;
}

} // namespace orra
