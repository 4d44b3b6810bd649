#pragma once

// The field package: a ".vorrafield" file that carries one field study between
// machines (and to and from the tablet app). A stored ZIP archive holding
// "manifest.json" (the study, both instruments and every case) and the media
// files under "audio/", "pencil-notes/", "artifacts/" or "media/".
//
// The writer follows the package format exactly; the reader is tolerant: a
// missing or mistyped value takes its default, a wrongly typed element of a
// list is skipped, and only a package without a readable manifest object is
// refused. Synchronous, on the caller's thread; no shared state.

#include "project-model/field/OrraFieldWorkspace.hpp"

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VantrelCore/import/VorraFieldReader.hpp"

namespace orra {

// what() is the sentence shown to the user.
class VorraFieldArchiveError : public vantrel::UserFacingError {
public:
    enum class Case { writeFailed, unreadablePackage, damagedPackage };

    static VorraFieldArchiveError writeFailed(std::string reason);
    // A package no road reads, with the sentence every road gives for it:
    // damagedPackage for a damaged archive (an entry that does not match
    // its checksum, say), unreadablePackage for any other refusal.
    static VorraFieldArchiveError refused(const vantrel::FieldPackageRefusal& refusal);

    Case errorCase() const { return case_; }
    // The reason of writeFailed.
    const std::optional<std::string>& reason() const { return reason_; }

private:
    VorraFieldArchiveError(Case errorCase, const std::string& message) : UserFacingError(message), case_(errorCase) {}

    Case case_;
    std::optional<std::string> reason_;
};

namespace VorraFieldArchive {

inline constexpr std::string_view packageExtension = "vorrafield";

// No package replaces a file unless its manifest reads as every road reads
// it (vantrel::VorraFieldReader::checkManifest): every writer of a package
// checks its manifest so. VorraFieldArchiveError::writeFailed, its reason
// naming the reader's refusal, when it would not.
void checkWrittenManifest(std::string_view manifest);

// Writes the workspace as a package, atomically: a failed write leaves an
// existing file as it was. Throws VorraFieldArchiveError::writeFailed (the
// reason "Could not encode manifest." for a text that is not UTF-8, or the
// system's reason), also for a package beyond the ZIP format's field widths,
// and with OrraMediaReadError's sentence when media that lie in the package
// the study was opened from can no longer be read from it.
// A media file is written under its folder's name: that of the folder it was
// read from when its name keeps one ("artifacts/P001.png", see readPackage),
// else that of the last case reference to it, "media/" when none refers to it.
// Every file gets a name of its own in the package (a later file of a name
// already written is numbered: "artifacts/plan-2.pdf"), and each case
// reference is written with the name of the file it names: the file of
// exactly its text, else the one read from its kind's folder, else the first
// of its bare name.
// A numeric answer is a JSON number only when that number keeps every digit
// typed (see vantrel::numtext::decimalValue); otherwise it is written as its text.
// What a record read from a package kept of it (OrraFieldPackageKeys) is
// written back: the package's own keys, and its values as read while the
// record still holds what they were read as.
void writePackage(const OrraFieldWorkspace& workspace, const std::filesystem::path& to);

// The package writePackage would write at the export time `exportedAt`, in
// memory; the same failures.
std::string packageBytes(const OrraFieldWorkspace& workspace, const std::string& exportedAt);

// The workspace as a package written at `exportedAt` records it: every consent
// given and every field note written without a recorded time takes that time,
// every field note written without an id a new one; recorded times and ids
// stay as they are. The writer writes this; a study kept after its save keeps
// the same times and ids at every later save.
OrraFieldWorkspace stampedForExport(OrraFieldWorkspace workspace, const std::string& exportedAt);
// The same in place; whether anything was stamped.
bool stampForExport(OrraFieldWorkspace& workspace, const std::string& exportedAt);
// The times and note ids `stamped` (a case as stampedForExport made it)
// records, put into `fieldCase` where it records none, for a case edited
// since it was stamped; whether anything was put in.
bool carryExportStamps(const OrraFieldCase& stamped, OrraFieldCase& fieldCase);

// Whether the two studies make the same package: the same manifest (at one
// export time) and the same media under the same names. A study that records
// no time or note id where its package would (see stampedForExport) makes
// none the same as another's, nor does one whose media can no longer be read.
bool samePackageContent(const OrraFieldWorkspace& a, const OrraFieldWorkspace& b);
// For tests that check which thread does the work, or hold it there: called
// on that thread as every samePackageContent ("compare") and writePackage
// ("write") begins. Set it while no such work runs.
void setWorkProbeForTesting(std::function<void(std::string_view work)> probe);

// The bare names the cases refer to that no media file of the workspace is,
// each once, in walk order: a package read without them, or a study whose
// file is gone, keeps the reference and lacks the file.
std::vector<std::string> missingMedia(const OrraFieldWorkspace& workspace);

// The manifest object written for the workspace at the export time `exportedAt`
// (its text becomes "exportedAt" and, through stampedForExport, the time of
// every consent and field note that records none).
nlohmann::json manifest(const OrraFieldWorkspace& workspace, const std::string& exportedAt);

// The text with white space and line breaks trimmed from its ends only: the
// words stay as typed, line breaks, tabs and runs of spaces inside included.
std::string clean(std::string_view text);

// `name` when `taken` does not hold it yet, else the first of "name-2",
// "name-3", … (the number before the extension: "artifacts/plan-2.pdf") that
// neither `taken` nor `reserved` holds; the name returned joins `taken`.
// Media written or read under one name each are kept apart so.
std::string uniqueName(std::string_view name, std::set<std::string, std::less<>>& taken,
                       const std::set<std::string, std::less<>>& reserved = {});

// The last path component: the text after the last "/".
std::string_view bareName(std::string_view fileName);
// A bare name that is safe as a file name of its own: not "", "." or "..",
// and holding no "/", "\" or NUL. Media under any other name are never
// written or loaded.
bool isSafeMediaName(std::string_view name);

// Reads a package through its central directory, read once: the manifest,
// in one pass without a DOM (VorraFieldManifestReader: integers past the
// 64-bit range as their digits; a case detail written as a number, such as a
// participant 1001, as its digits; each record keeping what its object held
// beyond it), then each media file a case refers to, looked up in its kind's
// folder first, each read once to check it and let go: the study keeps where
// it lies in the package (OrraPackageMedia, the file held open), and writes
// copy it from there. Two such files with one bare name are both kept, each under its name
// in the package. Members of exactly one name are kept apart too: the k-th
// reference that finds such a name reads the k-th of them, under a numbered
// name ("plan-2.pdf") that the reference takes. Every entry read is checked against its CRC-32. Throws the
// file's read error (a regular file only) and VorraFieldArchiveError::refused
// for a package no road reads (the manifest read as the tablet import reads
// it, vantrel::VorraFieldReader): nothing of such a package is read. Memory
// stays within the entries' bounds (the manifest VorraFieldReader's
// manifestMemoryBudget; the media and other members, read together within 256 MiB
// or 128 x size when more, are not held). Every other member is kept in
// `packageMembers`.
// Before the read, the temporaries that writers of this package killed before
// their rename left beside it are removed (never one a live writer holds).
OrraFieldWorkspace readPackage(const std::filesystem::path& from);
// The same on bytes already in memory, of which the study keeps a copy
// when it has media (for tests and the fuzz target).
OrraFieldWorkspace readPackageBytes(std::string_view bytes);

// The cases as a dataset, through the engine's field-package import of the
// study's manifest alone, packed in memory: no media are written. Absent when
// the manifest cannot be written or imported, or yields no column or row.
// Touches nothing shared: callers may run it on any thread. Under a
// Cancellation scope a stop ends it at its next case written or record read
// (checks of VorraFieldReader::kReadingStage): OperationCancelled.
std::optional<vantrel::ImportedDataset> importedDataset(const OrraFieldWorkspace& workspace);

} // namespace VorraFieldArchive
} // namespace orra
