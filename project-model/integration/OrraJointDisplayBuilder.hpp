#pragma once

// Computes the rows of a joint display: the cases (dataset rows) are grouped
// by their trimmed group value, the outcome is summarised per group (mean,
// sample SD, n) and, per theme, the group's cases coded with any of the
// theme's codes are counted. A pure function without failure path.

#include "project-model/integration/OrraJointDisplay.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orra::OrraJointDisplayBuilder {

// groupLabels: the groups to show, in order (looked up untrimmed); empty lets
// the builder take the distinct trimmed values in the order groups are listed
// everywhere (RowGroups::displayOrder: "ábaco", "Ängelholm", "Bern"). Group values that are missing-value markers join no group;
// values equal under canonical equivalence form one group. Only rows present
// in both groupValues and outcomeValues take part.
//
// Outcome values that are not finite are left out of the figures and of n; a
// row counts its ±∞ values in quantInfiniteN, which the display and the report
// name. A mean or SD that overflows from finite values is left absent, so a
// row never holds a number that cannot be written.
//
// When two themes share an id, the first one's codes count.
std::vector<OrraJointDisplayRow> buildRows(std::span<const std::string> groupLabels,
                                           std::span<const std::string> groupValues,
                                           std::span<const std::optional<double>> outcomeValues,
                                           std::span<const vantrel::UUID> themeIDs,
                                           std::span<const OrraQualTheme> themes,
                                           std::span<const OrraQualCodeApplication> applications);
// The same of an outcome read as a number column: a row also keeps its
// group's cells that are neither numbers nor missing (quantNotNumbers, by
// the group's own first texts), which the display and the report name as
// they name ±∞.
std::vector<OrraJointDisplayRow> buildRows(std::span<const std::string> groupLabels,
                                           std::span<const std::string> groupValues,
                                           const vantrel::NumberColumn& outcome,
                                           std::span<const vantrel::UUID> themeIDs,
                                           std::span<const OrraQualTheme> themes,
                                           std::span<const OrraQualCodeApplication> applications);

} // namespace orra::OrraJointDisplayBuilder
