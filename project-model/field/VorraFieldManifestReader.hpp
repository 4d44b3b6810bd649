#pragma once

// The field package's manifest read into a study, in one pass over its text
// (JSONPullReader, no DOM): the tolerant reading of the package format, each
// record keeping what its object held beyond it (OrraFieldPackageKeys) so
// that a save writes the package back as it was read. The media are not
// read here: each file a case refers to is handed to the caller, in the
// package's walk order (per case: its answers' recordings, its open
// answers' recordings, each field note's drawing and recording, its
// artifacts' files), which may give the reference another name.

#include "project-model/field/OrraFieldWorkspace.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace orra::VorraFieldManifestReader {

// A reference's bare file name, the folder its kind keeps ("audio/",
// "pencil-notes/", "artifacts/") and whether a record of the study holds it
// (false for the recording of an answer a later one of its id replaced,
// which goes back as it was read); returns the bare name the reference takes
// (the same one, or a new one).
using MediaReference = std::function<std::string(std::string_view name, std::string_view folder, bool held)>;

// Throws vantrel::FieldPackageRefusal (notJSON, notAnObject) for a manifest
// the tablet import refuses, with its sentence; a UTF-8 byte order mark
// before the text is passed over, as there.
OrraFieldWorkspace read(std::string_view manifest, const MediaReference& reference);

} // namespace orra::VorraFieldManifestReader
