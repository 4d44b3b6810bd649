#pragma once

// The rows' names a file's writer put in its first columns, told by the
// writer's own signature: the name it gives that column and the labels it
// writes there, never by whether the labels look like numbers. R's
// write.csv, write.table(col.names = NA) and openxlsx (rowNames = TRUE), and
// pandas' to_csv and to_excel, leave the column unnamed; libraries that turn
// the rows' names into a column name it: pandas "Unnamed: 0" (the unnamed
// column of a file it read, written again), "index" (reset_index, to_stata),
// tibble "rowname" / "rownames", data.table "rn". Such a column is the
// identifier: offered to no analysis, named in the import notes.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/ColumnScan.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::RowNames {

// The writer's name for the column of the rows' names.
enum class Signature {
    unnamed,       // no name, first column only
    pandasUnnamed, // "Unnamed: 0" (a repeat "Unnamed: 0.1"; "Unnamed__0" in a Stata file)
    pandasIndex,   // "index", "level_0"
    tibble,        // "rowname", "rownames"
    dataTable,     // "rn"
};

// The labels a writer writes there. R's: a value in every row, each its own
// (R refuses a repeat), any text: "Mazda RX4", "17", "54.1" and "1978.1"
// (repeated or reshaped rows), "0.5.1" (rbind of a split). pandas': whole
// numbers from 0, in any order, repeats included (frames stacked by concat,
// rows drawn again by sample); under "index", a name a column of data may
// have, repeats only where more values are distinct than category codes
// have (an "index" of codes 1 to 5 is data).
enum class Labels { r, pandas };

// Where the file comes from, which decides whom a note names.
enum class Road { text, sheet, statPackage };

struct Column {
    std::size_t index = 0;
    Signature signature = Signature::unnamed;
    Labels labels = Labels::r;
};

// Each name a writer gives that column, as it first writes it ("" for none);
// pandas tells a repeat of "Unnamed: 0" apart as "Unnamed: 0.1".
std::span<const std::string_view> writersNames();

// The leading columns, from `from` on, that hold the rows' names: each under
// a writer's name for them (`rawHeaders`, before normalisation) and holding
// that writer's labels. The first column that is not ends them; the last
// column never is one (a file of nothing but the rows' names has none).
std::vector<Column> leadingColumns(const std::vector<std::string>& rawHeaders, const Table& rows,
                                   const std::vector<ColumnScan>& scans, std::size_t from = 0);

// Each column's variable, in column order: those of `rowNames` (and the
// first, where `firstIsRowNames`: the column a header one field short lacks)
// by VariableClassifier::classifyRowNames, the others by classify.
std::vector<DataVariable> classifyColumns(const std::vector<std::string>& headers, const std::vector<ColumnScan>& scans,
                                          const std::vector<Column>& rowNames, bool firstIsRowNames = false);

// Whether the cells are the labels R or pandas write under an empty name,
// all of one kind (each holds a letter, or none does): the first fields of a
// frame of one column written with its rows' names, below the row that
// leaves their name empty.
bool holdsLabels(const std::vector<std::string_view>& cells);

// The import note on such a column, ending in noteTail of its header.
std::string note(std::string_view header, const Column& column, Road road);

// The last words of every such note: "“<header>” was read as the rows'
// names, an identifier offered to no analysis." (kOfferedToNoAnalysis after
// the name); and how they read once the researcher has given the column
// another role (its label).
inline constexpr std::string_view kOfferedToNoAnalysis =
    " was read as the rows' names, an identifier offered to no analysis.";
std::string noteTail(std::string_view header);
std::string noteTailGivenRole(std::string_view header, std::string_view roleLabel);

} // namespace vantrel::RowNames
