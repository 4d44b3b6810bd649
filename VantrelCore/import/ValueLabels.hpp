#pragma once

// The value labels of one variable: value text -> label. The SPSS and Stata
// readers read each label set once and share it between every variable that
// uses it, so a set named by many variables costs its entries once. A
// variable that several sets name reads them in order: a later set's label
// replaces an earlier one's for the same value.

#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// The labelled codes whose cells the reader leaves empty: SPSS user-missing
// values and Stata's tagged missing values (.a to .z).
struct EmptiedCodes {
    std::map<std::string, std::string> named;         // code text -> its name in a note (".a", or the code itself)
    std::optional<std::pair<double, double>> range;   // an SPSS user-missing range: each code that reads as a number in it

    // The name of a code the reader empties; absent for a code it keeps.
    std::optional<std::string> nameOf(const std::string& code, std::optional<double> number) const;
    bool empty() const { return named.empty() && !range; }
    auto operator<=>(const EmptiedCodes&) const = default;
};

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
    // The sets in the order they were added; variables sharing a set hold the same pointer.
    const std::vector<std::shared_ptr<const Map>>& sets() const { return sets_; }

    const EmptiedCodes& emptied() const { return emptied_; }
    void setEmptied(EmptiedCodes codes) { emptied_ = std::move(codes); }

    bool operator==(const ValueLabels& other) const { return merged() == other.merged() && emptied_ == other.emptied_; }
    bool operator==(const Map& other) const { return merged() == other; }

private:
    std::vector<std::shared_ptr<const Map>> sets_;
    EmptiedCodes emptied_;
};

using ValueLabelsByVariable = std::map<std::string, ValueLabels>;

} // namespace vantrel
