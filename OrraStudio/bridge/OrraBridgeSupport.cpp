/*
 * Shared bridge helpers: file names and writing for staged CSV text, a JSON POST with the common
 * headers, and JSON rows turned into CSV. writeTempCSV builds its name from cleanedPrefix and the
 * current time in milliseconds, then writes through vantrel::Files. jsonRowsToCSV first collects
 * the columns from all rows, then formats each cell with jsonCellString and quotes it where needed
 * with appendField.
 */
#include "OrraStudio/bridge/OrraBridgeSupport.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <QNetworkRequest>

#include <chrono>
#include <unordered_set>

namespace orra::OrraBridgeSupport {

// Lower-cases first, then walks the code points, keeping "_", letters and numbers. The cap of 72
// counts kept code points, not bytes, and dropped ones do not count, so "My Survey-2!" gives
// "mysurvey2".
std::string cleanedPrefix(std::string_view prefix) {
    const std::string lower = vantrel::text::lowercased(prefix);
    std::string cleaned;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lower.size() && kept < 72;) {
        const char32_t c = vantrel::text::decodeUTF8(lower, i);
        if (c == U'_' || vantrel::text::isLetter(c) || vantrel::text::isNumber(c)) {
            vantrel::text::appendUTF8(cleaned, c);
            ++kept;
        }
    }
    return cleaned;
}

std::filesystem::path writeTempCSV(std::string_view prefix, std::string_view contents) {
    using namespace std::chrono;
    // The milliseconds since the epoch form the name's "_<milliseconds>.csv" ending.
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
    // The time and extension stay whole however long the page's prefix is.
    const std::filesystem::path file =
        BridgeTempFolder::path() /
        vantrel::Files::proposedName("vantrel_" + cleanedPrefix(prefix), "_" + std::to_string(milliseconds) + ".csv", "vantrel");
    vantrel::Files::writeAtomically(file, contents);
    return file;
}

namespace {

constexpr int kPostTimeoutMilliseconds = 60'000;

// Strips every leading and trailing slash, so "//a/b/" gives "a/b"; slashes inside are kept.
std::string_view trimmedSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// A cell beginning with # is quoted too, so no reader takes its line for a comment.
void appendField(std::string& line, std::string_view field) {
    if (field.find_first_of(",\"\n\r") == std::string_view::npos && !field.starts_with('#')) {
        line += field;
        return;
    }
    // Inside quotes each double quote is doubled, so a"b is written as "a""b".
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

void postJSON(OrraNetworkAccess& manager, std::string service, const QUrl& serverRoot, std::string_view path,
              const nlohmann::ordered_json& body, const std::optional<std::string>& bearer,
              std::function<void(BridgeHTTP::Outcome)> done, NetworkFailure::Secrets secrets) {
    // Serialised first: a body that cannot be written fails before anything is sent.
    const std::string payload = body.dump();
    QString base = serverRoot.toString(QUrl::FullyEncoded);
    while (base.endsWith('/')) base.chop(1);
    const std::string_view component = trimmedSlashes(path);
    const QUrl url(base + '/' + QString::fromUtf8(component.data(), static_cast<qsizetype>(component.size())));

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Vantrel-Orra-Studio-Mac/0.6");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    if (bearer) request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(*bearer));
    BridgeHTTP::post(manager, std::move(service), std::move(request), QByteArray::fromStdString(payload), kPostTimeoutMilliseconds,
                     std::move(done), std::move(secrets));
}

std::string jsonCellString(const nlohmann::ordered_json* value) {
    if (value == nullptr || value->is_null()) return {};
    if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
    // Integers are printed through dump, which keeps every digit; floats go through the
    // shortest-text rule.
    if (value->is_number_integer()) return value->dump();
    if (value->is_number_float()) return vantrel::numtext::shortest(value->get<double>());
    if (value->is_string()) return value->get_ref<const std::string&>();
    try {
        return value->dump();
    } catch (const nlohmann::json::exception&) {
        return {}; // text that is not UTF-8 has no JSON form
    }
}

// Rows that are not objects add no columns but still produce a line of empty cells. The cells
// vector is reused across rows because every entry is overwritten for each row.
std::string jsonRowsToCSV(const std::vector<nlohmann::ordered_json>& rows) {
    std::vector<std::string> columns;
    std::unordered_set<std::string> seen;
    for (const nlohmann::ordered_json& row : rows) {
        if (!row.is_object()) continue;
        for (const auto& [key, value] : row.items())
            if (seen.insert(key).second) columns.push_back(key);
    }
    if (columns.empty()) return {};

    std::string csv;
    auto appendLine = [&csv](const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) line += ',';
            appendField(line, fields[i]);
        }
        csv += line;
        csv += '\n';
    };
    appendLine(columns);
    std::vector<std::string> cells(columns.size());
    for (const nlohmann::ordered_json& row : rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const nlohmann::ordered_json* value = nullptr;
            if (row.is_object())
                if (auto found = row.find(columns[i]); found != row.end()) value = &*found;
            cells[i] = jsonCellString(value);
        }
        appendLine(cells);
    }
    return csv;
}

} // namespace orra::OrraBridgeSupport
