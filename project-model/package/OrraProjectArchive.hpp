#pragma once

// The project package (a folder, ".vorra" by the callers' choice) and its
// manifest: create an empty package, open its manifest under the version
// rule, save the manifest. Stateless; runs on the caller's thread.

#include "project-model/package/OrraPackageFolder.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/package/OrraProjectManifest.hpp"

#include "VantrelCore/support/Descriptor.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace orra::OrraProjectArchive {

// The manifest's file name at the package root.
inline constexpr std::string_view kManifestFileName = "manifest.json";

// Creates the package folder (and any missing parent) and writes a new
// manifest into it. A folder left by a creation killed before its manifest was
// in place is cleared first (removeStaleTemporaries), and an empty folder at
// the location is used as it is. Every folder of the package, made or
// adopted, keeps one rule: no other account may write in it (mode, group,
// access ACL) or in anything made in it (default ACL). An empty folder is
// adopted only when this account owns it and it keeps the rule; otherwise
// writeFailed with the reason ("The empty folder at this location belongs to
// another account.", "Other accounts may write in the empty folder at this
// location (<why>), so they could change the project's files. Choose another
// place."), and anything else at the location gives writeFailed("A file
// already exists at this location."). Each folder made here, the missing
// parents included, is made writable by this account alone whatever the
// umask, and one that inherits an ACL from its parent's default ACL loses
// every right it gives another account to write (its reading rights stay);
// it is then held to the rule (createFailed when it cannot be). A folder that
// cannot be created gives createFailed with the cause ("the folder <parent>
// cannot be written."). If the manifest cannot be written, the folders this
// call created are removed again (only those, and only while empty), so a
// retry can succeed. `now` is the creation time; tests pass their own.
// Returns the new package's folder, held: the caller's further writes go
// through it.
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

// A new package of several files, made out of sight and put at its name
// whole: its folder is made as createEmpty makes one, but as a hidden sibling
// of `at` (".<name>.making-" and eight random characters), the caller writes
// its files there through folder(), and place() renames it to `at` (never
// over anything but an empty folder of this account's that createEmpty would
// adopt), so a stop at any moment (a crash, a kill, a power cut) leaves the
// whole package at `at` or nothing there. Anything at `at` that createEmpty
// would refuse is refused at once, before anything is made. A package not
// placed is removed when this goes; one left by a process killed while it
// made it (nobody holds its lock) is removed by the next making of the same
// name. Failures name `at`, never the hidden folder; a place refused says why,
// as createEmpty's refusals do.
class PackageInMaking {
public:
    PackageInMaking(const std::filesystem::path& at, const std::string& title,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    ~PackageInMaking();
    PackageInMaking(const PackageInMaking&) = delete;
    PackageInMaking& operator=(const PackageInMaking&) = delete;

    // Runs `write` with the hidden folder, for the package's writes; a
    // failure whose sentence names the hidden folder is thrown again as a
    // vantrel::UserFacingError naming `at` instead (a stop passes as it is).
    void fill(const std::function<void(const OrraPackageFolder& folder)>& write) const;
    const OrraPackageFolder& folder() const { return folder_; }
    // Renames the whole package to its name; throws writeFailed ("A file
    // already exists at this location.") when something was put there
    // meanwhile, and the package stays hidden (removed when this goes).
    void place();

    // The hidden folders' names of a package to be made at `at` begin so.
    static std::string hiddenStem(const std::filesystem::path& at);

private:
    std::filesystem::path at_;
    std::filesystem::path hidden_;
    vantrel::Descriptor lock_; // the hidden folder, locked while this makes it
    OrraPackageFolder folder_;
    bool placed_ = false;
};

// A new package at `to` (nothing may be there) holding the files of the
// package at `from` as they are on disk: the manifest, titled `title`, and
// the files of its area folders, set-aside files included; hidden files (the
// temporaries of writes in progress, the lock record) stay behind. The copy
// is made as PackageInMaking makes a package, so it appears at `to` whole.
// The files are read as one state: when any of them changes while they are
// read (another window saving the project), the copy is made again, and after
// a few such tries it is refused (changingWhileRead). A failure
// removes the new package again and is thrown: the errors of createEmpty,
// vantrel::FileReadError for a file or a folder that cannot be read, the
// write errors.
void copyPackage(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& title,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Runs `read`, which reads files of the package, until one run sees none of
// the package's files (the manifest and the files of its area folders)
// replaced, changed, added or removed from its start to its end, so what it
// read is one state of the package, never files of two saves of another
// window. A run that fails while the package changed is run again too (a
// file or folder gone with the folder replaced); one that fails on a package
// that stayed as it was passes its failure on. After kReadAttempts runs that each saw a change, throws
// vantrel::UserFacingError: "<failing>: <package> changed while it was read
// (another window is saving it). Try again once its changes are saved."
inline constexpr int kReadAttempts = 5;
void readAsOneState(const std::filesystem::path& package, std::string_view failing, const std::function<void()>& read);

// Said by the readers of a package's set of files after each file they read
// (the test probe hears the file's place), so a test can change the package
// between any two of them.
void fileOfSetRead(std::string_view file);
void setFileOfSetReadProbeForTesting(std::function<void(std::string_view file)> probe);

// Removes what writers killed mid-write left in the package (the hidden
// temporaries of atomic writes, see vantrel::Files::writeAtomically) from its
// root and the area folders directly inside it; a write still in progress
// keeps its temporary. A folder without a manifest that held nothing but such
// temporaries (a creation killed before its manifest was in place) goes with
// them, so the project can be created there again. Best effort: never throws.
void removeStaleTemporaries(const std::filesystem::path& projectURL);

} // namespace orra::OrraProjectArchive
