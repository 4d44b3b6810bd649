#pragma once

// Reader for field packages (".vorrafield"): a ZIP archive whose
// "manifest.json" describes a field study. The cases become rows; their
// metadata fields, the instrument's ratings, the linked follow-ups and the
// open answers the columns.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct VorraFieldPackage {
    std::string title;
    // The case details' field names; then the instrument's items, each named
    // by its text (its id when it has none); then a column for each linked
    // item's follow-up, named by its prompt; then one for each open prompt,
    // named by its text (or id). The import makes repeated names unique.
    std::vector<std::string> headers;
    std::vector<Row> rows; // one per case with an answer, one text per header
    std::map<std::string, std::string> labels;  // an item's column -> item text
    // Column name (as the import makes it unique) -> role raw value: the group
    // field "grouping", each follow-up and open-answer column "text_response".
    std::map<std::string, std::string> roles;
    std::vector<std::string> notes;

    VorraFieldPackage() = default;
    VorraFieldPackage(std::string title, std::vector<std::string> headers, std::vector<Row> rows,
                      std::map<std::string, std::string> labels, std::map<std::string, std::string> roles,
                      std::vector<std::string> notes)
        : title(std::move(title)), headers(std::move(headers)), rows(std::move(rows)), labels(std::move(labels)),
          roles(std::move(roles)), notes(std::move(notes)) {}

    bool hasEmbeddedData() const { return !headers.empty() && !rows.empty(); }

    bool operator==(const VorraFieldPackage&) const = default;
};

namespace VorraFieldReader {

// Absent when the bytes are not a ZIP archive with a "manifest.json" entry
// holding a recognisable field-study manifest, or when that manifest inflates
// to more than 8 MiB and eight times the package's size. Throws
// ZipArchiveReader::ZipError when the archive is damaged (its manifest does
// not match its checksum, say), and TableTooLargeError when cases x columns
// would pass the table's limits or be mostly cells the manifest does not state.
std::optional<VorraFieldPackage> read(std::string_view bytes);

// The bytes of the package's "manifest.json" (the first entry of that name),
// checked against its size and CRC-32 (ZipError). Absent when there is none,
// or when it holds more than its parsed form may take for a package of the
// archive's size: 8 MiB and eight times that size.
std::optional<std::string> manifestBytes(ZipArchiveReader::Directory& package);

} // namespace VorraFieldReader

} // namespace vantrel
