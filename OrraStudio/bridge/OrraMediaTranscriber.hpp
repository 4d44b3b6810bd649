#pragma once

// Turns a recording (any audio or video file libav can read) into one
// transcript through pellix's "speech.transcribe". Recordings up to 30
// seconds go whole; longer ones are cut into 12-second chunks, each decoded
// afresh from the recording into an internal 16 kHz mono WAV file in a
// folder of its own ("orra-transcription-<UUID>" in the bridge's private
// temporary folder), which is removed however the transcription ends.

#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace orra {

class OrraPellixSidecar;

namespace OrraMediaTranscriber {

class MediaError : public vantrel::UserFacingError {
public:
    enum class Case { chunkExportFailed, noSpeech };

    // index counts from 0; the message counts from 1.
    static MediaError chunkExportFailed(std::size_t index);
    static MediaError noSpeech();

    Case errorCase() const { return case_; }

private:
    MediaError(Case errorCase, const std::string& message) : UserFacingError(message), case_(errorCase) {}
    Case case_;
};

// Thrown between chunks when the caller no longer wants the transcript.
class Abandoned : public std::exception {
public:
    const char* what() const noexcept override { return "transcription abandoned"; }
};

// The transcript, trimmed. Blocks until pellix has answered every request;
// run it on a worker thread. Throws MediaError, pellix's failures, the
// decoder's failure to read the recording and the folder's file errors.
// `abandoned`, when given, is asked before each chunk and ends the work
// with Abandoned once it answers true.
std::string transcribe(const std::string& path, OrraPellixSidecar& sidecar,
                       const std::function<bool()>& abandoned = {});

} // namespace OrraMediaTranscriber
} // namespace orra
