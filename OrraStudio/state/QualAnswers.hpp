#pragma once

// The answers of the text variables: a text column's cells that, trimmed, are
// neither empty nor a missing-value marker (a short row reads as ""). Pure
// helpers of the workspace state, which keeps what they read per column for
// the cells in hand (here for a small table, on a worker for a large one).

#include "VantrelCore/dataset/ImportedDataset.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orra::QualAnswers {

// The rows of one column's answers, in row order.
using Rows = std::shared_ptr<const std::vector<std::int64_t>>;

// Whether the cell is an answer.
bool isAnswer(const vantrel::ImportedDataset& dataset, std::size_t row, std::size_t column);

// The cell of the row under the first column with that header, untrimmed;
// "" when there is no such column or row, or the row is shorter.
std::string cellText(const vantrel::ImportedDataset& dataset, std::int64_t row, const std::string& header);

// The columns of the text variables, each once (a name repeated, or two
// variables of one header, is the first column with that header).
std::vector<std::size_t> textColumns(const vantrel::ImportedDataset& dataset);

// The answer rows of each column given, read where the cells lie. Once a stop
// is asked for it returns what it has read so far, incomplete (the caller drops it).
std::map<std::size_t, Rows> answerRows(const vantrel::ImportedDataset& dataset, const std::vector<std::size_t>& columns,
                                       std::stop_token stop = {});

// Whether the row is among the rows (sorted).
bool holds(const std::vector<std::int64_t>& rows, std::int64_t row);

} // namespace orra::QualAnswers
