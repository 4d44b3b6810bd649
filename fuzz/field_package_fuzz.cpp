// Any bytes as a field package, on every road that reads one: the tablet
// import (the reader's table, then the dataset builder on it); Open package,
// then Continue to analysis; Open, Save package, then the tablet import and
// Open, Continue again; Save package of the package saved; and the bridge's
// manifest read. The roads must agree: the same refusal sentence on every
// road, or the same rows on every road to analysis, and a second save that
// writes the first byte for byte. A crash, a sanitizer report, runaway
// memory, any exception but the readers' sentences, a row whose width
// differs from the header count, or two roads that part is a finding.
#include "OrraStudio/bridge/core/FieldPackageManifest.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows rowsOf(const vantrel::Table& table) {
    Rows rows;
    for (std::size_t r = 0; r < table.size(); ++r) rows.emplace_back(table[r].begin(), table[r].end());
    return rows;
}

// The tablet import's dataset rows; none for a package without a row.
std::optional<Rows> tabletRows(std::string_view bytes) {
    std::optional<vantrel::VorraFieldPackage> table;
    try {
        table = vantrel::VorraFieldReader::read(bytes);
    } catch (const vantrel::TableTooLargeError&) {
        return std::nullopt;
    }
    for (const auto& row : table->rows)
        if (row.size() != table->headers.size()) __builtin_trap();
    if (!table->hasEmbeddedData()) return Rows{};
    const vantrel::ImportedDataset dataset =
        vantrel::StatPackageImporter::build(table->title, table->headers, table->labels, std::move(table->rows));
    if (dataset.headers.size() != table->headers.size() || dataset.variables.size() != dataset.headers.size())
        __builtin_trap();
    return rowsOf(dataset.rows);
}

std::optional<Rows> continueRows(const orra::OrraFieldWorkspace& workspace) {
    const std::optional<vantrel::ImportedDataset> dataset = orra::VorraFieldArchive::importedDataset(workspace);
    return dataset ? rowsOf(dataset->rows) : Rows{};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> refusal;
    std::optional<Rows> tablet;
    try {
        tablet = tabletRows(bytes);
    } catch (const vantrel::FieldPackageRefusal& refused) {
        refusal = refused.what();
    }
    // The bridge refuses a manifest with the same sentence.
    try {
        vantrel::ZipArchiveReader::Directory directory(bytes);
        (void)orra::FieldPackageManifest::checkForReading(vantrel::VorraFieldReader::manifestBytes(directory));
        if (refusal) __builtin_trap();
    } catch (const orra::OrraV6ShellError& error) {
        if (!refusal || error.message() != *refusal) __builtin_trap();
    } catch (const vantrel::UserFacingError&) {
        if (!refusal) __builtin_trap();
    }
    try {
        const orra::OrraFieldWorkspace opened = orra::VorraFieldArchive::readPackageBytes(bytes);
        if (refusal) __builtin_trap(); // read by the studio, refused by the tablet import
        const std::optional<Rows> continued = continueRows(opened);
        // A table past the limits on one road is past them on every road.
        if (tablet && continued != tablet) __builtin_trap();
        const std::string saved = orra::VorraFieldArchive::packageBytes(opened, "2026-03-02T10:00:00Z");
        if (tablet && tabletRows(saved) != tablet) __builtin_trap();
        const orra::OrraFieldWorkspace reopened = orra::VorraFieldArchive::readPackageBytes(saved);
        if (tablet && continueRows(reopened) != tablet) __builtin_trap();
        if (orra::VorraFieldArchive::packageBytes(reopened, "2026-03-02T10:00:00Z") != saved) __builtin_trap();
    } catch (const orra::VorraFieldArchiveError& error) {
        // Refused alike, or a media member the tablet import does not read is damaged.
        if (error.errorCase() != orra::VorraFieldArchiveError::Case::writeFailed && refusal && *refusal != error.what())
            __builtin_trap();
        if (error.errorCase() == orra::VorraFieldArchiveError::Case::unreadablePackage && !refusal) __builtin_trap();
    } catch (const vantrel::UserFacingError&) {
    }
    return 0;
}
