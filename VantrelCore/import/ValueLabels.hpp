#pragma once

// The value labels of one variable: value text -> label. The SPSS and Stata
// readers read each label set once and share it between every variable that
// uses it, so a set named by many variables costs its entries once. A
// variable that several sets name reads them in order: a later set's label
// replaces an earlier one's for the same value.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

class ValueLabels {
public:
    using Map = std::map<std::string, std::string>;

    ValueLabels() = default;
    explicit ValueLabels(std::shared_ptr<const Map> set) { add(std::move(set)); }

    void add(std::shared_ptr<const Map> set) { sets_.push_back(std::move(set)); }

    // The label of a value, or null when no set has one.
    const std::string* find(const std::string& value) const;
    // As find; throws std::out_of_range when there is none.
    const std::string& at(const std::string& value) const;
    bool empty() const;
    // All sets as one map (a copy).
    Map merged() const;

    bool operator==(const ValueLabels& other) const { return merged() == other.merged(); }
    bool operator==(const Map& other) const { return merged() == other; }

private:
    std::vector<std::shared_ptr<const Map>> sets_;
};

using ValueLabelsByVariable = std::map<std::string, ValueLabels>;

} // namespace vantrel
