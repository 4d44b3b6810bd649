#pragma once

// The field package bridge's ZIP codec: archives whose members are stored
// uncompressed with names declared UTF-8, written through the field kit's
// header writer, and read back by walking the local headers alone. Failures
// are the shell's sidecarFailed errors.

#include "project-model/field/OrraZipArchive.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orra::OrraStoredZip {

// A member to write: its path inside the archive and a view of its bytes.
using Member = OrraZipArchive::Entry;

// A member read back: its bytes are a view into the archive given to the reader.
struct StoredMember {
    std::string name;
    std::string_view bytes;
};

// The whole archive for the members, in order; throws "Invalid package entry
// path." or "Field package has no entries or is too large to write.".
std::string archive(const std::vector<Member>& members);

// Builds the archive and writes it atomically: a failed write leaves an
// existing file as it was. Nothing is written when a check fails.
void write(const std::filesystem::path& path, const std::vector<Member>& members);

// The stored members in file order; deflated members are skipped. Throws when
// a member runs past the data or its name is not UTF-8.
std::vector<StoredMember> entries(std::string_view archive);

// The bytes of the first member with exactly this name; throws "The Zarav
// Adazer package does not contain manifest.json." when there is none.
std::string_view entry(std::string_view name, std::string_view archive);

} // namespace orra::OrraStoredZip
