#pragma once

// Pure helpers behind the dataset import and the data map: the role rules of
// the bulk operations, the role counts, a variable's sample value, the missing
// data summary, and the texts and locations an import needs. No Qt, no state:
// the workspace state calls these and publishes the results.

#include "project-model/roles/OrraVariableStrand.hpp"

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/stats/MissingDataAnalysis.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orra::VariableRoles {

// Counts of the variables by assigned kind, for the data map's summary.
struct RoleCounts {
    std::int64_t quant = 0;      // psychometricItem, testItem, rubricItem, outcome
    std::int64_t text = 0;       // textResponse
    std::int64_t grouping = 0;   // demographicBackground, status, grouping
    std::int64_t identifier = 0; // administrative
    std::int64_t excluded = 0;   // exclude
    std::int64_t total = 0;      // every variable

    bool operator==(const RoleCounts&) const = default;
};

// The role a bulk operation gives one variable; it sees the variable as it was
// before the operation.
using StrandRule = std::function<OrraVariableStrand(const vantrel::DataVariable&)>;

// Rewrites every variable from the role table with the role the rule gives
// it, so a variable the rule leaves in its role still takes the role's
// canonical kind and flags (grouping becomes demographicBackground).
void applyStrandRule(std::vector<vantrel::DataVariable>& variables, const StrandRule& rule);

// Each variable's inferred role.
OrraVariableStrand inferredRule(const vantrel::DataVariable& variable);
// `role` for a variable inferred as text, else the role of its assigned kind.
StrandRule textVariablesRule(OrraVariableStrand role);
// `role` for a variable whose cells make it a column of numbers
// (DataVariable::holdsNumbers: a comments column with one "10" is none) and
// that is no identifier (the rows' names, an id column: their numbers are
// labels), else the role of its assigned kind.
StrandRule numericVariablesRule(OrraVariableStrand role);

// A variable taken from a role offered to no analysis (kind `before`: an
// identifier, an excluded column) into one that takes figures, where the
// import gave it no numeric summary (the rows' names, read as labels), gets
// the numeric summary and scale range its cells give, as any other column of
// numbers has them.
void summariseNumbersForItsRole(vantrel::DataVariable& variable, vantrel::VariableKind before,
                                const vantrel::ImportedDataset& dataset);

// The import notes as they read now: a note on a column read as the rows'
// names says so once the researcher has given that column another role
// (RowNames::noteTailGivenRole), where it said it was offered to no analysis.
std::vector<std::string> importNotes(const vantrel::ImportedDataset& dataset);

RoleCounts roleSummary(const std::vector<vantrel::DataVariable>& variables);

// Variables assigned textResponse.
std::int64_t qualVariableCount(const std::vector<vantrel::DataVariable>& variables);

// The first at most `count` user-perceived characters (grapheme clusters).
std::string firstCharacters(std::string_view text, std::size_t count);

// How many characters of a sample value are shown.
inline constexpr std::size_t kSampleValueLength = 48;
// Shown when a column has no usable cell.
inline constexpr std::string_view kNoSampleValue = "\u2014";

// For each column (by its place in the headers), its first cell in row
// order that, trimmed, is neither empty nor a missing-value marker: trimmed
// and cut to its first 48 characters; "—" when there is none. The columns
// are read side by side on the thread pool, each up to its first value.
// Once a stop is asked for, the columns are read no further (what is made
// then is to be dropped).
std::vector<std::string> sampleValues(const vantrel::ImportedDataset& dataset, std::stop_token stop = {});

// The variables the missing-data summary covers: QuantVariables::numericVariables, in that order.
std::vector<std::string> missingSummaryNames(const vantrel::ImportedDataset& dataset);
// Their numeric columns and each one's cells that are not numbers, read side
// by side on the thread pool; once a stop is asked for, the columns read are
// incomplete (the caller drops them).
struct MissingSummaryColumns {
    vantrel::MissingDataAnalysis::Columns values;
    std::vector<vantrel::NotNumbers> notNumbers;
};
MissingSummaryColumns missingSummaryColumns(const vantrel::ImportedDataset& dataset, const std::vector<std::string>& names,
                                            std::stop_token stop = {});
// The missing-data summary of those variables (each name's numeric column),
// the cells that are not numbers counted apart from the missing ones.
vantrel::MissingDataSummary missingSummary(const MissingSummaryColumns& columns, const std::vector<std::string>& names);
vantrel::MissingDataSummary missingSummary(const vantrel::ImportedDataset& dataset, const std::vector<std::string>& names);

// "Imported <label>: <rows> rows, <columns> variables."
std::string importedStatusMessage(std::string_view sourceLabel, std::size_t rows, std::size_t columns);

// Where a project chosen in the save panel is created: the chosen location
// when its extension, lower-cased, is "vorra", else with ".vorra" appended
// ("Study.txt" becomes "Study.txt.vorra").
std::filesystem::path projectLocationForImport(const std::filesystem::path& chosen);
// The new project's title: the location's last component without its extension.
std::string projectTitleForLocation(const std::filesystem::path& location);

} // namespace orra::VariableRoles
