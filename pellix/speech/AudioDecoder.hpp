#pragma once

// Audio and video files decoded with libav* to 16 kHz mono 16-bit samples,
// handed on in blocks as they are decoded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pellix {

inline constexpr int kSpeechSampleRate = 16000;

// Calls `consume` with each block of samples until the file ends or
// `consume` returns false. Returns none on success, else libav's
// description of why the file could not be decoded. Damaged packets are
// skipped.
std::optional<std::string> decodeAudio(const std::string& path,
                                       const std::function<bool(const std::int16_t*, std::size_t)>& consume);

} // namespace pellix
