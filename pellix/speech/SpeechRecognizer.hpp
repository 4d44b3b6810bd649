#pragma once

// Speech recognition with pocketsphinx and its US English model (the
// decoder's own default model and settings). The decoder loads on first use
// and is kept; every recognition is a fresh stream, with the cepstral mean
// set back to the model's initial value, so no result depends on an earlier
// one, cut into utterances where the voice activity detector hears speech
// stop, so word times are those of the command-line decoder.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace pellix {

struct RecognizedWord {
  std::string text;
  double start = 0;    // seconds from the start of the recording
  double duration = 0; // seconds
};

struct Recognition {
  std::vector<RecognizedWord> words; // silence and filler markers left out
  std::optional<std::string> error;  // why the file could not be decoded
  bool timedOut = false;
};

class SpeechRecognizer {
public:
  SpeechRecognizer();
  ~SpeechRecognizer();
  SpeechRecognizer(const SpeechRecognizer&) = delete;
  SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

  // Recognises the speech in an audio or video file, giving up at the deadline.
  Recognition recognize(const std::string& path, std::chrono::steady_clock::time_point deadline);

private:
  bool load();

  cmd_ln_s* config_ = nullptr;
  ps_decoder_s* decoder_ = nullptr;
  std::vector<float> initialMean_, initialSum_;
  int initialFrames_ = 0;
};

} // namespace pellix
