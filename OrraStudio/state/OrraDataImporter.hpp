#pragma once

// The import panel: the file types it offers and the file it yields. The
// state reads that file through the engine's single import entry point, on a
// worker thread.

#include "OrraStudio/state/FileDialogs.hpp"

#include <filesystem>
#include <optional>

namespace orra::OrraDataImporter {

// "Import Data": the extensions the import reads, from its one list of
// formats (SpreadsheetImporter::readableExtensions), so the panel never
// offers a file the import then refuses; other file types allowed too (a file
// without an extension is read as delimited text), one file. Every offered
// type is a file here (a survey package is a JSON file, a field package a ZIP
// file), so the panel chooses files only: in folder mode it would grey every
// data file out.
OpenPanelRequest importPanelRequest();

// Shows the import panel; absent when it is cancelled or yields no file.
std::optional<std::filesystem::path> pickFile(FileDialogs& dialogs);

} // namespace orra::OrraDataImporter
