#pragma once

// The words for the columns of numbers no figure reads
// (DataVariable::isUnreadNumberColumn): numbers written with decimal commas
// or thousands marks, which the number rule reads as text. A figure over the
// rest of such a column would describe only the cells that happen to be
// written otherwise, so none is given; each screen and report section that
// would show one names the columns instead, with how to re-save the file.

#include "VantrelCore/dataset/DataVariable.hpp"

#include <span>
#include <string>

namespace vantrel::UnreadNumbers {

// "“Height” and “Age” write their numbers with decimal commas, which are
// read as text, not numbers: no figure is given for them, as it would leave
// out every number written so. To read them, save the file with full stops
// as decimal points (…) and import it again."; empty for no columns.
// `examples`, the first cells left unread, are quoted after the writing:
// "with decimal commas ("173,5", "18,25")".
std::string sentence(std::span<const DataVariable* const> columns, std::span<const std::string> examples = {});

} // namespace vantrel::UnreadNumbers
