#include "VantrelCore/dataset/UnreadNumbers.hpp"

#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vantrel::UnreadNumbers {

std::string sentence(std::span<const DataVariable* const> columns, std::span<const std::string> examples) {
    if (columns.empty()) return {};
    const bool commas = std::any_of(columns.begin(), columns.end(), [](const DataVariable* v) { return v->decimalCommaCount > 0; });
    const bool thousands =
        std::any_of(columns.begin(), columns.end(), [](const DataVariable* v) { return v->thousandsMarkCount > 0; });
    const bool one = columns.size() == 1;

    std::vector<std::string> quoted;
    for (const DataVariable* column : columns) quoted.push_back("\u201C" + text::withoutControls(column->name) + "\u201D");
    const std::vector<std::string_view> names(quoted.begin(), quoted.end());

    std::string writing = commas && thousands ? "decimal commas and thousands marks"
                          : commas            ? "decimal commas"
                                              : "thousands marks";
    if (!examples.empty()) {
        std::string listed;
        for (const std::string& example : examples)
            listed += (listed.empty() ? "" : ", ") + ("\"" + text::isolated(text::withoutControls(example)) + "\"");
        writing += " (" + listed + ")";
    }
    const std::string resave =
        commas && thousands
            ? "with full stops as decimal points and without thousands separators (in R: write.csv; in Excel: the "
              "decimal separator \".\" under Advanced options and a number format without the 1000 separator)"
        : commas ? "with full stops as decimal points (in R: write.csv; in Excel: the decimal separator \".\" under "
                   "Advanced options)"
                 : "without thousands separators (in Excel: a number format without the 1000 separator)";
    return text::joinedList(names) + (one ? " writes its numbers with " : " write their numbers with ") + writing +
           ", which are read as text, not numbers: no figure is given for " + (one ? "it" : "them") +
           ", as it would leave out every number written so. To read " + (one ? "it" : "them") +
           ", save the file " + resave + " and import it again.";
}

} // namespace vantrel::UnreadNumbers
