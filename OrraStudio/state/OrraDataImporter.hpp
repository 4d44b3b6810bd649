#pragma once

// The import panel: the file types it offers and the read of the chosen file
// through the engine's single import entry point.

#include "OrraStudio/state/FileDialogs.hpp"

#include "VantrelCore/dataset/ImportedDataset.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orra::OrraDataImporter {

// One offered type: what it is and the file-name extensions (without the dot)
// that stand for it here.
struct ContentType {
    std::string name;
    std::vector<std::string> extensions;

    bool operator==(const ContentType&) const = default;
};

// In the panel's order: comma-separated text, "csv", tab-separated text, plain
// text, spreadsheet, "xlsx", "xls", "sav", "dta", "vorra", "vorrafield".
const std::vector<ContentType>& importContentTypes();

// "Import Data": the offered extensions (each once, in that order), other
// file types allowed too, files and folders.
OpenPanelRequest importPanelRequest();

// Shows the import panel; absent when it is cancelled. The chosen file is
// read with SpreadsheetImporter::importData, whose errors pass through.
std::optional<vantrel::ImportedDataset> pickAndImport(FileDialogs& dialogs);

} // namespace orra::OrraDataImporter
