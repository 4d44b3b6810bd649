#pragma once

// The import panel: the file types it offers and the file it yields. The
// state reads that file through the engine's single import entry point, on a
// worker thread.

#include "OrraStudio/state/FileDialogs.hpp"

#include <filesystem>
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
// file types allowed too, one file. Every offered type is a file here (a
// survey package is a JSON file, a field package a ZIP file), so the panel
// chooses files only: in folder mode it would grey every data file out.
OpenPanelRequest importPanelRequest();

// Shows the import panel; absent when it is cancelled or yields no file.
std::optional<std::filesystem::path> pickFile(FileDialogs& dialogs);

} // namespace orra::OrraDataImporter
