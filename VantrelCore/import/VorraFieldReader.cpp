#include "VantrelCore/import/VorraFieldReader.hpp"

#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace vantrel {

namespace {

using Json = nlohmann::json;

// Absent and null give the empty text; nested values their JSON text.
std::string stringify(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
    if (value->is_number()) return json::numberCellText(*value);
    return value->dump();
}

// The case fields the workspace writes, in the order they lead the table.
constexpr std::array<std::string_view, 4> kFixedMetadataOrder = {"participantID", "groupRole", "siteLocation",
                                                                 "sessionDate"};

std::size_t fixedPlace(const std::string& key) {
    auto it = std::find(kFixedMetadataOrder.begin(), kFixedMetadataOrder.end(), key);
    return static_cast<std::size_t>(it - kFixedMetadataOrder.begin()); // size() when outside the fixed order
}

// Fixed fields first in their order; the rest keep their first-met order.
bool metadataKeyPrecedes(const std::string& a, const std::string& b) {
    const std::size_t pa = fixedPlace(a);
    if (pa == kFixedMetadataOrder.size()) return false;
    return pa < fixedPlace(b);
}

// The answer a response carries, first non-null value in this order.
const Json* answerValue(const Json& response) {
    for (const char* key : {"likertValue", "numericValue", "choiceValue"})
        if (const Json* v = json::member(response, key); v && !v->is_null()) return v;
    return nullptr;
}

} // namespace

std::optional<std::string> VorraFieldReader::manifestBytes(ZipArchiveReader::Directory& package) {
    const ZipArchiveReader::Entry* entry = package.find("manifest.json");
    if (!entry) return std::nullopt;
    // The manifest is parsed whole, and its parsed form takes many times its
    // text: it may hold 8 MiB and eight times the package's size, no more.
    const std::uint64_t limit = (std::uint64_t{8} << 20) + 8 * package.archiveSize();
    const auto declared = static_cast<std::uint64_t>(entry->method == 0 ? entry->compressedSize : entry->uncompressedSize);
    if (declared > limit) return std::nullopt;
    return package.data(*entry);
}

std::optional<VorraFieldPackage> VorraFieldReader::read(std::string_view bytes) {
    std::optional<std::string> manifest;
    try {
        ZipArchiveReader::Directory package(bytes);
        manifest = manifestBytes(package);
    } catch (const ZipArchiveReader::ZipError& error) {
        if (error.errorCase() == ZipArchiveReader::ZipError::Case::notAZipFile) return std::nullopt;
        throw; // a damaged package is said to be one
    }
    if (!manifest) return std::nullopt;
    Json root;
    try {
        root = json::parseKeepingIntegerDigits(*manifest, "field package manifest");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!root.is_object()) return std::nullopt;

    const std::string* format = json::stringMember(root, "format");
    const bool namesFormat = format && text::lowercased(*format).find("vorrafield") != std::string::npos;
    if (!namesFormat && !root.contains("cases")) return std::nullopt;

    VorraFieldPackage package;
    if (const Json* study = json::member(root, "study"))
        if (const std::string* title = json::stringMember(*study, "title")) package.title = *title;

    std::vector<std::string> items;
    if (const Json* instrument = json::member(root, "quantInstrument"); instrument && instrument->is_array())
        for (const Json& item : *instrument) {
            const std::string* id = json::stringMember(item, "id");
            if (!id) continue;
            items.push_back(*id);
            if (const std::string* text = json::stringMember(item, "itemText"); text && !text->empty())
                package.labels[*id] = *text;
        }

    static const Json emptyArray = Json::array();
    const Json* casesValue = json::member(root, "cases");
    const Json& cases = casesValue && casesValue->is_array() ? *casesValue : emptyArray;
    if (cases.empty()) {
        package.notes.push_back("This field package has no cases to import.");
        return package;
    }

    std::vector<std::string> metadataKeys;
    std::set<std::string> seenKeys;
    for (const Json& fieldCase : cases)
        if (const Json* metadata = json::member(fieldCase, "metadata"); metadata && metadata->is_object())
            for (const auto& [key, value] : metadata->items())
                if (seenKeys.insert(key).second) metadataKeys.push_back(key);
    std::stable_sort(metadataKeys.begin(), metadataKeys.end(), metadataKeyPrecedes);

    if (items.empty()) {
        std::set<std::string> seenItems;
        for (const Json& fieldCase : cases)
            if (const Json* responses = json::member(fieldCase, "quantResponses"); responses && responses->is_array())
                for (const Json& response : *responses) {
                    const std::string* id = json::stringMember(response, "id");
                    if (!id || !seenItems.insert(*id).second) continue;
                    items.push_back(*id);
                    if (const std::string* text = json::stringMember(response, "itemText"))
                        package.labels.try_emplace(*id, *text);
                }
    }

    package.headers = metadataKeys;
    package.headers.insert(package.headers.end(), items.begin(), items.end());
    // Every case gets a cell for every key and item; those it does not state
    // are padding, which must fit what the package's size allows.
    const auto rowCount = static_cast<std::int64_t>(cases.size());
    const auto columnCount = static_cast<std::int64_t>(package.headers.size());
    checkTableSize(rowCount, columnCount);
    std::int64_t stated = 0;
    for (const Json& fieldCase : cases) {
        if (const Json* metadata = json::member(fieldCase, "metadata"); metadata && metadata->is_object())
            stated += static_cast<std::int64_t>(metadata->size());
        if (const Json* responses = json::member(fieldCase, "quantResponses"); responses && responses->is_array())
            stated += static_cast<std::int64_t>(responses->size());
    }
    checkPadding(rowCount, columnCount, rowCount * columnCount - std::min(stated, rowCount * columnCount),
                 static_cast<std::int64_t>(bytes.size()));
    package.roles["groupRole"] = "grouping";

    package.rows.reserve(cases.size());
    for (const Json& fieldCase : cases) {
        Row row;
        row.reserve(package.headers.size());
        const Json* metadata = json::member(fieldCase, "metadata");
        for (const std::string& key : metadataKeys)
            row.push_back(metadata && metadata->is_object() ? stringify(json::member(*metadata, key)) : std::string());

        // Later answers to the same item replace earlier ones.
        std::map<std::string, const Json*> answers;
        if (const Json* responses = json::member(fieldCase, "quantResponses"); responses && responses->is_array())
            for (const Json& response : *responses)
                if (const std::string* id = json::stringMember(response, "id")) answers[*id] = &response;
        for (const std::string& id : items) {
            auto it = answers.find(id);
            row.push_back(it == answers.end() ? std::string() : stringify(answerValue(*it->second)));
        }
        package.rows.push_back(std::move(row));
    }
    return package;
}

} // namespace vantrel
