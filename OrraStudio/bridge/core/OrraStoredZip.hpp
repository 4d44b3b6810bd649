#pragma once

// The field package bridge's ZIP codec: archives whose members are stored
// uncompressed with names declared UTF-8, written through the field kit's
// streaming writer, and read back by walking the local headers alone, from
// bytes in memory or from the package file. Failures are the shell's
// sidecarFailed errors.

#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/StoredZipWriter.hpp"

#include "VantrelCore/support/RegularFile.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orra::OrraStoredZip {

// A member to write: its path inside the archive and a view of its bytes, or
// the file they are read from while the archive is written.
using Member = OrraZipArchive::Entry;

// A member read back: its bytes are a view into the archive given to the reader.
struct StoredMember {
    std::string name;
    std::string_view bytes;
};

// The whole archive for the members, in order; throws "Invalid package entry
// path." or "Field package has no entries or is too large to write.".
std::string archive(const std::vector<Member>& members);

// Writes the archive atomically, member by member: a failed write leaves an
// existing file as it was. Nothing is written when a check fails. `progress`
// sees the bytes read from each member's file and may throw to abandon the write.
void write(const std::filesystem::path& path, const std::vector<Member>& members,
           const OrraZipArchive::ReadProgress& progress = {});

// The stored members in file order; deflated members are skipped. Throws when
// a member runs past the data or its name is not UTF-8.
std::vector<StoredMember> entries(std::string_view archive);

// A stored member of a package file: where its bytes lie in the file.
struct LocatedMember {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The same walk over a package file, reading its headers and names alone.
// The file's size is the one it had when opened; a file that ends sooner
// fails as a cut-off archive does.
std::vector<LocatedMember> entries(const vantrel::Files::RegularFileReader& archive);

// The bytes of the first member with exactly this name; throws "The Zarav
// Adazer package does not contain manifest.json." when there is none.
std::string_view entry(std::string_view name, std::string_view archive);
std::string entry(std::string_view name, const vantrel::Files::RegularFileReader& archive);

// A member's bytes: read from the package file, or copied from it to the end
// of what was written to `to` (the file at `toPath`) without passing through
// this process. A package that ends sooner fails as a cut-off archive does.
std::string bytes(const vantrel::Files::RegularFileReader& archive, const LocatedMember& member);
void copy(const vantrel::Files::RegularFileReader& archive, const LocatedMember& member, int to,
          const std::filesystem::path& toPath);

} // namespace orra::OrraStoredZip
