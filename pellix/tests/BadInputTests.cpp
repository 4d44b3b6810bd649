// Damaged files and paths that are not regular files, sent to the program
// as a child: every request gets one reply with its operation's own answer,
// promptly, and the loop goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "support/PellixTestSupport.hpp"

namespace pellix {
namespace bad_input_tests {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A copy cut in half, and a copy with one bit flipped in every 61st byte
// past the first 16 (the headers are damaged too, from byte 16 on).
std::vector<fs::path> damagedCopies(const fs::path& original, const fs::path& folder) {
  const std::string bytes = readBytes(original);
  const fs::path truncated = folder / ("truncated-" + original.filename().string());
  writeBytes(truncated, bytes.substr(0, bytes.size() / 2));
  std::string flipped = bytes;
  for (std::size_t i = 16; i < flipped.size(); i += 61) flipped[i] = static_cast<char>(flipped[i] ^ (1 << (i % 8)));
  const fs::path damaged = folder / ("flipped-" + original.filename().string());
  writeBytes(damaged, flipped);
  return {truncated, damaged};
}

class BadInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/pellix-bad-input-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override { fs::remove_all(folder); }

  // One request through the child: the reply must come, carry the id, and
  // be a success or one of the operation's failures.
  void expectAnswered(testing::PellixProcess& process, const std::string& op, const fs::path& path,
                      const std::set<std::string>& failures) {
    static int id = 0;
    const json reply = testing::replyTo(process, json({{"id", ++id}, {"op", op}, {"args", {{"path", path.string()}}}}).dump());
    EXPECT_EQ(testing::valueAt(reply, "/id"), id) << op << " " << path;
    if (testing::valueAt(reply, "/ok") != true) {
      const json errorValue = testing::valueAt(reply, "/error");
      const std::string error = errorValue.is_string() ? errorValue.get<std::string>() : errorValue.dump();
      const bool known = failures.count(error) != 0 || (op == "speech.transcribe" && error.starts_with("transcription failed: "));
      EXPECT_TRUE(known) << op << " " << path << ": " << error;
    }
  }

  fs::path folder;
};

const std::set<std::string> kPdfFailures = {"could not open the PDF", "the PDF is password protected"};
const std::set<std::string> kOcrFailures = {"could not read the image for OCR", "could not open the PDF for OCR"};

TEST_F(BadInputTest, DamagedFilesAndOddPathsEachGetTheirReplyAndTheLoopGoesOn) {
  const fs::path documents = testing::testData() / "documents";
  const fs::path speech = testing::testData() / "speech";
  const fs::path fifo = folder / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  testing::PellixProcess process;
  for (const fs::path& pdf : damagedCopies(documents / "report.pdf", folder)) {
    expectAnswered(process, "pdf.extract", pdf, kPdfFailures);
    expectAnswered(process, "vision.ocr", pdf, kOcrFailures);
  }
  for (const char* image : {"notes.png", "notes.jpg", "notes.tif"}) {
    for (const fs::path& copy : damagedCopies(documents / image, folder)) expectAnswered(process, "vision.ocr", copy, kOcrFailures);
  }
  for (const char* audio : {"sentence.wav", "sentence.m4a"}) {
    for (const fs::path& copy : damagedCopies(speech / audio, folder)) expectAnswered(process, "speech.transcribe", copy, {});
  }
  // A folder, a FIFO nobody writes to and an endless device are never opened.
  for (const fs::path& odd : {folder, fifo, fs::path("/dev/zero")}) {
    expectAnswered(process, "pdf.extract", odd, {"could not open the PDF"});
    expectAnswered(process, "vision.ocr", odd, kOcrFailures);
    expectAnswered(process, "speech.transcribe", odd, {"transcription failed: not a regular file"});
  }
  EXPECT_EQ(testing::valueAt(testing::replyTo(process, R"({"id":"last","op":"ping"})"), "/ok"), true);
  process.closeInput();
  EXPECT_EQ(process.waitForExit(), 0);
  EXPECT_EQ(process.standardError(), "");
  EXPECT_EQ(process.sanitizerReports(), "");
}

} // namespace
}  // namespace bad_input_tests
} // namespace pellix
