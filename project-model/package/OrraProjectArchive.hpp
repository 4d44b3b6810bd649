#pragma once

// The project package (a folder, ".vorra" by the callers' choice) and its
// manifest: create an empty package, open its manifest under the version
// rule, save the manifest. Stateless; runs on the caller's thread.

#include "project-model/package/OrraPackageFolder.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/package/OrraProjectManifest.hpp"

#include <chrono>
#include <filesystem>
#include <string>

namespace orra::OrraProjectArchive {

// The manifest's file name at the package root.
inline constexpr std::string_view kManifestFileName = "manifest.json";

// Creates the package folder (and any missing parent) and writes a new
// manifest into it. A folder left by a creation killed before its manifest was
// in place is cleared first (removeStaleTemporaries), and an empty folder at
// the location is used as it is. Anything else already at the location gives
// writeFailed("A file already exists at this location."); a
// folder that cannot be created gives
// createFailed with the cause ("the folder <parent> cannot be written."). If the manifest cannot be written, the folders this call
// created are removed again (only those, and only while empty), so a retry can
// succeed. `now` is the creation time; tests pass their own. An empty folder
// is adopted only when this account owns it and no other account may write
// it (mode, group, access ACL) or anything made in it (default ACL). A folder
// made here that inherits an ACL from its parent's default ACL loses every
// right it gives another account to write (its reading rights stay) and is
// then held to the same rule (createFailed when it cannot be). Returns
// the new package's folder, held: the caller's further writes go through it.
OrraPackageFolder createEmpty(const std::filesystem::path& at, const std::string& title,
                              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Reads and decodes the manifest, then applies the version rule. A package
// without a manifest file (missing, no folder, or not a regular file) gives
// invalidPackage; a manifest that is there but cannot be read (permissions, an
// I/O error) gives vantrel::FileReadError, so the reason is not taken for a
// foreign folder; one that cannot be decoded gives
// vantrel::json::JSONDecodingError.
OrraProjectManifest loadManifest(const std::filesystem::path& from);

// Writes a copy of the manifest, its updatedAt set to `now` (to the whole
// second), atomically to the package root; creates no folder. The caller's
// manifest is not changed. A failed write gives writeFailed with the system's
// description and leaves the previous manifest as it was; a package folder
// that is not there gives packageMissing.
void saveManifest(const OrraProjectManifest& manifest, const OrraPackageFolder& package,
                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A new package at `to` (nothing may be there) holding the files of the
// package at `from` as they are on disk: the manifest, titled `title`, and
// the files of its area folders, set-aside files included; hidden files (the
// temporaries of writes in progress, the lock record) stay behind. A failure
// removes the new package again and is thrown: the errors of createEmpty,
// vantrel::FileReadError for a file that cannot be read, the write errors.
void copyPackage(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& title,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Removes what writers killed mid-write left in the package (the hidden
// temporaries of atomic writes, see vantrel::Files::writeAtomically) from its
// root and the area folders directly inside it; a write still in progress
// keeps its temporary. A folder without a manifest that held nothing but such
// temporaries (a creation killed before its manifest was in place) goes with
// them, so the project can be created there again. Best effort: never throws.
void removeStaleTemporaries(const std::filesystem::path& projectURL);

} // namespace orra::OrraProjectArchive
