/*
 * Implements the field-study document: its default, the conversion between its microsecond time
 * and seconds since 2001-01-01 UTC, the counts the studio screens show, and reading it from JSON.
 * fromJSON first sets the defaults a missing member should take, then lets readFields overwrite
 * whatever the JSON holds. The counts walk the instrument and prompts in order and look up each
 * case's answers by id. An answer that is whitespace only counts as not given.
 */
#include "project-model/field/OrraFieldWorkspace.hpp"

#include "VantrelCore/support/RecordDOM.hpp"
#include "VantrelCore/support/Text.hpp"

#include <cmath>
#include <utility>

namespace orra {

using vantrel::json::Value;

namespace {

using namespace std::chrono;

// 2001-01-01 00:00:00 UTC.
constexpr sys_days kReferenceDay = sys_days{year{2001} / January / 1};

// Beyond this many seconds from the reference day the microseconds would not
// fit (about 285,000 years).
constexpr double kLargestReferenceSeconds = 9.0e12;

// An answer of only spaces counts as not given.
bool isBlank(const std::string& text) { return vantrel::text::trimmedView(text).empty(); }

// The index is signed: -1 and any other negative value give nullptr, and the unsigned cast comes
// only after that check.
const OrraFieldCase* caseAt(const std::vector<OrraFieldCase>& cases, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= cases.size()) return nullptr;
    return &cases[static_cast<std::size_t>(index)];
}

} // namespace

// For example, 2001-01-02 00:00:00.5 UTC gives 86400.5.
double referenceSeconds(OrraFieldWorkspace::Time time) {
    const std::int64_t micros = (time - OrraFieldWorkspace::Time(kReferenceDay)).count();
    return static_cast<double>(micros) / 1e6;
}

std::optional<OrraFieldWorkspace::Time> timeFromReferenceSeconds(double seconds) {
    // 9e12 seconds is 9e18 microseconds, just under the int64 limit of about 9.22e18, so the cast
    // below cannot overflow.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestReferenceSeconds) return std::nullopt;
    // Rounds to the nearest microsecond: 1.0000006 seconds becomes 1000001.
    const auto micros = static_cast<std::int64_t>(std::llround(seconds * 1e6));
    return OrraFieldWorkspace::Time(kReferenceDay) + microseconds(micros);
}

OrraFieldWorkspace::OrraFieldWorkspace(OrraFieldStudyInfo study, std::vector<OrraFieldInstrumentItem> instrument,
                                       std::vector<OrraFieldPrompt> prompts, std::vector<OrraFieldCase> cases,
                                       std::int64_t activeCaseIndex, Time updatedAt,
                                       std::vector<OrraFieldMediaFile> mediaFiles)
    : formatVersion(currentVersion), study(std::move(study)), instrument(std::move(instrument)),
      prompts(std::move(prompts)), cases(std::move(cases)), activeCaseIndex(activeCaseIndex), updatedAt(updatedAt),
      mediaFiles(std::move(mediaFiles)) {}

// floor is needed because the system clock may tick finer than Time holds; the default case is
// made but not selected.
OrraFieldWorkspace OrraFieldWorkspace::makeDefault(system_clock::time_point now) {
    return OrraFieldWorkspace(OrraFieldStudyInfo::makeDefault(), {}, {}, {OrraFieldCase::makeDefault("P001", now)}, -1,
                              floor<microseconds>(now), {});
}

std::optional<OrraFieldCase> OrraFieldWorkspace::activeCase() const {
    if (const OrraFieldCase* active = caseAt(cases, activeCaseIndex)) return *active;
    return std::nullopt;
}

// An item whose type is another string enters no type count, yet it still counts as linked when
// its follow-up is set.
OrraFieldWorkspace::BlueprintCounts OrraFieldWorkspace::blueprintCounts() const {
    BlueprintCounts counts;
    counts.qual = static_cast<std::int64_t>(prompts.size());
    for (const OrraFieldInstrumentItem& item : instrument) {
        if (item.isLinked()) ++counts.linked;
        if (item.type == "likert") ++counts.likert;
        else if (item.type == "choice") ++counts.choice;
        else if (item.type == "numeric") ++counts.numeric;
    }
    return counts;
}

// Totals are filled before the case lookup, so an out-of-range index shows 0 of each total rather
// than all zeros.
OrraFieldWorkspace::CollectionProgress OrraFieldWorkspace::collectionProgress(std::int64_t forCaseIndex) const {
    CollectionProgress progress;
    progress.qualTotal = static_cast<std::int64_t>(prompts.size());
    progress.quantTotal = static_cast<std::int64_t>(instrument.size());
    for (const OrraFieldInstrumentItem& item : instrument)
        if (item.isLinked()) ++progress.linkedTotal;

    const OrraFieldCase* fieldCase = caseAt(cases, forCaseIndex);
    if (!fieldCase) return progress;
    for (const OrraFieldPrompt& prompt : prompts) {
        // A response whose prompt is gone is never looked at, so it does not count.
        const std::string* response = findEntry(fieldCase->openResponses, prompt.id);
        if (response && !isBlank(*response)) ++progress.qualAnswered;
    }
    for (const OrraFieldInstrumentItem& item : instrument) {
        const OrraFieldRating* rating = findEntry(fieldCase->ratings, item.id);
        // linkedAnswered rises on a non-blank follow-up even when the rating's value is blank.
        if (!rating) continue;
        if (!isBlank(rating->value)) ++progress.quantAnswered;
        if (item.isLinked() && !isBlank(rating->follow)) ++progress.linkedAnswered;
    }
    return progress;
}

std::int64_t OrraFieldWorkspace::linkedJointRowCount() const {
    std::int64_t count = 0;
    for (const OrraFieldCase& fieldCase : cases) {
        for (const OrraFieldInstrumentItem& item : instrument) {
            if (!item.isLinked()) continue;
            const OrraFieldRating* rating = findEntry(fieldCase.ratings, item.id);
            // Both parts are needed: two cases and three linked items, with one case fully
            // answered and the other giving values but no follow-ups, give 3.
            if (rating && !isBlank(rating->value) && !isBlank(rating->follow)) ++count;
        }
    }
    return count;
}

OrraFieldWorkspace OrraFieldWorkspace::fromJSON(const Value& value) { return fromJSON(value, system_clock::now()); }

OrraReferenceSecondsJSON::Time OrraReferenceSecondsJSON::read(const Value& value) {
    // A string such as "12" is refused, not parsed.
    if (!value.json().is_number()) value.fail("must be a number");
    std::optional<Time> time = timeFromReferenceSeconds(value.json().get<double>());
    if (!time) value.fail("is out of range");
    return *time;
}

nlohmann::json OrraReferenceSecondsJSON::toDOM(Time time) { return referenceSeconds(time); }

// Fields left out of the JSON keep these values; formatVersion and activeCaseIndex keep the
// struct's currentVersion and -1.
OrraFieldWorkspace OrraFieldWorkspace::fromJSON(const Value& value, system_clock::time_point now) {
    OrraFieldWorkspace workspace;
    workspace.study = OrraFieldStudyInfo::makeDefault();
    workspace.cases = {OrraFieldCase::makeDefault("P001", now)};
    workspace.updatedAt = floor<microseconds>(now);
    vantrel::json::readFields(value, workspace);
    return workspace;
}

// packageMembers is compared although no jsonFields entry writes it, so a JSON round trip can give
// a workspace that is not equal.
bool operator==(const OrraFieldWorkspace& a, const OrraFieldWorkspace& b) {
    return a.formatVersion == b.formatVersion && a.study == b.study && a.instrument == b.instrument &&
           a.prompts == b.prompts && a.cases == b.cases && a.activeCaseIndex == b.activeCaseIndex &&
           a.updatedAt == b.updatedAt && a.mediaFiles == b.mediaFiles && a.packageMembers == b.packageMembers &&
           a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldWorkspace& workspace) { return vantrel::json::recordToDOM(workspace); }

} // namespace orra
