/*
 * Reads each nested workspace record strictly through readRecord and that record's own jsonFields
 * list; the workspace itself is read by OrraQualWorkspaceJSON::decode.
 */
#include "project-model/qual/OrraQualWorkspace.hpp"

namespace orra {

using vantrel::json::Value;
using vantrel::json::readRecord;

OrraQualCode OrraQualCode::fromJSON(const Value& value) { return readRecord<OrraQualCode>(value); }

OrraQualTheme OrraQualTheme::fromJSON(const Value& value) { return readRecord<OrraQualTheme>(value); }

OrraQualCodeApplication OrraQualCodeApplication::fromJSON(const Value& value) {
    return readRecord<OrraQualCodeApplication>(value);
}

OrraQualQuote OrraQualQuote::fromJSON(const Value& value) { return readRecord<OrraQualQuote>(value); }

} // namespace orra
