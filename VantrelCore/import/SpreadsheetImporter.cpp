#include "VantrelCore/import/SpreadsheetImporter.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/NumbersImporter.hpp"
#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/XLSXImporter.hpp"
#include "VantrelCore/support/Text.hpp"

#include <new>

namespace vantrel {

SpreadsheetImportError SpreadsheetImportError::unsupportedFileType(const std::string& extension) {
    if (extension == "xls")
        return {"Vantrel Studio imports .xlsx, .numbers, and .csv files. Save this older Excel .xls file as .xlsx, then "
                "import it again.",
                extension};
    return {"Vantrel Studio imports .xlsx, .numbers, and .csv files, not ." + extension + " files.", extension};
}

namespace SpreadsheetImporter {

std::string lowercasedExtension(const std::filesystem::path& location) {
    const std::string name = location.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    return text::lowercased(std::string_view(name).substr(dot + 1));
}

namespace {

ImportedDataset importByExtension(const std::filesystem::path& from) {
    const std::string extension = lowercasedExtension(from);
    if (extension.empty() || extension == "csv" || extension == "txt" || extension == "tsv")
        return CSVImporter::importCSV(from);
    if (extension == "xlsx") return XLSXImporter::importXLSX(from);
    if (extension == "numbers") return NumbersImporter::importNumbers(from);
    if (extension == "sav") return StatPackageImporter::importSPSS(from);
    if (extension == "dta") return StatPackageImporter::importStata(from);
    if (extension == "vorra") return StatPackageImporter::importVorra(from);
    if (extension == "vorrafield") return StatPackageImporter::importVorraField(from);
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
