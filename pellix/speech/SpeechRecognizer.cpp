#include "pellix/speech/SpeechRecognizer.hpp"

#include <algorithm>
#include <type_traits>

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>

#include "pellix/speech/AudioDecoder.hpp"

namespace pellix {
namespace {

// Blocks of this many samples, as the command-line decoder reads them.
constexpr std::size_t kBlockSamples = 2048;

// Silence, sentence and filler markers: "<s>", "</s>", "<sil>", "[NOISE]", "++UH++".
bool isMarker(const std::string& word) {
  return word.empty() || word.front() == '<' || word.front() == '[' || word.starts_with("++");
}

// "read(2)" is the second pronunciation of "read".
std::string withoutAlternative(std::string word) {
  if (word.size() > 2 && word.back() == ')') {
    const auto open = word.rfind('(');
    if (open != std::string::npos && open > 0 &&
        std::all_of(word.begin() + static_cast<long>(open) + 1, word.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
      word.resize(open);
    }
  }
  return word;
}

static_assert(std::is_same_v<mfcc_t, float>, "the saved cepstral mean is kept as float");

cmn_t* cepstralMean(ps_decoder_t* decoder) { return ps_get_feat(decoder)->cmn_struct; }

} // namespace

SpeechRecognizer::SpeechRecognizer() = default;

SpeechRecognizer::~SpeechRecognizer() {
  if (decoder_ != nullptr) ps_free(decoder_);
  if (config_ != nullptr) cmd_ln_free_r(config_);
}

bool SpeechRecognizer::load() {
  if (decoder_ != nullptr) return true;
  err_set_logfp(nullptr);
  config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-logfn", "/dev/null", nullptr);
  if (config_ == nullptr) return false;
  ps_default_search_args(config_);
  decoder_ = ps_init(config_);
  if (decoder_ == nullptr) return false;
  const cmn_t* mean = cepstralMean(decoder_);
  initialMean_.assign(mean->cmn_mean, mean->cmn_mean + mean->veclen);
  initialSum_.assign(mean->sum, mean->sum + mean->veclen);
  initialFrames_ = mean->nframe;
  return true;
}

Recognition SpeechRecognizer::recognize(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  Recognition recognition;
  if (!load()) {
    recognition.error = "the speech model could not be loaded";
    return recognition;
  }
  cmn_t* mean = cepstralMean(decoder_);
  std::copy(initialMean_.begin(), initialMean_.end(), mean->cmn_mean);
  std::copy(initialSum_.begin(), initialSum_.end(), mean->sum);
  mean->nframe = initialFrames_;

  // A new stream: the noise level and the frame count start afresh, and
  // word times count from the start of this file. Speech is decoded one
  // utterance at a time, each ended where the voice activity detector hears
  // speech stop, as the command-line decoder does: the detector drops the
  // silence of a pause, and in one utterance spanning it every word's time
  // would be counted from the pause's end.
  ps_start_stream(decoder_);
  ps_start_utt(decoder_);
  bool inUtterance = false;
  const double frameRate = cmd_ln_int32_r(config_, "-frate");
  const auto collectWords = [&] {
    for (ps_seg_t* segment = ps_seg_iter(decoder_); segment != nullptr; segment = ps_seg_next(segment)) {
      const char* word = ps_seg_word(segment);
      if (word == nullptr || isMarker(word)) continue;
      int first = 0, last = 0;
      ps_seg_frames(segment, &first, &last);
      recognition.words.push_back(
          {withoutAlternative(word), first / frameRate, static_cast<double>(last - first + 1) / frameRate});
    }
  };
  std::vector<std::int16_t> block;
  block.reserve(kBlockSamples);
  const auto flush = [&] {
    if (block.empty()) return;
    ps_process_raw(decoder_, block.data(), block.size(), FALSE, FALSE);
    block.clear();
    const bool inSpeech = ps_get_in_speech(decoder_) != 0;
    if (inSpeech) {
      inUtterance = true;
    } else if (inUtterance) {
      ps_end_utt(decoder_);
      collectWords();
      ps_start_utt(decoder_);
      inUtterance = false;
    }
  };
  recognition.error = decodeAudio(path, [&](const std::int16_t* samples, std::size_t count) {
    while (count > 0) {
      const std::size_t taken = std::min(count, kBlockSamples - block.size());
      block.insert(block.end(), samples, samples + taken);
      samples += taken;
      count -= taken;
      if (block.size() == kBlockSamples) flush();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      recognition.timedOut = true;
      return false;
    }
    return true;
  });
  flush();
  ps_end_utt(decoder_);
  if (recognition.error || recognition.timedOut) {
    recognition.words.clear();
    return recognition;
  }
  if (inUtterance) collectWords();
  return recognition;
}

} // namespace pellix
