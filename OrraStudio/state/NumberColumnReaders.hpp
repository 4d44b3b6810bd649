#pragma once

// Every screen and report line that shows figures of a number column
// (DataVariable::isNumberColumn). Each names, beside its figures and with
// their counts, every kind of cell the figures leave out: the cells that are
// neither numbers nor missing by their first texts ("1 value is not a number
// ("refused") and was left out."), the ±∞ values; only missing cells are
// called missing. A screen reads the column through `numberColumn`, naming
// itself; a report line states the figures of the reading it names below.
// A column of numbers no figure reads (DataVariable::isUnreadNumberColumn:
// numbers written with decimal commas or thousands marks) is shown by none:
// each reader names it instead, in `unreadColumnsSentence`'s words.
// The left-out-cells test walks this list with every kind of cell and every
// role, and the decimal-mark test with the files of every writer, so a
// reader added here is tested with them.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

enum class NumberColumnReader {
    dataQuality,            // Data Quality's missing-data summary of every number column
    descriptives,           // the Descriptives screen: every variable's row, the figures, by group
    groupComparison,        // the Group comparison screen's outcome
    reliability,            // the Reliability screen's items
    jointDisplay,           // the Joint displays screen's outcome, by its builder
    reportDescriptiveLines, // the report's descriptive lines, overall and by group
    reportReliabilityLine,  // the report's reliability line: the reliability's figures
    reportGroupLines,       // the report's group comparison lines: the comparison's figures
    reportJointLines,       // the report's joint display lines: the display's stored rows
};

} // namespace orra

template <> struct vantrel::EnumTable<orra::NumberColumnReader> {
    using R = orra::NumberColumnReader;
    static constexpr EnumCase<R> cases[] = {
        {R::dataQuality, "dataQuality", "Data Quality"},
        {R::descriptives, "descriptives", "Descriptives"},
        {R::groupComparison, "groupComparison", "Group comparison"},
        {R::reliability, "reliability", "Reliability"},
        {R::jointDisplay, "jointDisplay", "Joint displays"},
        {R::reportDescriptiveLines, "reportDescriptiveLines", "Report: descriptive statistics"},
        {R::reportReliabilityLine, "reportReliabilityLine", "Report: reliability"},
        {R::reportGroupLines, "reportGroupLines", "Report: group comparisons"},
        {R::reportJointLines, "reportJointLines", "Report: joint displays"},
    };
};

namespace orra {

// The column `name` of the dataset as `reader` reads it for its figures: its
// numbers, with the cells that are neither numbers nor missing counted and
// named apart (ImportedDataset::numberColumn). A column whose numbers no
// figure reads (DataVariable::numbersUnread) reads as none, as a name that
// matches no column does, whatever name a stored record (a joint display)
// still holds.
vantrel::NumberColumn numberColumn(NumberColumnReader reader, const vantrel::ImportedDataset& dataset,
                                   std::string_view name, std::stop_token stop = {});

// The columns of numbers no figure reads that `reader` would show were they
// read (the Descriptives those included in descriptives, the comparison and
// the joint display those in a role an outcome takes, every other reader
// all of them), in dataset order.
std::vector<const vantrel::DataVariable*> unreadColumns(NumberColumnReader reader,
                                                        const vantrel::ImportedDataset& dataset);
// The sentence naming them, how their numbers are written and how to re-save
// the file (vantrel::UnreadNumbers::sentence); empty for none.
std::string unreadColumnsSentence(NumberColumnReader reader, const vantrel::ImportedDataset& dataset);

} // namespace orra
