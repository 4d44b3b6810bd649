#include "VantrelCore/import/RowNames.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/HeaderEvidence.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace vantrel::RowNames {
namespace {

struct WritersName {
    std::string_view name;
    Signature signature;
    char repeatMark; // pandas tells a repeated name apart by this and a number ("Unnamed: 0.1"); 0: none
};

constexpr WritersName kWritersNames[] = {
    {"", Signature::unnamed, 0},
    {"Unnamed: 0", Signature::pandasUnnamed, '.'},
    {"Unnamed__0", Signature::pandasUnnamed, '_'}, // to_stata's spelling
    {"index", Signature::pandasIndex, 0},
    {"level_0", Signature::pandasIndex, 0},
    {"rowname", Signature::tibble, 0},
    {"rownames", Signature::tibble, 0},
    {"rn", Signature::dataTable, 0},
};

// The name, or the name followed by its repeat mark and digits.
bool isNamed(std::string_view header, const WritersName& writers) {
    if (!header.starts_with(writers.name)) return false;
    header.remove_prefix(writers.name.size());
    if (header.empty()) return true;
    if (writers.repeatMark == 0 || header.front() != writers.repeatMark || header.size() == 1) return false;
    return std::all_of(header.begin() + 1, header.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writer whose name for the rows' names a header is. Only the first
// column is left unnamed: the writers put the rows' names first.
std::optional<Signature> signatureOf(std::string_view rawHeader, std::size_t position) {
    const std::string_view name = text::trimmedView(rawHeader);
    if (name.empty()) return position == 0 ? std::optional(Signature::unnamed) : std::nullopt;
    for (const WritersName& writers : kWritersNames)
        if (!writers.name.empty() && isNamed(name, writers)) return writers.signature;
    return std::nullopt;
}

bool takesR(Signature s) { return s != Signature::pandasIndex; }
bool takesPandas(Signature s) {
    return s == Signature::unnamed || s == Signature::pandasUnnamed || s == Signature::pandasIndex;
}

// A label of pandas' index: a whole number from 0, written with digits alone.
bool pandasLabel(std::string_view cell) {
    cell = text::trimmedView(cell);
    return !cell.empty() && std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Repeats as stacked or resampled frames' labels have them, where a column
// of data may bear the writer's name: more distinct values than a column of
// category codes holds.
bool repeatsAsLabels(std::int64_t distinct, std::int64_t count) {
    return distinct > VariableClassifier::distinctCodeThreshold(count);
}

std::string_view cellAt(const Table& rows, std::size_t r, std::size_t c) {
    const RowView cells = rows[r];
    return c < cells.size() ? cells[c].view() : std::string_view();
}

std::optional<Labels> labelsIn(const Table& rows, std::size_t c, const ColumnScan& scan, Signature signature) {
    const auto count = static_cast<std::int64_t>(rows.size());
    if (count == 0 || scan.missingCount > 0) return std::nullopt;
    if (takesR(signature) && scan.uniqueCount == count) return Labels::r;
    if (!takesPandas(signature) || scan.numericCount != count) return std::nullopt;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!pandasLabel(cellAt(rows, r, c))) return std::nullopt;
    // Under "index", a name a column of data may have, codes are data.
    if (scan.uniqueCount == count || signature != Signature::pandasIndex || repeatsAsLabels(scan.uniqueCount, count))
        return Labels::pandas;
    return std::nullopt;
}

std::string quoted(std::string_view name) { return "\u201C" + text::withoutControls(name) + "\u201D"; }

// What the note says of the writer, before the column's name.
std::string_view lead(const Column& column, Road road) {
    switch (column.signature) {
    case Signature::unnamed:
        if (column.labels == Labels::pandas)
            return road == Road::sheet
                       ? "The first column has no name and holds whole numbers, some more than once, as pandas' "
                         "to_excel writes the index of rows stacked by concat or drawn again by sample"
                       : "The first column has no name and holds whole numbers, some more than once, as pandas' "
                         "to_csv writes the index of rows stacked by concat or drawn again by sample";
        return road == Road::sheet ? "The first column has no name and holds a value of its own in every row, as "
                                     "pandas' to_excel and openxlsx (rowNames = TRUE) write the rows' names"
                                   : "The first column has no name and holds a value of its own in every row, as "
                                     "R's write.csv and pandas' to_csv write the rows' names";
    case Signature::pandasUnnamed:
        return road == Road::statPackage
                   ? "pandas names the unnamed first column of a file it reads \u201CUnnamed: 0\u201D (the rows' "
                     "names R's write.csv and its own to_csv leave unnamed), and to_stata writes it as "
                     "\u201CUnnamed__0\u201D; this column holds such names"
                   : "pandas names the unnamed first column of a file it reads \u201CUnnamed: 0\u201D (the rows' "
                     "names R's write.csv and its own to_csv leave unnamed) and writes it as a column when it saves "
                     "the frame again; this column holds such names";
    case Signature::pandasIndex:
        return "pandas names its index \u201Cindex\u201D (\u201Clevel_0\u201D when a column has that name already) "
               "when reset_index or to_stata writes it as a column; this column holds whole numbers as that index "
               "does";
    case Signature::tibble:
        return "tibble names R's row names \u201Crowname\u201D (or \u201Crownames\u201D) when rownames_to_column "
               "or as_tibble(rownames = \u2026) makes them a column; this column holds a value of its own in every "
               "row";
    case Signature::dataTable:
        return "data.table names R's row names \u201Crn\u201D when as.data.table(keep.rownames = TRUE) makes them a "
               "column; this column holds a value of its own in every row";
    }
    return {};
}

} // namespace

std::span<const std::string_view> writersNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const WritersName& writers : kWritersNames) all.push_back(writers.name);
        return all;
    }();
    return names;
}

std::vector<Column> leadingColumns(const std::vector<std::string>& rawHeaders, const Table& rows,
                                   const std::vector<ColumnScan>& scans, std::size_t from) {
    std::vector<Column> found;
    for (std::size_t c = from; c + 1 < rawHeaders.size() && c < scans.size(); ++c) {
        const std::optional<Signature> signature = signatureOf(rawHeaders[c], c);
        if (!signature) break;
        const std::optional<Labels> labels = labelsIn(rows, c, scans[c], *signature);
        if (!labels) break;
        found.push_back({c, *signature, *labels});
    }
    return found;
}

std::vector<DataVariable> classifyColumns(const std::vector<std::string>& headers, const std::vector<ColumnScan>& scans,
                                          const std::vector<Column>& rowNames, bool firstIsRowNames) {
    std::vector<DataVariable> variables;
    variables.reserve(headers.size());
    for (std::size_t i = 0; i < headers.size() && i < scans.size(); ++i) {
        const bool names = (i == 0 && firstIsRowNames) ||
                           std::any_of(rowNames.begin(), rowNames.end(), [&](const Column& c) { return c.index == i; });
        variables.push_back(names ? VariableClassifier::classifyRowNames(headers[i], scans[i])
                                  : VariableClassifier::classify(headers[i], scans[i]));
    }
    return variables;
}

bool holdsLabels(const std::vector<std::string_view>& cells) {
    if (cells.empty()) return false;
    std::set<std::string_view> distinct;
    bool numbers = true, letters = true, noLetters = true;
    for (std::string_view cell : cells) {
        if (MissingValue::isMissing(cell)) return false;
        distinct.insert(text::trimmedView(cell));
        numbers = numbers && pandasLabel(cell);
        (HeaderEvidence::holdsLetter(cell) ? noLetters : letters) = false;
    }
    if (!letters && !noLetters) return false; // names beside numbers: a header above its rows
    return distinct.size() == cells.size() || numbers;
}

std::string note(std::string_view header, const Column& column, Road road) {
    return std::string(lead(column, road)) + ": " + noteTail(header);
}

std::string noteTail(std::string_view header) {
    return quoted(header) + std::string(kOfferedToNoAnalysis);
}

std::string noteTailGivenRole(std::string_view header, std::string_view roleLabel) {
    return quoted(header) + " was read as the rows' names, an identifier, and has since been given the role " +
           quoted(roleLabel) + ".";
}

} // namespace vantrel::RowNames
