#pragma once

// Reader of Stata data files (".dta") in the XML-tagged format of releases
// 117, 118 and 119 (Stata 13 to 18).

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/ValueLabels.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What a Stata file holds, as text.
struct StataImport {
    std::vector<std::string> variableNames;                               // file order, not made unique
    std::map<std::string, std::string> variableLabels;                    // non-empty labels only
    ValueLabelsByVariable valueLabels;                                    // variable -> value -> label
    Table rows;                                                           // one cell per variable
    std::vector<std::string> notes;

    bool operator==(const StataImport&) const = default;
};

namespace StataReader {

// A tagged Stata file whose parts do not agree, so that it cannot be read
// whole; the sentence names what is wrong.
class DamagedFile : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// Reads a whole .dta file. Absent when the bytes are not a readable tagged
// Stata file. A tagged file of another release gives a record whose only note
// names the release. Throws TableTooLargeError when a file really holds more
// cells than any import accepts, and DamagedFile when a long-string reference
// names no text of the file under either way its bytes may be split.
std::optional<StataImport> read(std::string_view bytes);
// The same for a buffer handed over whole: the pages of the observations go
// back to the system as they are read, so the file and the table it becomes
// are not held in full at once.
std::optional<StataImport> readOwning(std::string bytes);

} // namespace StataReader
} // namespace vantrel
