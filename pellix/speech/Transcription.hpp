#pragma once

// "speech.transcribe": the text and timed words of one audio or video file.

#include <chrono>

#include <nlohmann/json.hpp>

#include "pellix/loop/OperationResult.hpp"
#include "pellix/speech/SpeechRecognizer.hpp"

namespace pellix {

inline constexpr std::chrono::seconds kTranscriptionTimeLimit{1800};

// True for the locales the recognizer serves: those of language "en".
bool recognizesLocale(const std::string& locale);

OperationResult transcribe(const nlohmann::json& args, SpeechRecognizer& recognizer,
                           std::chrono::steady_clock::duration timeLimit = kTranscriptionTimeLimit);

} // namespace pellix
