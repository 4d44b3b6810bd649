#pragma once

#include "VantrelCore/support/UserFacingError.hpp"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

class FileReadError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class FileWriteError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

namespace Files {

// The whole file; throws FileReadError naming the file and the system's reason
// ("The file "data.csv" could not be read: No such file or directory.").
// Only a regular file is read: a folder, a pipe or a device is refused without
// blocking ("...: Not a regular file."), a file larger than the memory this
// process can have is refused by its size before anything is allocated, and a
// file that keeps growing while it is read is refused once it passes its size
// when opened by a margin. Work that may be stopped (Cancellation) stops
// between pieces of the read.
std::string readAll(const std::filesystem::path& path);

// Temporary file in the same folder (".<name>.tmp-" and eight random
// characters), fsync, rename, then fsync of the folder (best effort: the new
// content is in place by then). The folder is opened once, and the temporary
// made, written and renamed through that descriptor (writeAtomicallyIn), so a
// folder moved away meanwhile keeps the write and the folder put in its place
// gets nothing; the path must still name the opened folder just before the
// rename, and a change seen then fails the write ("...: its folder was moved
// or replaced while it was written."); one seen right after it says where the
// file landed (landedElsewhere). A folder this account may write but not list
// takes the write as any other. The temporary is
// created readable by its owner only, or with the replaced file's
// permissions; a replaced regular file of one name (no hard link) keeps its
// permissions, a new one (or one replacing a link, never followed, or a file
// with other names) gets 0666 less the umask. On failure
// the old file is left as it was, the temporary is removed and
// FileWriteError is thrown ("The file "x.json" could not be saved:
// <reason>."). The folder must exist.
// Temporaries of the same target that earlier writers left behind (a process
// killed mid-write) are removed first; a temporary a live writer, in this
// process or another, is still writing is never touched: the writer holds a
// lock on it, which the system releases when the writer's process ends.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same for content given as pieces written one after the other, so that a
// large file made of parts held elsewhere needs no buffer of its own.
void writeAtomically(const std::filesystem::path& path, std::span<const std::string_view> pieces);
// The same for content the caller writes itself: `write` gets the temporary
// file's descriptor and writes everything to it (with writeAll, or its own
// calls); whatever it throws abandons the write as a failure does.
void writeAtomically(const std::filesystem::path& path, const std::function<void(int fd)>& write);
// The same through a folder held open: the temporary is made, written and
// renamed relative to `folder` (a descriptor of an open folder), so the file
// lands in that folder wherever it is by then and no change of any path can
// redirect it. `name` is one file name in the folder; `shown` names the file
// in sentences. `beforeRename`, when set, runs once the temporary is synced,
// just before the rename: what it throws abandons the write as a failure does.
void writeAtomicallyIn(int folder, const std::string& name, const std::filesystem::path& shown,
                       const std::function<void(int fd)>& write, const std::function<void()>& beforeRename = {});

// A file name the user chose for an export: one holding a line break or
// another control character (which the system would take, and every listing
// would show broken) is refused with FileWriteError ("The file name cannot
// hold a line break or another control character. Choose another name.").
void checkChosenName(const std::filesystem::path& path);

// The longest file name the Linux file systems take, in bytes.
inline constexpr std::size_t kFileNameBytes = 255;
// Every name the program proposes to the disk (a save panel's first name):
// `stem` with each "/", line break and other control character (what
// checkChosenName refuses) as "-", without direction controls and invisible
// characters (text::isInvisible), without the dots and blanks at its start
// (which would hide the name or show it blank) and the blanks at its end, cut
// between two user-perceived characters so that it and `ending` (" copy.vorra",
// " \u2014 Orra Report.txt") fit in kFileNameBytes. A stem that leaves nothing
// is `fallbackStem` ("Untitled Study"), made the same way. The disk takes the
// name as proposed, and its ending stays. The ending is cleaned the same way
// (its dots kept). The one home for a file name made from any outside text:
// the result is valid UTF-8, never exceeds the limit and never begins with "."
// or a blank.
std::string proposedName(std::string_view stem, std::string_view ending, std::string_view fallbackStem);
// A whole file name from outside input (a page's suggested name, a member of
// a package, an export's title): proposedName with the name's own extension
// (its last "." and 1 to 16 letters or digits after it, when something comes
// before the ".") as the ending, so that a cut keeps the extension; `room`
// bytes at most (kFileNameBytes, or less to leave space for a number added
// later). A name whose stem leaves nothing (dots, blanks or invisible
// characters alone: "", ".", "..", "\u200B.csv") is `fallback`.
std::string proposedName(std::string_view name, std::string_view fallback, std::size_t room);

// Removes every temporary of an atomic write in `folder` that this account
// made and no live writer holds (those of writers killed before their
// rename); another account's stay. Best effort, never throws;
// for a folder opened for work, such as a project package's.
void removeStaleTemporaries(const std::filesystem::path& folder);
// The same in the folder open as `folder` (a descriptor), for a walk that
// never follows a link.
void removeStaleTemporaries(int folder);
// The same for the temporaries of one target only (those beside it that its
// atomic writes made); for a single file opened for work, such as a package.
void removeStaleTemporariesOf(const std::filesystem::path& target);

// Writes all the pieces to `fd`, one after the other, from its current
// position; FileWriteError names `path`.
void writeAll(int fd, const std::filesystem::path& path, std::span<const std::string_view> pieces);

// Creates a new file holding the bytes, synced. Refuses with FileWriteError
// ("...: File exists.") when anything of that name exists already, so it never
// replaces another writer's file; a failed write removes the file it created.
// The folder must exist.
void createExclusively(const std::filesystem::path& path, std::string_view bytes);

// The error of a write that landed in the folder open as `folder` once the
// folder's path `asked` no longer named it: where the file is now ("The file
// "x" was saved into its folder, which was moved or replaced while it was
// written: it is now in "<place>", not in "<asked>"."), or that it went with
// a folder removed meanwhile. `shown` names the file.
FileWriteError landedElsewhere(const std::filesystem::path& shown, int folder, const std::filesystem::path& asked);

// The error both writes throw for a system error number
// ("The file "x.json" could not be saved: <the system's reason>.").
FileWriteError writeError(const std::filesystem::path& path, int errorNumber);

// The error of a folder whose list of files could not be read, for a system
// error number ("The folder "qual" could not be read: <the system's reason>.").
FileReadError folderReadError(const std::filesystem::path& folder, int errorNumber);

// What the system says when `path` is looked at (links followed): 0 when
// something is there, else its error number: ENOENT when nothing is,
// ENOTDIR when a file stands where a folder on the way should, EACCES when
// a folder on the way may not be entered by this account, and others
// (ELOOP, ENAMETOOLONG, EIO) their own. The one look every road that opens
// a project, a package or a file named to it takes before it says why not.
int lookAt(const std::filesystem::path& path);
// Whether lookAt's error number says nothing is there (ENOENT, ENOTDIR).
bool isGone(int errorNumber);
// Why `path` could not be opened, for lookAt's error number, after
// `failing` ("Could not open the project"): "…: <path> could not be found.
// It may have been moved or deleted." when it is gone; "…: <path> could not
// be reached. The folder "b" could not be read: Permission denied." for
// EACCES and EPERM, naming the folder on the way this account may not
// enter; "…: <path> could not be reached: <the system's reason>." else.
std::string unreachableSentence(std::string_view failing, const std::filesystem::path& path, int errorNumber);

// Test seam: when set, called with the path of each look (lookAt) and each
// opening of a file to read (readAll, readRegularFile, RegularFileReader);
// a result that is not 0 is the system's error number that look or opening
// fails with, as when the tests, run as root, cannot be refused a folder.
void setLookFailureInjectionForTesting(std::function<int(std::string_view path)> inject);

// Test seam: when set, called before each write step ("open", "write", "sync",
// and "rename" of the atomic write, and "sync folder" once the file is in
// place) and a true result makes that step fail as the system would (a
// folder's sync that fails is no failure of the write).
void setWriteFailureInjectionForTesting(std::function<bool(std::string_view step)> inject);

} // namespace Files
} // namespace vantrel
