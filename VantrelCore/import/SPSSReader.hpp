#pragma once

// Reader for SPSS system files (".sav", the "$FL2" variant, uncompressed or
// bytecode-compressed). Turns the file's bytes into variable names, labels,
// value labels and rows of text cells.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/ValueLabels.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The SPSS reader's result.
struct TabularImport {
    std::vector<std::string> variableNames;
    std::map<std::string, std::string> variableLabels;                     // only non-empty labels
    ValueLabelsByVariable valueLabels;                                     // name -> value text -> label
    Table rows;                                                            // one cell per variable
    std::vector<std::string> notes;

    bool operator==(const TabularImport&) const = default;
};

namespace SPSSReader {

// Absent when the bytes are not a readable system file. Throws only
// TableTooLargeError, when the cases would exceed the table cell limit.
std::optional<TabularImport> read(std::string_view bytes);
// The same for a buffer handed over whole: the pages of the case data go back
// to the system as the cases are read, so the file and the table it becomes
// are not held in full at once.
std::optional<TabularImport> readOwning(std::string bytes);

} // namespace SPSSReader

} // namespace vantrel
