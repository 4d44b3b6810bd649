#include "VantrelCore/import/ValueLabels.hpp"

#include <algorithm>
#include <stdexcept>

namespace vantrel {

std::optional<std::string> EmptiedCodes::nameOf(const std::string& code, std::optional<double> number) const {
    if (auto found = named.find(code); found != named.end()) return found->second;
    if (range && number && range->first <= *number && *number <= range->second) return code;
    return std::nullopt;
}

const std::string* ValueLabels::find(const std::string& value) const {
    for (auto set = sets_.rbegin(); set != sets_.rend(); ++set)
        if (auto found = (*set)->find(value); found != (*set)->end()) return &found->second;
    return nullptr;
}

const std::string& ValueLabels::at(const std::string& value) const {
    if (const std::string* label = find(value)) return *label;
    throw std::out_of_range("no value label for " + value);
}

bool ValueLabels::empty() const {
    return std::all_of(sets_.begin(), sets_.end(), [](const auto& set) { return set->empty(); });
}

ValueLabels::Map ValueLabels::merged() const {
    if (sets_.size() == 1) return *sets_.front();
    Map all;
    for (const auto& set : sets_)
        for (const auto& [value, label] : *set) all[value] = label;
    return all;
}

} // namespace vantrel
