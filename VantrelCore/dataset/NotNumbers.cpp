#include "VantrelCore/dataset/NotNumbers.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace vantrel {

bool NotNumbers::isNotNumber(std::string_view cell, DecimalMark mark) {
    return !MissingValue::isMissing(cell) && !parseNumber(cell, mark);
}

void NotNumbers::take(std::size_t row, std::string_view cell, DecimalMark mark) {
    if (!isNotNumber(cell, mark)) return;
    countText(cell);
    rows.push_back(row);
    texts.emplace_back(text::trimmedView(cell));
}

void NotNumbers::countText(std::string_view cell) {
    const std::string_view trimmed = text::trimmedView(cell);
    ++count;
    if (first.size() < kNamed && std::find(first.begin(), first.end(), trimmed) == first.end())
        first.emplace_back(trimmed);
}

std::string NotNumbers::namedTexts() const {
    std::string joined;
    for (const std::string& t : first) {
        if (!joined.empty()) joined += ", ";
        joined += "\"" + text::isolated(text::withoutControls(t)) + "\"";
    }
    return joined;
}

std::string NotNumbers::sentence() const {
    if (count <= 0) return {};
    const std::string named = first.empty() ? std::string() : " (" + namedTexts() + ")";
    return count == 1 ? "1 value is not a number" + named + " and was left out."
                      : numtext::integer(count) + " values are not numbers" + named + " and were left out.";
}

bool NotNumbers::isSentence(std::string_view t) {
    return (t.starts_with("1 value is not a number") && t.ends_with(" and was left out.")) ||
           (t.find(" values are not numbers") != std::string_view::npos && t.ends_with(" and were left out."));
}

std::string NotNumbers::note() const {
    if (count <= 0) return {};
    return " (+" + numtext::integer(count) + (count == 1 ? " not a number, left out)" : " not numbers, left out)");
}

void NumberColumn::take(std::string_view cell, DecimalMark mark) {
    const std::size_t row = values.size();
    values.push_back(parseNumber(cell, mark));
    if (!values.back()) notNumbers.take(row, cell, mark);
}

NumberColumn NumberColumn::of(std::span<const std::string> cells, DecimalMark mark) {
    NumberColumn column;
    column.values.reserve(cells.size());
    for (const std::string& cell : cells) column.take(cell, mark);
    return column;
}

} // namespace vantrel
