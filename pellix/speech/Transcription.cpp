/*
 * Answers a transcription request: it reads the path and locale arguments, checks that the path
 * exists, that the locale's language is English and that the path is a regular file, then runs the
 * shared recognizer until now plus the time limit. The words come back as one space-joined text
 * and one segment per word, with times rounded to hundredths.
 */
#include "pellix/speech/Transcription.hpp"

#include "pellix/support/FileChecks.hpp"
#include "pellix/support/Rounding.hpp"

namespace pellix {

bool recognizesLocale(const std::string& locale) {
  // The language is whatever comes before the first '-', '_', '@' or '.', so "en_US.UTF-8" gives
  // "en"; OR-ing 0x20 folds ASCII capitals, so "EN-gb" passes while "eng" fails on its length.
  const std::string language = locale.substr(0, locale.find_first_of("-_@."));
  return language.size() == 2 && (language[0] | 0x20) == 'e' && (language[1] | 0x20) == 'n';
}

OperationResult transcribe(const nlohmann::json& args, SpeechRecognizer& recognizer,
                           std::chrono::steady_clock::duration timeLimit) {
  const auto pathArg = args.find("path");
  if (pathArg == args.end() || !pathArg->is_string()) return OperationResult::failure("speech.transcribe needs path");
  const std::string& path = pathArg->get_ref<const std::string&>();
  if (!somethingExistsAt(path)) return OperationResult::failure("audio file not found: " + path);
  const auto localeArg = args.find("locale");
  const std::string locale =
      localeArg != args.end() && localeArg->is_string() ? localeArg->get<std::string>() : std::string("en-US");
  if (!recognizesLocale(locale)) return OperationResult::failure("speech recognizer unavailable for locale " + locale);
  // Linux has no speech-recognition permission: recognition counts as authorised.
  if (!isRegularFile(path)) return OperationResult::failure("transcription failed: not a regular file");

  const Recognition recognition = recognizer.recognize(path, std::chrono::steady_clock::now() + timeLimit);
  // A timeout is reported as such even when an error is set too.
  if (recognition.timedOut) return OperationResult::failure("transcription timed out");
  if (recognition.error) return OperationResult::failure("transcription failed: " + *recognition.error);

  std::string text;
  nlohmann::json segments = nlohmann::json::array();
  for (const RecognizedWord& word : recognition.words) {
    if (!text.empty()) text += ' ';
    text += word.text;
    // With roundedTo2, a start of 1.236 seconds becomes 1.24.
    segments.push_back(
        {{"text", word.text}, {"start", roundedTo2(word.start)}, {"duration", roundedTo2(word.duration)}});
  }
  return OperationResult::success({{"text", text}, {"segments", segments}, {"locale", locale}, {"on_device", true}});
}

} // namespace pellix
