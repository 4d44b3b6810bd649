#pragma once

// What the field package's manifest writes for a value, shared by its writer
// (VorraFieldArchive.cpp) and its reader (VorraFieldManifestReader.cpp),
// which keeps a value read whenever the writer would write another one.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string_view>
#include <vector>

namespace orra {
struct OrraFieldInstrumentItem;
struct OrraFieldPrompt;
} // namespace orra

namespace orra::VorraFieldManifestForm {

inline constexpr std::string_view kManifestName = "manifest.json";
inline constexpr std::string_view kUntitledStudy = "Untitled mixed methods field study";
inline constexpr std::string_view kUntitledArtifact = "Field artifact";
inline constexpr std::string_view kUntitledNote = "Field note";

// The folders of a package's media, in the order a reference looks in them
// when its own kind's folder does not hold the file; then the package's root.
inline constexpr std::string_view kAudioFolder = "audio/";
inline constexpr std::string_view kDrawingFolder = "pencil-notes/";
inline constexpr std::string_view kArtifactFolder = "artifacts/";
inline constexpr std::string_view kOtherMediaFolder = "media/"; // files no case refers to
inline constexpr std::array<std::string_view, 4> kMediaFolders = {kAudioFolder, kDrawingFolder, kArtifactFolder,
                                                                  kOtherMediaFolder};

// The three typed answer keys of a response.
inline constexpr std::array<std::string_view, 3> kAnswerKeys = {"likertValue", "numericValue", "choiceValue"};

// The type whose key holds an answer to an item of `type`: "likert",
// "numeric" or "choice" as it is; another spelling of one of them ("Likert")
// that one; any other type (a tablet's "scale", none) "likert", the key
// every road reads first for an answer of a type it does not know, so an
// answer to such an item lands where it is read.
std::string_view answerKind(std::string_view type);

// The response's typed answer keys for an answer `value` to an item of
// `type`: {"likertValue": …, "numericValue": …, "choiceValue": …}, the
// value under the key of answerKind(type), the other two null.
nlohmann::json answerValues(std::string_view value, std::string_view type);

// What a case's "quantResponses" and "standaloneQual" are written as when
// the case holds no answer: an unanswered response to every item, an empty
// open answer to every prompt.
nlohmann::json unansweredResponses(const std::vector<OrraFieldInstrumentItem>& instrument);
nlohmann::json unansweredOpenAnswers(const std::vector<OrraFieldPrompt>& prompts);

// Whether a title (a study's, an artifact's) is written as stored: it is
// not blank; a blank one is written as kUntitledStudy or kUntitledArtifact.
bool titleWrittenAsStored(std::string_view title);

} // namespace orra::VorraFieldManifestForm
