/*
 * Picks an importer for a file from the lowercased text after the last dot in its name, using one
 * table of extensions and reader functions. The same table yields the format sentence used in
 * error messages and the list of readable extensions. A name with no extension goes to the CSV
 * reader, and an unknown extension throws an error that names the readable formats. importData
 * wraps this and turns running out of memory into TableTooLargeError.
 */
#include "VantrelCore/import/SpreadsheetImporter.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/NumbersImporter.hpp"
#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/XLSXImporter.hpp"
#include "VantrelCore/support/Text.hpp"

#include <iterator>
#include <new>
#include <string_view>

namespace vantrel {

namespace {

using Reader = ImportedDataset (*)(const std::filesystem::path&);

// The one list of what the import reads: each extension with its reader. The
// sentences that name the formats are made from it.
struct Format {
    std::string_view extension;
    Reader read;
};
constexpr Format kFormats[] = {
    {"csv", CSVImporter::importCSV},
    {"tsv", CSVImporter::importCSV},
    {"txt", CSVImporter::importCSV},
    {"xlsx", XLSXImporter::importXLSX},
    {"numbers", NumbersImporter::importNumbers},
    {"sav", StatPackageImporter::importSPSS},
    {"dta", StatPackageImporter::importStata},
    {"vorra", StatPackageImporter::importVorra},
    {"vorrafield", StatPackageImporter::importVorraField},
};

} // namespace

SpreadsheetImportError SpreadsheetImportError::unsupportedFileType(const std::string& extension) {
    const std::string imports = "Vantrel Studio imports " + SpreadsheetImporter::readableFormats();
    // Older Excel files get a hint to resave as .xlsx instead of the generic sentence.
    if (extension == "xls")
        return {imports + ". Save this older Excel .xls file as .xlsx, then import it again.", extension};
    return {imports + ", not ." + extension + " files.", extension};
}

namespace SpreadsheetImporter {

std::string readableFormats() {
    std::string list;
    const std::size_t count = std::size(kFormats);
    for (std::size_t index = 0; index < count; ++index) {
        // Each entry after the first is preceded by a separator, and the last by " and ", so three
        // entries a, b, c give ".a, .b and .c files".
        if (index > 0) list += index + 1 == count ? " and " : ", ";
        list += ".";
        list += kFormats[index].extension;
    }
    return list + " files";
}

std::vector<std::string_view> readableExtensions() {
    std::vector<std::string_view> extensions;
    for (const Format& format : kFormats) extensions.push_back(format.extension);
    return extensions;
}

std::string lowercasedExtension(const std::filesystem::path& location) {
    const std::string name = location.filename().string();
    // The last dot counts and only the file name is searched, so "data.tar.CSV" gives "csv" and a
    // dot in a folder name is ignored.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    return text::lowercased(std::string_view(name).substr(dot + 1));
}

namespace {

ImportedDataset importByExtension(const std::filesystem::path& from) {
    const std::string extension = lowercasedExtension(from);
    // This covers names without a dot and names ending in one, such as "data.".
    if (extension.empty()) return CSVImporter::importCSV(from);
    for (const Format& format : kFormats)
        if (format.extension == extension) return format.read(from);
    throw SpreadsheetImportError::unsupportedFileType(extension);
}

} // namespace

ImportedDataset importData(const std::filesystem::path& from) {
    try {
        return importByExtension(from);
    } catch (const std::bad_alloc&) {
        // What was built for the file is given back by now.
        throw TableTooLargeError::outOfMemory();
    }
}

} // namespace SpreadsheetImporter
} // namespace vantrel
