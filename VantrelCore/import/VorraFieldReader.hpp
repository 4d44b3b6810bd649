#pragma once

// Reader for field packages (".vorrafield"): a ZIP archive whose
// "manifest.json" describes a field study. The cases become rows; their
// metadata fields, the instrument's ratings, the linked follow-ups and the
// open answers the columns.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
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

// Why a field package cannot be read: one sentence, the same on every road
// that reads a package (the tablet import, the field studio's Open package,
// the draft, the browser-hosted workspace's bridge).
class FieldPackageRefusal : public UserFacingError {
public:
    enum class Case { notAZipFile, noManifest, damaged, manifestTooLarge, notJSON, notAnObject };
    Case refusalCase() const { return case_; }

    static FieldPackageRefusal notAZipFile();
    static FieldPackageRefusal noManifest();
    static FieldPackageRefusal damaged(const ZipArchiveReader::ZipError& error);
    static FieldPackageRefusal manifestTooLarge(std::uint64_t size, std::uint64_t limit);
    static FieldPackageRefusal notJSON();
    static FieldPackageRefusal notAnObject();
    // The refusal a ZIP reader's error is: not a ZIP archive, or damaged.
    static FieldPackageRefusal of(const ZipArchiveReader::ZipError& error);

private:
    FieldPackageRefusal(Case c, const std::string& sentence) : UserFacingError(sentence), case_(c) {}
    Case case_;
};

namespace VorraFieldReader {

// The memory the reading of a manifest may take in a package of
// `archiveSize` bytes: 512 MiB and 1,024 bytes a byte of the package. It
// bounds the text and its parsed form together (the form every road builds
// is many times the text for a dense manifest: an empty object takes some 30
// times its bytes), so it is the one limit of a manifest: one whose stated
// size passes it is refused unread, and one whose reading would pass it is
// refused once the count (manifestMemory) of what has inflated of it passes
// it, before any of its text is held. The refusal names the manifest's size
// and, for the count, the size a manifest of its density may have.
std::uint64_t manifestMemoryBudget(std::uint64_t archiveSize);
// The bytes a manifest's reading takes at most, counted in one pass over the
// text without parsing it: the text, and the larger of its parsed form (each
// value, member, list and text at what the parsed form gives it) and the
// field studio's records of it, as each road holds one or the other.
std::uint64_t manifestMemory(std::string_view manifest);
// Test seam: the budget's fixed 512 MiB divided by `divisor` (1: as it is),
// so that a package a hundredth of a study's size, say, is decided as that
// study would be.
void scaleBudgetForTesting(std::uint64_t divisor);

// The package's "manifest.json": the last member of that name, as every ZIP
// reader (Python's zipfile among them) takes it. FieldPackageRefusal when
// there is none.
const ZipArchiveReader::Entry& manifestEntry(const ZipArchiveReader::Directory& package);

// The stage the stop checks of a package's reading name
// (Cancellation::checkpoint): one before each member, manifest record and
// medium it counts, reads or compares, so that a stop (a quit) ends the
// reading of a package of many media at its next one.
inline constexpr std::string_view kReadingStage = "field package";

// The bytes of the package's manifest, checked against its size and CRC-32,
// once the whole package is found sound: every road that reads a package
// takes it so, and so accepts and refuses the same packages with the same
// sentence. FieldPackageRefusal when there is no manifest, when its stated
// size or its reading would pass manifestMemoryBudget, when it is damaged,
// or when another member is: all the others are read once, in
// package order, within an import's ZIP budget (ZipArchiveReader::ReadBudget),
// each checked against its size and CRC-32, so that a member in a method
// the reader does not read (bzip2, LZMA, deflate64), a damaged one or more
// than the budget refuses the package.
std::string manifestBytes(ZipArchiveReader::Directory& package);

// The manifest's JSON as every road reads it: a UTF-8 byte order mark
// before it passed over, one pass of the pull reader, a later member of one
// key replacing the earlier, every number kept as written
// (json::numberKeepingLiteral), nothing but white space after it.
// FieldPackageRefusal when it is no JSON text or its top level no object.
nlohmann::json manifestValue(std::string_view manifest);
// Checks that a manifest reads as manifestValue reads it (the same parse,
// without building its DOM) and that its reading keeps within the memory
// budget of any package that holds it stored: FieldPackageRefusal when it
// does not. A writer checks its manifest so before the package replaces a
// file.
void checkManifest(std::string_view manifest);
// The manifest text without a UTF-8 byte order mark before it.
std::string_view withoutByteOrderMark(std::string_view manifest);

// The participant ID of a case that states none, as the field studio shows
// it: "P" and its place among the cases (from 1), in at least three digits.
std::string positionalCaseID(std::size_t place);

// The package's table. FieldPackageRefusal when the bytes are no package
// whose manifest reads; TableTooLargeError when cases x columns would pass
// the table's limits or be mostly cells the manifest does not state.
VorraFieldPackage read(std::string_view bytes);

// The table of a manifest already read (manifestValue); `packageSize` the
// size of the package it came from, for the padding check.
VorraFieldPackage readManifest(const nlohmann::json& root, std::uint64_t packageSize);

} // namespace VorraFieldReader

} // namespace vantrel
