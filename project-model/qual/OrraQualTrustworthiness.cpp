/*
 * Builds member checks, filling in a missing date at construction, and reads member checks and the
 * whole trustworthiness record strictly from their JSON field lists.
 */
#include "project-model/qual/OrraQualTrustworthiness.hpp"

#include "VantrelCore/support/LocaleDate.hpp"

#include <utility>

namespace orra {

// The body must use this->date, because the parameter of that name shadows the member and has
// already been moved from.
OrraQualMemberCheck::OrraQualMemberCheck(vantrel::UUID id, std::string date, std::string finding, std::string outcome,
                                         std::string feedback)
    : id(id), date(std::move(date)), finding(std::move(finding)), outcome(std::move(outcome)),
      feedback(std::move(feedback)) {
    // Only the empty text means "today"; blanks are the user's own text.
    if (this->date.empty()) this->date = vantrel::LocaleDate::mediumDate(vantrel::LocaleDate::today());
}

OrraQualMemberCheck OrraQualMemberCheck::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraQualMemberCheck>(value);
}

OrraQualTrustworthinessRecord OrraQualTrustworthinessRecord::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraQualTrustworthinessRecord>(value);
}

} // namespace orra
