// "speech.transcribe" on the recordings of data/speech/make-speech.sh,
// compared with the pocketsphinx command on the same file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "pellix/speech/Transcription.hpp"
#include "pellix/support/Rounding.hpp"
#include "pellix/support/UnicodeText.hpp"
#include "support/PellixTestSupport.hpp"

namespace pellix {
namespace speech_tests {

namespace {

using nlohmann::json;

// Builds the path of a file in the speech directory of the test data.
std::string recording(const std::string& name) { return (testing::testData() / "speech" / name).string(); }

// One SpeechRecognizer is shared by every test in the suite: SetUpTestSuite creates it before the
// first test and TearDownTestSuite deletes it after the last, so recognizer() is valid only in
// between.
class TranscriptionTest : public ::testing::Test {
protected:
  // One decoder for the suite: the model loads once.
  static void SetUpTestSuite() { shared = new SpeechRecognizer(); }
  // Clearing the pointer after deleting it leaves no pointer to the freed recognizer.
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  static SpeechRecognizer& recognizer() { return *shared; }
  static inline SpeechRecognizer* shared = nullptr;
  // Runs transcribe on the shared recognizer and records a non-fatal failure on error, returning
  // an empty object so the caller's lookups still run.
  static json transcript(const json& args) {
    const OperationResult result = transcribe(args, recognizer());
    EXPECT_TRUE(result.ok()) << args.dump() << ": " << result.error;
    return result.result.value_or(json::object());
  }
};

// Segments in order, each inside the recording, as ffprobe measures it.
void expectSegmentsInside(const json& result, const std::string& path) {
  // ffprobe prints the container duration in seconds as one CSV field for std::stod; a segment may
  // end up to 0.01 s past it.
  const std::optional<std::string> probed = testing::commandOutput(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  ASSERT_TRUE(probed.has_value()) << "ffprobe failed on " << path;
  const double duration = std::stod(*probed);
  // Starting at -1 lets a first segment at time 0 pass the strictly increasing check.
  double previous = -1;
  std::string words;
  for (const json& segment : result["segments"]) {
    const double start = segment["start"];
    EXPECT_GT(start, previous) << segment.dump();
    EXPECT_GT(segment["duration"].get<double>(), 0) << segment.dump();
    EXPECT_LE(start + segment["duration"].get<double>(), duration + 0.01) << segment.dump();
    previous = start;
    // The segment texts joined with single spaces must rebuild the text field exactly, so the
    // segments cover the transcript with nothing added or lost.
    words += (words.empty() ? "" : " ") + segment["text"].get<std::string>();
  }
  EXPECT_EQ(words, result["text"]);
}

// One reference word with its start and end times in seconds.
struct TimedWord {
  std::string text;
  double start = 0;
  double end = 0;
};

// The words that `pocketsphinx_continuous -time yes` printed for a recording
// (its ".times" file beside it, make-speech.sh), without the silence, sentence
// and filler markers and without the numbers of alternative pronunciations.
std::vector<TimedWord> referenceTimes(const std::string& name) {
  std::ifstream in(testing::testData() / "speech" / (name + ".times"));
  std::vector<TimedWord> words;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TimedWord word;
    double confidence = 0;
    std::string rest;
    // A word line has exactly four fields: text, start, end and confidence. Any line with fewer or
    // more fields is skipped.
    if (!(fields >> word.text >> word.start >> word.end >> confidence) || (fields >> rest)) continue; // a hypothesis
    // Markers beginning with '<' or '[' and fillers beginning with "++" are not words that the
    // transcription returns.
    if (word.text.front() == '<' || word.text.front() == '[' || word.text.starts_with("++")) continue;
    // An alternative pronunciation such as word(2) is cut back to word at its parenthesis.
    if (const auto open = word.text.find('('); open != std::string::npos) word.text.resize(open);
    words.push_back(word);
  }
  return words;
}

// Recordings of 5, 20 and 60 seconds whose phrases are parted by pauses,
// one after another in one decoder: every word carries the times the
// command gives, however long the pauses and whatever came before.
TEST_F(TranscriptionTest, SegmentTimesAreThoseOfThePocketsphinxCommand) {
  // The 60-second recording is decoded first, so the shorter ones follow a long decode in the same
  // recognizer and must still get the command's times.
  for (const char* name : {"speech-60s", "speech-5s", "speech-20s"}) {
    SCOPED_TRACE(name);
    const std::string path = recording(std::string(name) + ".flac");
    const json result = transcript({{"path", path}});
    expectSegmentsInside(result, path);
    const std::vector<TimedWord> expected = referenceTimes(name);
    ASSERT_FALSE(expected.empty());
    // Segments map one to one onto reference words, so each segment holds one word.
    ASSERT_EQ(result["segments"].size(), expected.size()) << result["text"];
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const json& segment = result["segments"][i];
      EXPECT_EQ(segment["text"], expected[i].text) << i;
      // Start and end must each be within 0.1 s of the command's times.
      EXPECT_NEAR(segment["start"].get<double>(), expected[i].start, 0.1) << segment.dump();
      EXPECT_NEAR(segment["start"].get<double>() + segment["duration"].get<double>(), expected[i].end, 0.1)
          << segment.dump();
    }
  }
}

TEST_F(TranscriptionTest, ASentenceGivesTheWordsOfThePocketsphinxCommand) {
  const std::string path = recording("sentence.wav");
  // The command's non-empty output lines, joined with single spaces, are the expected text.
  const std::optional<std::string> printed = testing::commandOutput({"pocketsphinx_continuous", "-infile", path});
  ASSERT_TRUE(printed.has_value()) << "pocketsphinx_continuous failed";
  std::string expected;
  for (const std::string& line : testing::nonEmptyLines(*printed)) expected += (expected.empty() ? "" : " ") + line;
  ASSERT_FALSE(expected.empty());

  const json result = transcript({{"path", path}});
  EXPECT_EQ(result["text"], expected);
  // With no locale argument the result reports en-US.
  EXPECT_EQ(result["locale"], "en-US");
  EXPECT_EQ(result["on_device"], true);
  expectSegmentsInside(result, path);
}

TEST_F(TranscriptionTest, AudioAndVideoContainersAndSilence) {
  for (const char* name : {"sentence.m4a", "sentence.mp4"}) {
    // The given locale is returned exactly as written, underscore included.
    const json result = transcript({{"path", recording(name)}, {"locale", "en_GB"}});
    EXPECT_FALSE(result["text"].get<std::string>().empty()) << name;
    EXPECT_EQ(result["locale"], "en_GB");
    expectSegmentsInside(result, recording(name));
  }
  // Silence gives an empty text and no segments but still the full result shape.
  EXPECT_EQ(transcript({{"path", recording("silence.wav")}, {"locale", "en"}}),
            json({{"text", ""}, {"segments", json::array()}, {"locale", "en"}, {"on_device", true}}));
}

// Decoding other files on the shared recognizer, silence included, must not change a later result
// for the same file.
TEST_F(TranscriptionTest, ResultsDoNotDependOnEarlierRequests) {
  const json first = transcript({{"path", recording("sentence.wav")}});
  transcript({{"path", recording("sentence.m4a")}});
  transcript({{"path", recording("silence.wav")}});
  EXPECT_EQ(transcript({{"path", recording("sentence.wav")}}), first);
}

TEST_F(TranscriptionTest, AnswersEachFailureWithItsMessage) {
  const std::string notes = (testing::testData() / "not-a-document.txt").string();
  // Each pair is arguments and exact error. A missing or non-string path fails before any file
  // check, and an empty path is reported as not found with nothing after the colon. A missing file
  // is reported ahead of an unsupported locale, and a directory or device is refused as not a
  // regular file.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "speech.transcribe needs path"},
      {{{"path", 3}}, "speech.transcribe needs path"},
      {{{"path", ""}}, "audio file not found: "},
      {{{"path", "/no/such/file.wav"}, {"locale", "fr-FR"}}, "audio file not found: /no/such/file.wav"},
      {{{"path", recording("sentence.wav")}, {"locale", "fr-FR"}}, "speech recognizer unavailable for locale fr-FR"},
      {{{"path", recording("sentence.wav")}, {"locale", ""}}, "speech recognizer unavailable for locale "},
      {{{"path", testing::testData().string()}}, "transcription failed: not a regular file"},
      {{{"path", "/dev/zero"}}, "transcription failed: not a regular file"},
  };
  for (const auto& [args, message] : cases) EXPECT_EQ(transcribe(args, recognizer()).error, message) << args.dump();
  const OperationResult text = transcribe({{"path", notes}}, recognizer());
  // A text file fails during decoding. Only the 22-character prefix is fixed, and the length check
  // requires some detail after it.
  EXPECT_TRUE(text.error.starts_with("transcription failed: ") && text.error.size() > 22) << text.error;
  // A locale that is not a string is ignored.
  EXPECT_EQ(transcript({{"path", recording("silence.wav")}, {"locale", 5}})["locale"], "en-US");
  // Past its time limit a recognition stops.
  EXPECT_EQ(transcribe({{"path", recording("sentence.wav")}}, recognizer(), std::chrono::seconds(0)).error,
            "transcription timed out");
}

TEST(Transcription, LocalesOfLanguageEnglishAreServed) {
  // Locales are matched on the language alone: en in any case, with or without a region, separator
  // or encoding suffix. eng, de and e are refused.
  for (const char* locale : {"en-US", "en", "en_GB", "EN-us", "en_US.UTF-8"}) EXPECT_TRUE(recognizesLocale(locale)) << locale;
  for (const char* locale : {"", "fr-FR", "eng", "de", "e"}) EXPECT_FALSE(recognizesLocale(locale)) << locale;
  // 2.125 is exact in binary and rounds up to 2.13, while 0.3349 rounds down to 0.33.
  EXPECT_EQ(roundedTo2(2.125), 2.13);
  EXPECT_EQ(roundedTo2(0.3349), 0.33);
}

} // namespace
}  // namespace speech_tests
} // namespace pellix
