#include "project-model/qual/OrraQualTrustworthiness.hpp"

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/LocaleDate.hpp"

#include <utility>

namespace orra {

OrraQualMemberCheck::OrraQualMemberCheck(vantrel::UUID id, std::string date, std::string finding, std::string outcome,
                                         std::string feedback)
    : id(id), date(std::move(date)), finding(std::move(finding)), outcome(std::move(outcome)),
      feedback(std::move(feedback)) {
    // Only the empty text means "today"; blanks are the user's own text.
    if (this->date.empty()) this->date = vantrel::LocaleDate::mediumDate(vantrel::LocaleDate::today());
}

OrraQualMemberCheck OrraQualMemberCheck::fromJSON(const vantrel::json::Value& value) {
    OrraQualMemberCheck check;
    check.id = value.requireUUID("id");
    check.date = value.requireString("date");
    check.finding = value.requireString("finding");
    check.outcome = value.requireString("outcome");
    check.feedback = value.requireString("feedback");
    return check;
}

OrraQualTrustworthinessRecord OrraQualTrustworthinessRecord::fromJSON(const vantrel::json::Value& value) {
    OrraQualTrustworthinessRecord record;
    record.reflexivityNotes = value.requireString("reflexivityNotes");
    record.limitationsNotes = value.requireString("limitationsNotes");
    record.negativeCaseNotes = value.requireString("negativeCaseNotes");
    const vantrel::json::Value checks = value.requireArray("memberChecks");
    const std::size_t count = checks.size();
    record.memberChecks.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        record.memberChecks.push_back(OrraQualMemberCheck::fromJSON(checks.element(i)));
    return record;
}

nlohmann::json toJSON(const OrraQualMemberCheck& check) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = check.id.text();
    object["date"] = check.date;
    object["finding"] = check.finding;
    object["outcome"] = check.outcome;
    object["feedback"] = check.feedback;
    return object;
}

nlohmann::json toJSON(const OrraQualTrustworthinessRecord& record) {
    nlohmann::json checks = nlohmann::json::array();
    for (const auto& check : record.memberChecks) checks.push_back(toJSON(check));
    nlohmann::json object = nlohmann::json::object();
    object["reflexivityNotes"] = record.reflexivityNotes;
    object["limitationsNotes"] = record.limitationsNotes;
    object["negativeCaseNotes"] = record.negativeCaseNotes;
    object["memberChecks"] = std::move(checks);
    return object;
}

} // namespace orra
