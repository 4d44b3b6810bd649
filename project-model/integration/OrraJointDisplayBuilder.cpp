/*
 * Builds one joint display row per group. The cases are grouped with RowGroups, and the row order
 * is fixed from the given labels or from the groups' display order. Each requested theme is then
 * resolved to its code set, and applied codes are indexed by case row. For each slot, the builder
 * gathers finite outcome values, tallies ±∞ values and the group's non-number cells, and counts
 * the group's cases carrying each theme. The span overload passes an empty NotNumbers, and the
 * NumberColumn overload passes the column's own. Every call draws fresh random row ids.
 */
#include "project-model/integration/OrraJointDisplayBuilder.hpp"

#include "VantrelCore/dataset/RowGroups.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace orra::OrraJointDisplayBuilder {
namespace {

std::optional<double> finiteOrAbsent(std::optional<double> value) {
    // A mean or SD that came out infinite or NaN from finite inputs becomes absent instead of
    // being stored.
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::vector<OrraJointDisplayRow> build(std::span<const std::string> groupLabels,
                                       std::span<const std::string> groupValues,
                                       std::span<const std::optional<double>> outcomeValues,
                                       const vantrel::NotNumbers& notNumbers, std::span<const vantrel::UUID> themeIDs,
                                       std::span<const OrraQualTheme> themes,
                                       std::span<const OrraQualCodeApplication> applications) {
    // Entries past the shorter span are ignored: 10 group values and 8 outcomes use rows 0 to 7
    // only.
    const std::size_t caseCount = std::min(groupValues.size(), outcomeValues.size());

    // Grouping by the trimmed value; canonically equal values are one group.
    const vantrel::RowGroups groups = vantrel::RowGroups::of(groupValues.first(caseCount));
    // Row indices per group in ascending order, since rows are visited in order; rows whose group
    // is kNoGroup (missing-value markers) join no list.
    std::vector<std::vector<std::size_t>> rowsOfGroup(groups.labels.size());
    for (std::size_t row = 0; row < caseCount; ++row)
        if (groups.groupOfRow[row] != vantrel::RowGroups::kNoGroup)
            rowsOfGroup[static_cast<std::size_t>(groups.groupOfRow[row])].push_back(row);

    // Group order: the given labels, or the order groups are listed everywhere.
    struct Slot {
        std::string label;
        // A null pointer marks a requested label that matches no group; its row gets quantN 0, no
        // mean or SD, and zero theme counts.
        const std::vector<std::size_t>* rows; // null for a label without cases
        // The group index selects this slot's non-number cells; it stays kNoGroup for an unmatched
        // label.
        std::int32_t group = vantrel::RowGroups::kNoGroup;
    };
    std::vector<Slot> order;
    if (!groupLabels.empty()) {
        std::unordered_map<std::string_view, std::size_t> groupByKey;
        for (std::size_t group = 0; group < groups.keys.size(); ++group) groupByKey.emplace(groups.keys[group], group);
        order.reserve(groupLabels.size());
        for (const std::string& label : groupLabels) {
            // The label is NFC-normalised but not trimmed before lookup. A label repeated in
            // groupLabels gets its own slot pointing to the same rows, giving two rows with equal
            // figures.
            auto it = groupByKey.find(vantrel::text::nfc(label));
            if (it == groupByKey.end()) order.push_back({label, nullptr});
            else order.push_back({label, &rowsOfGroup[it->second], static_cast<std::int32_t>(it->second)});
        }
    } else {
        // Without labels, every group gets exactly one slot, in displayOrder.
        for (std::size_t group : groups.displayOrder())
            order.push_back({groups.labels[group], &rowsOfGroup[group], static_cast<std::int32_t>(group)});
    }

    // Theme code sets, one per distinct theme id; an unknown theme has none.
    std::map<vantrel::UUID, std::set<vantrel::UUID>> codesOfTheme;
    for (const OrraQualTheme& theme : themes)
        codesOfTheme.try_emplace(theme.id, theme.codeIDs.begin(), theme.codeIDs.end());
    std::vector<vantrel::UUID> countedThemes;
    // Removes duplicate requested ids, keeping the first occurrence: [T1, T2, T1] becomes [T1,
    // T2], so each row has one entry per distinct theme.
    for (const vantrel::UUID& id : themeIDs)
        if (std::find(countedThemes.begin(), countedThemes.end(), id) == countedThemes.end()) countedThemes.push_back(id);
    // Static empty set gives unknown themes a pointer target that outlives the call; an empty set
    // skips counting, so their count stays 0.
    static const std::set<vantrel::UUID> kNoCodes;
    // Pointers into codesOfTheme stay valid because std::map never moves its nodes while the map
    // lives.
    std::vector<const std::set<vantrel::UUID>*> themeCodes;
    for (const vantrel::UUID& id : countedThemes) {
        auto it = codesOfTheme.find(id);
        themeCodes.push_back(it == codesOfTheme.end() ? &kNoCodes : &it->second);
    }

    // Codes applied to each case, by row index only (any text variable).
    std::vector<std::vector<vantrel::UUID>> codesOfRow(caseCount);
    for (const OrraQualCodeApplication& application : applications) {
        const std::int64_t row = application.response.rowIndex;
        // Applications whose row falls outside [0, caseCount) are dropped; the unsigned cast is
        // only reached once row is known to be non-negative.
        if (row >= 0 && static_cast<std::uint64_t>(row) < caseCount)
            codesOfRow[static_cast<std::size_t>(row)].push_back(application.codeID);
    }

    std::vector<OrraJointDisplayRow> result;
    result.reserve(order.size());
    for (const Slot& slot : order) {
        OrraJointDisplayRow out;
        out.id = vantrel::UUID::random();
        out.groupLabel = slot.label;

        std::vector<double> values;
        std::int64_t infinite = 0;
        if (slot.rows) {
            for (std::size_t row : *slot.rows) {
                const std::optional<double>& value = outcomeValues[row];
                // Finite values feed the figures and ±∞ is tallied, while NaN and absent values
                // are dropped: {2, 4, ∞, NaN, absent} gives quantN 2, infinite 1 and mean 3.
                if (value && std::isfinite(*value)) values.push_back(*value);
                else if (value && std::isinf(*value)) ++infinite;
            }
        }
        out.quantN = static_cast<std::int64_t>(values.size());
        // Kept with the row, so the display and the report name what its figures leave out.
        if (infinite > 0) out.quantInfiniteN = infinite;
        if (slot.rows) {
            // Keeps only the non-number cells whose row lies within caseCount and belongs to this
            // slot's group, so each row reports its own cells.
            vantrel::NotNumbers texts = notNumbers.where([&](std::size_t row) {
                return row < caseCount && groups.groupOfRow[row] == slot.group;
            });
            if (texts.count > 0) out.quantNotNumbers = OrraJointNotNumbers{texts.count, std::move(texts.first)};
        }
        out.quantMean = finiteOrAbsent(vantrel::DescriptiveStatistics::mean(values));
        out.quantSD = finiteOrAbsent(vantrel::DescriptiveStatistics::standardDeviation(values, true));

        for (std::size_t t = 0; t < countedThemes.size(); ++t) {
            const std::set<vantrel::UUID>& codes = *themeCodes[t];
            std::int64_t count = 0;
            // A case adds at most 1 per theme, however many of the theme's codes it carries: a
            // case coded c1 and c2, both in theme T, adds 1 to T.
            if (slot.rows && !codes.empty()) {
                for (std::size_t row : *slot.rows) {
                    const auto& applied = codesOfRow[row];
                    if (std::any_of(applied.begin(), applied.end(),
                                    [&](const vantrel::UUID& code) { return codes.contains(code); }))
                        ++count;
                }
            }
            // Every counted theme gets an entry, including a zero, so each row's map has the same
            // keys.
            out.themeCounts[countedThemes[t]] = count;
        }
        result.push_back(std::move(out));
    }
    return result;
}

} // namespace

std::vector<OrraJointDisplayRow> buildRows(std::span<const std::string> groupLabels,
                                           std::span<const std::string> groupValues,
                                           std::span<const std::optional<double>> outcomeValues,
                                           std::span<const vantrel::UUID> themeIDs,
                                           std::span<const OrraQualTheme> themes,
                                           std::span<const OrraQualCodeApplication> applications) {
    // An empty NotNumbers means no row receives quantNotNumbers.
    return build(groupLabels, groupValues, outcomeValues, {}, themeIDs, themes, applications);
}

std::vector<OrraJointDisplayRow> buildRows(std::span<const std::string> groupLabels,
                                           std::span<const std::string> groupValues,
                                           const vantrel::NumberColumn& outcome,
                                           std::span<const vantrel::UUID> themeIDs,
                                           std::span<const OrraQualTheme> themes,
                                           std::span<const OrraQualCodeApplication> applications) {
    // The column's values and its non-number cells both come from the same outcome, so their row
    // indices agree.
    return build(groupLabels, groupValues, outcome.values, outcome.notNumbers, themeIDs, themes, applications);
}

} // namespace orra::OrraJointDisplayBuilder
