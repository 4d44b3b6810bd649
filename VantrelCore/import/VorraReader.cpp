#include "VantrelCore/import/VorraReader.hpp"

#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <cstdint>

namespace vantrel {

namespace {

using Json = nlohmann::json;

// An import asked to stop sees it within this many rows of the table made.
constexpr std::size_t kRowsBetweenStopChecks = std::size_t{1} << 13;

std::string stringify(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return json::numberCellText(value);
    if (value.is_null()) return {};
    return value.dump();
}

std::optional<std::vector<Row>> rowsArray(const Json* value) {
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<Row> rows;
    Cancellation::Steps stops("survey package rows", kRowsBetweenStopChecks);
    for (const Json& element : *value) {
        stops.step();
        if (!element.is_array()) continue;
        Row row;
        row.reserve(element.size());
        for (const Json& cell : element) row.push_back(stringify(cell));
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return std::nullopt;
    return rows;
}

struct ExtractedTable {
    std::vector<std::string> headers;
    std::vector<Row> rows;
};

bool allElements(const Json& array, bool (Json::*test)() const noexcept) {
    if (!array.is_array() || array.empty()) return false;
    for (const Json& element : array)
        if (!(element.*test)()) return false;
    return true;
}

std::string variableName(std::size_t number) { return "Variable " + numtext::integer(static_cast<std::int64_t>(number)); }

std::optional<ExtractedTable> extractRows(const Json& data, std::int64_t fileBytes) {
    const Json* columns = json::member(data, "columns");
    const Json* rowsValue = json::member(data, "rows");

    // A: column objects, each holding its own cells.
    if (columns && allElements(*columns, &Json::is_object)) {
        struct Column {
            std::string name;
            const Json* cells;
        };
        std::vector<Column> kept;
        std::size_t rowCount = 0;
        for (const Json& column : *columns) {
            const Json* cells = json::member(column, "values");
            if (!cells || !cells->is_array()) cells = json::member(column, "data");
            if (!cells || !cells->is_array() || cells->empty()) continue;
            const std::string* name = json::stringMember(column, "name");
            if (!name) name = json::stringMember(column, "header");
            if (!name) name = json::stringMember(column, "label");
            kept.push_back({name ? *name : variableName(kept.size() + 1), cells});
            rowCount = std::max(rowCount, cells->size());
        }
        if (!kept.empty()) {
            // Shorter columns are padded to the longest: that padding must fit
            // what the file's size allows.
            const auto rows = static_cast<std::int64_t>(rowCount);
            const auto columnCount = static_cast<std::int64_t>(kept.size());
            checkTableSize(rows, columnCount);
            std::int64_t padded = 0;
            for (const Column& column : kept) padded += rows - static_cast<std::int64_t>(column.cells->size());
            checkPadding(rows, columnCount, padded, fileBytes);
            ExtractedTable table;
            for (const Column& column : kept) table.headers.push_back(column.name);
            table.rows.resize(rowCount);
            Cancellation::Steps stops("survey package rows", kRowsBetweenStopChecks);
            for (std::size_t j = 0; j < rowCount; ++j) {
                stops.step();
                table.rows[j].reserve(kept.size());
                for (const Column& column : kept)
                    table.rows[j].push_back(j < column.cells->size() ? stringify((*column.cells)[j]) : std::string());
            }
            return table;
        }
        if (auto rows = rowsArray(rowsValue)) {
            ExtractedTable table;
            std::size_t position = 0;
            for (const Json& column : *columns) {
                ++position;
                const std::string* name = json::stringMember(column, "name");
                if (!name) name = json::stringMember(column, "header");
                table.headers.push_back(name ? *name : variableName(position));
            }
            table.rows = std::move(*rows);
            return table;
        }
    }

    // B: a header list beside the rows.
    if (const Json* headers = json::member(data, "headers"); headers && headers->is_array()) {
        std::vector<std::string> names;
        names.reserve(headers->size());
        for (const Json& header : *headers) names.push_back(stringify(header));
        if (!names.empty())
            if (auto rows = rowsArray(rowsValue)) return ExtractedTable{std::move(names), std::move(*rows)};
    }

    // C: the columns as plain header strings.
    if (columns && allElements(*columns, &Json::is_string))
        if (auto rows = rowsArray(rowsValue)) {
            ExtractedTable table;
            for (const Json& header : *columns) table.headers.push_back(header.get<std::string>());
            table.rows = std::move(*rows);
            return table;
        }
    return std::nullopt;
}

// The last component of a path written with either separator.
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

// The maker's project: an object whose "app" names Vantrel, or that has a
// "project" or a "data" key.
bool recognises(const Json& root) {
    if (!root.is_object()) return false;
    const std::string* app = json::stringMember(root, "app");
    const bool namesProduct = app && text::lowercased(*app).find("vantrel") != std::string::npos;
    return namesProduct || root.contains("project") || root.contains("data");
}

} // namespace

bool VorraReader::isMakerProject(std::string_view bytes) {
    try {
        return recognises(json::parseKeepingIntegerDigits(bytes, "survey package"));
    } catch (const OperationCancelled&) {
        throw; // stopped, not unreadable
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<VorraPackage> VorraReader::read(std::string_view bytes) {
    Json root;
    try {
        root = json::parseKeepingIntegerDigits(bytes, "survey package");
    } catch (const OperationCancelled&) {
        throw; // stopped, not unreadable
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!recognises(root)) return std::nullopt;

    VorraPackage package;
    if (const Json* project = json::member(root, "project"))
        if (const std::string* title = json::stringMember(*project, "title")) package.title = *title;

    static const Json emptyObject = Json::object();
    const Json* dataValue = json::member(root, "data");
    const Json& data = dataValue && dataValue->is_object() ? *dataValue : emptyObject;

    if (const Json* roles = json::member(data, "roles"); roles && roles->is_object())
        for (const auto& [column, role] : roles->items())
            if (role.is_string()) package.roles[column] = role.get<std::string>();

    if (auto table = extractRows(data, static_cast<std::int64_t>(bytes.size()))) {
        package.headers = std::move(table->headers);
        package.rows = std::move(table->rows);
    }

    if (package.headers.empty() || package.rows.empty()) {
        const std::string* source = json::stringMember(data, "source_path");
        if (source && !source->empty())
            package.notes.push_back("This survey package references an external data file (" +
                                    lastPathComponent(*source) + "). Import that file to continue.");
        else
            package.notes.push_back(
                "This survey package has no embedded data. Import the matching data file to continue.");
    }
    return package;
}

} // namespace vantrel
