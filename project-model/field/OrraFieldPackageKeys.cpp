#include "project-model/field/OrraFieldPackageKeys.hpp"

#include "VantrelCore/support/JSONDOM.hpp"

namespace orra {

namespace {

constexpr const char* kUnknown = "unknown";
constexpr const char* kAsRead = "asRead";
constexpr const char* kElements = "elements";

// A member of an object; null when missing.
const nlohmann::json* memberOf(const nlohmann::json& object, const std::string& key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool sameMember(const nlohmann::json* a, const nlohmann::json* b) { return a ? b && *a == *b : !b; }

} // namespace

std::optional<OrraFieldPackageKeys> OrraFieldPackageKeys::made(nlohmann::json kept) {
    if (kept.is_null() || kept.empty()) return std::nullopt;
    return OrraFieldPackageKeys(std::make_shared<const nlohmann::json>(std::move(kept)));
}

void OrraFieldPackageKeys::writeInto(nlohmann::json& object) const {
    if (!kept_ || !object.is_object()) return;
    if (const nlohmann::json* groups = memberOf(*kept_, kAsRead)) {
        for (const nlohmann::json& group : *groups) {
            const nlohmann::json& read = group["read"];
            const nlohmann::json& written = group["written"];
            // Every key of the group still written as it was written for the values read.
            bool unchanged = true;
            for (const nlohmann::json* side : {&read, &written})
                for (const auto& [key, value] : side->items())
                    unchanged = unchanged && sameMember(memberOf(object, key), memberOf(written, key));
            if (!unchanged) continue;
            for (const auto& [key, value] : written.items()) object.erase(key);
            for (const auto& [key, value] : read.items()) object[key] = value;
        }
    }
    if (const nlohmann::json* unknown = memberOf(*kept_, kUnknown))
        for (const auto& [key, value] : unknown->items())
            if (!object.contains(key)) object[key] = value;
    if (const nlohmann::json* elements = memberOf(*kept_, kElements))
        for (const auto& [key, list] : elements->items()) {
            nlohmann::json& into = object[key];
            if (into.is_null()) into = nlohmann::json::array();
            if (!into.is_array()) continue;
            for (const nlohmann::json& element : list) into.push_back(element);
        }
}

OrraFieldPackageKeys OrraFieldPackageKeys::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    nlohmann::json kept = nlohmann::json::object();
    if (const auto unknown = value.optional(kUnknown)) {
        unknown->requireObject();
        kept[kUnknown] = unknown->json();
    }
    if (const auto groups = value.optional(kAsRead)) {
        groups->requireArray();
        for (std::size_t i = 0; i < groups->size(); ++i) {
            const vantrel::json::Value group = groups->element(i);
            group.require("read").requireObject();
            group.require("written").requireObject();
        }
        kept[kAsRead] = groups->json();
    }
    if (const auto elements = value.optional(kElements)) {
        elements->requireObject();
        for (const auto& [key, list] : elements->members()) list.requireArray();
        kept[kElements] = elements->json();
    }
    return OrraFieldPackageKeys(std::make_shared<const nlohmann::json>(std::move(kept)));
}

nlohmann::json toJSON(const OrraFieldPackageKeys& keys) { return keys.kept_ ? *keys.kept_ : nlohmann::json::object(); }

bool operator==(const OrraFieldPackageKeys& a, const OrraFieldPackageKeys& b) {
    if (a.kept_ == b.kept_) return true;
    return a.kept_ && b.kept_ && *a.kept_ == *b.kept_;
}

} // namespace orra
