// Decodes arbitrary bytes as "qual/workspace.json". A refusal must be a
// decoding error; anything that decodes must survive encode -> decode
// unchanged, be laid out exactly as the DOM dump lays it out, and agree with a plain DOM
// reading of the same text under the same rules (the streaming reader reads
// the coded answers by its own path, so the two must not drift apart).

#include "project-model/qual/OrraQualWorkspace.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace orra;
using vantrel::json::Value;

template <typename R> void readList(const Value& root, std::string_view key, std::vector<R>& out) {
    if (auto list = root.optional(key))
        for (std::size_t i = 0, n = list->size(); i < n; ++i) out.push_back(R::fromJSON(list->element(i)));
}

// The reading rules over a DOM: tolerant top level, strict records.
OrraQualWorkspace readDOM(const nlohmann::json& dom, std::chrono::sys_seconds loadTime) {
    const Value root(dom, OrraQualWorkspaceJSON::kRecord);
    root.requireObject();
    OrraQualWorkspace w;
    w.formatVersion = root.optionalInt("formatVersion").value_or(OrraQualWorkspace::currentVersion);
    w.selectedVariableName = root.optionalString("selectedVariableName");
    readList(root, "codes", w.codes);
    readList(root, "themes", w.themes);
    readList(root, "applications", w.applications);
    readList(root, "quotes", w.quotes);
    if (auto trust = root.optional("trustworthiness"))
        w.trustworthiness = OrraQualTrustworthinessRecord::fromJSON(*trust);
    w.updatedAt = root.optionalDate("updatedAt").value_or(loadTime);
    return w;
}

// Whether some object repeats a key: the DOM keeps the last value while the
// streaming reader may already have refused an earlier one, so such text is
// left out of the comparison.
class DuplicateKeyFinder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        keys_.emplace_back();
        return true;
    }
    bool end_object() override {
        keys_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool key(string_t& k) override {
        if (!keys_.back().insert(k).second) found = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool found = false;

private:
    std::vector<std::set<std::string>> keys_;
};

bool hasDuplicateKeys(std::string_view input) {
    DuplicateKeyFinder finder;
    nlohmann::json::sax_parse(input.begin(), input.end(), &finder, nlohmann::json::input_format_t::json, false);
    return finder.found;
}

std::size_t depth(const nlohmann::json& value) {
    std::size_t deepest = 0;
    if (value.is_structured())
        for (const auto& child : value) deepest = std::max(deepest, depth(child));
    return value.is_structured() ? deepest + 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto loadTime = std::chrono::sys_seconds(std::chrono::seconds(1741185000));
    std::optional<OrraQualWorkspace> first;
    try {
        first = OrraQualWorkspaceJSON::decode(input, loadTime);
    } catch (const vantrel::json::JSONDecodingError&) {}

    // The same text through the DOM (depth checked here: the DOM is built
    // recursively only for shallow text).
    const nlohmann::json dom = nlohmann::json::parse(input.begin(), input.end(), nullptr, false);
    if (!dom.is_discarded() && depth(dom) < OrraQualWorkspaceJSON::kMaximumNestingDepth && !hasDuplicateKeys(input)) {
        std::optional<OrraQualWorkspace> reference;
        try {
            reference = readDOM(dom, loadTime);
        } catch (const vantrel::json::JSONDecodingError&) {}
        if (first.has_value() != reference.has_value()) std::abort();
        if (first && !(*first == *reference)) std::abort();
    } else if (dom.is_discarded() && first) {
        std::abort(); // text that is not JSON was accepted
    }
    if (!first) return 0;

    const std::string encoded = OrraQualWorkspaceJSON::encode(*first);
    if (encoded != nlohmann::json::parse(encoded).dump(2)) std::abort(); // nlohmann's layout, keys sorted
    std::optional<OrraQualWorkspace> second;
    try {
        second = OrraQualWorkspaceJSON::decode(encoded, loadTime);
    } catch (const vantrel::json::JSONDecodingError&) {
        std::abort(); // our own output must always read back
    }
    if (!(*second == *first)) std::abort();
    return 0;
}
