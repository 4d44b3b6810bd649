#pragma once

// Audio and video files decoded with libav* to 16 kHz mono 16-bit samples,
// handed on in blocks as they are decoded. Linked by pellix's speech
// recognition and by the application's transcriber, which cuts long
// recordings into chunks; it uses nothing but libav*.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pellix {

inline constexpr int kSpeechSampleRate = 16000;

// The part of a recording to decode, in seconds from its start: everything
// by default.
struct AudioWindow {
  double start = 0;
  std::optional<double> length;
};

// Calls `consume` with each block of samples of the window until the window
// or the file ends, or `consume` returns false. A window that starts later
// seeks there first, so each chunk of a long recording costs only its own
// decoding. Returns none on success, else libav's description of why the
// file could not be decoded. Damaged packets are skipped.
std::optional<std::string> decodeAudio(const std::string& path,
                                       const std::function<bool(const std::int16_t*, std::size_t)>& consume,
                                       const AudioWindow& window = {});

// The recording's duration in seconds as its container states it; none when
// the path is not a regular file, libav cannot read it, or the duration is
// missing, not finite or not above zero.
std::optional<double> mediaDurationSeconds(const std::string& path);

} // namespace pellix
