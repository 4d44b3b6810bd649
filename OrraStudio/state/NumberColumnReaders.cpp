#include "OrraStudio/state/NumberColumnReaders.hpp"

namespace orra {

// Every reader reads the one way: the reader names only who reads.
vantrel::NumberColumn numberColumn(NumberColumnReader, const vantrel::ImportedDataset& dataset, std::string_view name,
                                   std::stop_token stop) {
    return dataset.numberColumn(name, stop);
}

} // namespace orra
