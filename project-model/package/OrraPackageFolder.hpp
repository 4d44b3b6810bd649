#pragma once

// The folder of a project package as every write into it goes: held open, so
// each file is made, written and renamed through the folder's descriptor
// (vantrel::Files::writeAtomicallyIn) and no later change of a path can
// redirect a write into another folder.
//
// A write goes in only while the package's path still names the folder: that
// is looked at before a file's bytes are made, again just before its rename
// and once more after it. A folder no longer there gives
// OrraProjectError::packageMissing and another folder in its place
// packageReplaced; the write then went nowhere, or into this folder wherever
// it is now, never into the folder at the path. An area folder ("data",
// "qual", …) is made inside the package folder and opened without following
// a link (O_NOFOLLOW): a link or a file in its place refuses the write, and
// the sentence names it.

#include "VantrelCore/support/Descriptor.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orra {

class OrraPackageFolder {
public:
    // The package at `path`, opened as each write starts and held for that write.
    OrraPackageFolder(std::filesystem::path path); // NOLINT(google-explicit-constructor): a path names a package
    OrraPackageFolder(const char* path) : OrraPackageFolder(std::filesystem::path(path)) {}
    // The folder behind `folder` (an open descriptor of it), which `path` names
    // now; the descriptor is shared by the copies of this value.
    OrraPackageFolder(std::filesystem::path path, vantrel::Descriptor folder);
    // The same through a descriptor shared with its other holders.
    OrraPackageFolder(std::filesystem::path path, std::shared_ptr<const vantrel::Descriptor> folder);

    const std::filesystem::path& path() const { return path_; }

    // Writes `name` atomically into the package root (`area` empty) or into
    // its area folder, made when missing. The write's errors
    // (vantrel::FileWriteError, naming the file) and the package's
    // (packageMissing, packageReplaced) are thrown; the old file stays.
    void write(std::string_view area, std::string_view name, const std::function<void(int fd)>& write) const;
    void write(std::string_view area, std::string_view name, std::string_view bytes) const;

    // Renames `name` in the area folder to `to` there, never over an existing
    // file: false when `to` is taken. Throws vantrel::FileWriteError when the
    // rename fails otherwise (the area folder a link, for one).
    bool renameInArea(std::string_view area, std::string_view name, std::string_view to) const;

    // Whether the area folder (never followed when a link) holds anything named `name`.
    bool holdsInArea(std::string_view area, std::string_view name) const;

    // Removes a package this program has just made (a copy that failed)
    // through the folder's descriptors: the files of its root and of its
    // area folders, the area folders, then the folder itself while its path
    // still names it. Nothing outside it is touched. Best effort.
    void removeMade() const noexcept;

    // Removes the temporaries of atomic writes that this account's writers,
    // killed before their rename, left in the package root and in its area
    // folders (Files::removeStaleTemporaries), through the folder's
    // descriptors: a link in an area folder's place is never followed, so no
    // folder outside the package is swept. Best effort.
    void removeStaleTemporaries() const noexcept;

private:
    // The open package folder, checked to be the one at the path.
    vantrel::Descriptor openedNow() const;
    int root(vantrel::Descriptor& opened) const;
    // Throws when the path no longer names the folder `root`.
    void confirm(int root) const;

    std::filesystem::path path_;
    std::shared_ptr<const vantrel::Descriptor> held_; // null: opened by path for each write
};

} // namespace orra
