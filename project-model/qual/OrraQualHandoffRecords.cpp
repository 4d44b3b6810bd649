/*
 * Reads and writes the hand-off bundle's records through shared record code. Each fromJSON hands
 * its value to vantrel::json::readRecord, which walks the type's jsonFields table. Each toJSON
 * builds a DOM from that same table, so keys are named only in those tables. The hash of a
 * response reference mixes the source's UUID bytes, the segment text and both offsets into one
 * seed.
 */
#include "project-model/qual/OrraQualHandoffRecords.hpp"

#include "VantrelCore/support/HashCombine.hpp"
#include "VantrelCore/support/RecordDOM.hpp"

namespace orra {

using vantrel::json::Value;
using Ordered = nlohmann::ordered_json;

// Every fromJSON below is the same one-line delegation: a new field is added to the type's
// jsonFields table, not here.
OrraQualHandoffSourceMapping OrraQualHandoffSourceMapping::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraQualHandoffSourceMapping>(value);
}

OrraQualHandoffManifest OrraQualHandoffManifest::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraQualHandoffManifest>(value);
}

NarrixHandoffCode NarrixHandoffCode::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffCode>(value);
}

NarrixHandoffTheme NarrixHandoffTheme::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffTheme>(value);
}

NarrixHandoffResponseRef NarrixHandoffResponseRef::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffResponseRef>(value);
}

NarrixHandoffApplication NarrixHandoffApplication::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffApplication>(value);
}

NarrixHandoffQuote NarrixHandoffQuote::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffQuote>(value);
}

NarrixHandoffMemberCheck NarrixHandoffMemberCheck::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffMemberCheck>(value);
}

NarrixHandoffTrustworthiness NarrixHandoffTrustworthiness::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffTrustworthiness>(value);
}

NarrixHandoffWorkspace NarrixHandoffWorkspace::fromJSON(const Value& value) {
    return vantrel::json::readRecord<NarrixHandoffWorkspace>(value);
}

// ordered_json keeps keys in the order recordToDOM inserts them, which is field order; a plain
// nlohmann::json object would sort them by name.
Ordered toJSON(const OrraQualHandoffSourceMapping& source) { return vantrel::json::recordToDOM<Ordered>(source); }

Ordered toJSON(const OrraQualHandoffManifest& manifest) { return vantrel::json::recordToDOM<Ordered>(manifest); }

Ordered toJSON(const NarrixHandoffCode& code) { return vantrel::json::recordToDOM<Ordered>(code); }

Ordered toJSON(const NarrixHandoffTheme& theme) { return vantrel::json::recordToDOM<Ordered>(theme); }

Ordered toJSON(const NarrixHandoffResponseRef& response) { return vantrel::json::recordToDOM<Ordered>(response); }

Ordered toJSON(const NarrixHandoffApplication& application) { return vantrel::json::recordToDOM<Ordered>(application); }

Ordered toJSON(const NarrixHandoffQuote& quote) { return vantrel::json::recordToDOM<Ordered>(quote); }

Ordered toJSON(const NarrixHandoffMemberCheck& check) { return vantrel::json::recordToDOM<Ordered>(check); }

Ordered toJSON(const NarrixHandoffTrustworthiness& trustworthiness) {
    return vantrel::json::recordToDOM<Ordered>(trustworthiness);
}

Ordered toJSON(const NarrixHandoffWorkspace& workspace) { return vantrel::json::recordToDOM<Ordered>(workspace); }

} // namespace orra

namespace {

// A presence mark goes in before the value, as an optional's hash does: an
// absent offset feeds other input than any present one (0 included).
void combineOffset(std::size_t& seed, const std::optional<std::int64_t>& offset) {
    vantrel::hashCombine(seed, offset ? 1 : 0);
    // For an offset of 5 the seed takes 1 and then hash(5); for an absent offset it takes only 0.
    if (offset) vantrel::hashCombine(seed, std::hash<std::int64_t>{}(*offset));
}

} // namespace

std::size_t std::hash<orra::NarrixHandoffResponseRef>::operator()(
    const orra::NarrixHandoffResponseRef& response) const noexcept {
    // Every field that the defaulted operator== compares is fed into the seed, so two equal
    // references always get equal hashes.
    std::size_t seed = 0;
    // Each byte of the UUID is fed in turn, starting from the first.
    for (std::uint8_t byte : response.sourceID.bytes) vantrel::hashCombine(seed, byte);
    vantrel::hashCombine(seed, std::hash<std::string>{}(response.segmentID));
    // Because each offset carries its own presence mark, start 3 with no end feeds 1, h(3), 0,
    // while no start with end 3 feeds 0, 1, h(3).
    combineOffset(seed, response.charStart);
    combineOffset(seed, response.charEnd);
    return seed;
}
