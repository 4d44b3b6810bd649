#pragma once

// The credibility record of the qualitative strand: the researcher's notes and
// the member-checking log (stored inside the qualitative workspace file), and
// the audit-trail line, which is built on request and never stored.

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"


#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orra {

struct OrraQualMemberCheck {
    vantrel::UUID id;
    std::string date; // the day as display text, not a timestamp
    std::string finding;
    std::string outcome; // "Confirmed", "Revised", "Mixed"
    std::string feedback;

    OrraQualMemberCheck() = default;
    // Stores the values unchanged, except that an empty `date` (only the empty
    // text, not blanks) becomes today's date in the local time zone, in the
    // medium date style of the process's locale ("Mar 5, 2025" in US English).
    OrraQualMemberCheck(vantrel::UUID id, std::string date, std::string finding, std::string outcome,
                        std::string feedback);

    bool operator==(const OrraQualMemberCheck&) const = default;

    // Strict: all five keys with their types. A stored empty date stays empty.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualMemberCheck;
        return std::tuple{required("id", &R::id), required("date", &R::date), required("finding", &R::finding),
                          required("outcome", &R::outcome), required("feedback", &R::feedback)};
    }
    static OrraQualMemberCheck fromJSON(const vantrel::json::Value& value);
};

struct OrraQualTrustworthinessRecord {
    std::string reflexivityNotes;
    std::string limitationsNotes;
    std::string negativeCaseNotes;
    std::vector<OrraQualMemberCheck> memberChecks; // newest first, as the operations keep it

    bool operator==(const OrraQualTrustworthinessRecord&) const = default;

    // Strict: all four keys with their types; one bad member check fails it.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualTrustworthinessRecord;
        return std::tuple{required("reflexivityNotes", &R::reflexivityNotes),
                          required("limitationsNotes", &R::limitationsNotes),
                          required("negativeCaseNotes", &R::negativeCaseNotes),
                          required("memberChecks", &R::memberChecks)};
    }
    static OrraQualTrustworthinessRecord fromJSON(const vantrel::json::Value& value);
};

// One line of the audit trail; no JSON form.
struct OrraQualAuditEvent {
    std::string id; // kind prefix + the source record's identifier
    std::chrono::sys_seconds when{};
    std::string event;
    std::string detail;
    // An event known only by its day (a member check): the day as it is
    // stored, shown in place of `when`, which is that day's first moment.
    std::optional<std::string> dayText;

    bool operator==(const OrraQualAuditEvent&) const = default;
};

} // namespace orra
