#pragma once

// The field package bridge's ZIP writer: archives whose members are stored
// uncompressed with names declared UTF-8, written through the field kit's
// streaming writer. Packages are read, like every field package, through the
// engine's ZipArchiveReader::Directory. Failures are the shell's
// sidecarFailed errors.

#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/StoredZipWriter.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace orra::OrraStoredZip {

// A member to write: its path inside the archive and a view of its bytes, or
// the file they are read from while the archive is written.
using Member = OrraZipArchive::Entry;

// The whole archive for the members, in order; throws "Invalid package entry
// path." or "Field package has no entries or is too large to write.".
std::string archive(const std::vector<Member>& members);

// Writes the archive atomically, member by member: a failed write leaves an
// existing file as it was. Nothing is written when a check fails. `progress`
// sees the bytes read from each member's file and may throw to abandon the write.
void write(const std::filesystem::path& path, const std::vector<Member>& members,
           const OrraZipArchive::ReadProgress& progress = {});

} // namespace orra::OrraStoredZip
