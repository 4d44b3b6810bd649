// The request loop as the application sees it: pellix started as a child,
// requests written to its standard input, one reply line read per request.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "pellix/loop/LineReader.hpp"
#include "pellix/loop/RequestLoop.hpp"
#include "pellix/protocol/SidecarProtocol.hpp"
#include "support/PellixTestSupport.hpp"

namespace pellix {
namespace request_loop_tests {

namespace {

using nlohmann::json;
using testing::PellixProcess;
using testing::replyTo;
using testing::valueAt;

// After the input ends: exit status 0, nothing more written, standard error
// empty and no sanitizer report.
void expectCleanExit(PellixProcess& process) {
  process.closeInput();
  EXPECT_EQ(process.waitForExit(), 0);
  EXPECT_EQ(process.remainingOutput(), "");
  EXPECT_EQ(process.standardError(), "");
  EXPECT_EQ(process.sanitizerReports(), "");
}

struct LoopCase {
  const char* name;
  std::string line;
  json expected;
};

TEST(RequestLoopProcess, AnswersEachRequestLineWithOneReplyWhileInputStaysOpen) {
  const json parseError = {{"id", -1}, {"ok", false}, {"error", "could not parse request line"}};
  const json pong = {{"pong", true}, {"helper", "apple"}};
  const std::vector<LoopCase> cases = {
      {"number id", R"({"id":7,"op":"ping"})", {{"id", 7}, {"ok", true}, {"result", pong}}},
      {"string id", R"({"id":"req-1","op":"ping","args":{"x":1}})", {{"id", "req-1"}, {"ok", true}, {"result", pong}}},
      {"null id", R"({"id":null,"op":"ping"})", {{"id", nullptr}, {"ok", true}, {"result", pong}}},
      {"object id", R"({"id":{"n":[1,"two",null]},"op":"ping"})",
       {{"id", {{"n", {1, "two", nullptr}}}}, {"ok", true}, {"result", pong}}},
      {"no id", R"({"op":"ping"})", {{"id", -1}, {"ok", true}, {"result", pong}}},
      {"capitals", R"({"id":3,"op":"PING"})", {{"id", 3}, {"ok", false}, {"error", "unknown op: PING"}}},
      {"id alone", R"({"id":4})", {{"id", 4}, {"ok", false}, {"error", "unknown op: "}}},
      {"op not a string", R"({"id":5,"op":5})", {{"id", 5}, {"ok", false}, {"error", "unknown op: "}}},
      {"two spaces", "  ", parseError},
      {"array", "[1,2]", parseError},
      {"bare string", R"("ping")", parseError},
      {"not JSON", R"({"id":1,"op":"ping")", parseError},
      {"CRLF", "{\"id\":8,\"op\":\"ping\"}\r", {{"id", 8}, {"ok", true}, {"result", pong}}},
      {"invalid UTF-8 in the id", "{\"id\":\"a\xff\",\"op\":\"ping\"}",
       {{"id", "a\xEF\xBF\xBD"}, {"ok", true}, {"result", pong}}},
  };
  PellixProcess process;
  for (const LoopCase& entry : cases) {
    EXPECT_EQ(replyTo(process, entry.line), entry.expected) << entry.name;
  }
  expectCleanExit(process);
}

TEST(RequestLoopProcess, SkipsEmptyLinesAndAnswersRequestsWrittenTogetherInOrder) {
  PellixProcess process;
  process.write("\n\n{\"id\":1,\"op\":\"ping\"}\n\r\n{\"id\":2,\"op\":\"nope\"}\n");
  const std::optional<std::string> first = process.readLine();
  const std::optional<std::string> second = process.readLine();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(valueAt(json::parse(*first, nullptr, false), "/id"), 1);
  // The line holding only a carriage return is an empty line after its line end is removed.
  EXPECT_EQ(json::parse(*second, nullptr, false), json({{"id", 2}, {"ok", false}, {"error", "unknown op: nope"}}));
  EXPECT_FALSE(process.readLineWithin(std::chrono::milliseconds(200)).has_value());
  expectCleanExit(process);
}

TEST(RequestLoopProcess, EndOfInputEndsTheProgramAfterTheRequestInHand) {
  PellixProcess process;
  // The last request has no line feed: it is still answered before the exit.
  process.write(R"({"id":1,"op":"ai.status"})" "\n" R"({"id":2,"op":"ping"})");
  process.closeInput();
  const std::optional<std::string> first = process.readLine();
  const std::optional<std::string> second = process.readLine();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(valueAt(json::parse(*first, nullptr, false), "/id"), 1);
  EXPECT_EQ(valueAt(json::parse(*second, nullptr, false), "/id"), 2);
  expectCleanExit(process);
}

TEST(RequestLoopProcess, MediaOperationsReachTheirModulesAndLibraryFailuresStayOffStandardError) {
  // Requests that make poppler, Leptonica, libav and pocketsphinx meet bad
  // input: every reply arrives and nothing reaches standard error.
  const std::string notes = (testing::testData() / "not-a-document.txt").string();
  PellixProcess process;
  // PDF text and OCR come from the two modules beside the program.
  const std::string report = (testing::testData() / "documents" / "report.pdf").string();
  EXPECT_EQ(valueAt(replyTo(process, json({{"id", 1}, {"op", "pdf.extract"}, {"args", {{"path", report}}}}).dump()),
                    "/result/pages"),
            3);
  const std::string image = (testing::testData() / "documents" / "notes.png").string();
  EXPECT_EQ(valueAt(replyTo(process, json({{"id", 2}, {"op", "vision.ocr"}, {"args", {{"path", image}}}}).dump()),
                    "/result/lines"),
            3);
  for (const char* op : {"pdf.extract", "vision.ocr", "speech.transcribe"}) {
    const json reply = replyTo(process, json({{"id", op}, {"op", op}, {"args", {{"path", notes}}}}).dump());
    EXPECT_EQ(valueAt(reply, "/id"), op);
    EXPECT_EQ(valueAt(reply, "/ok"), false) << op;
  }
  expectCleanExit(process);
}

// The tests' reading of a child: a reply is waited for as long as the child
// runs, however late it comes; a child that ends without one, or a reply of
// another shape, is a failure of the test, never an exception in its body.
TEST(PellixTestSupport, ALateReplyIsWaitedForAndAMissingOrOddOneIsACleanFailure) {
  PellixProcess late({"/bin/sh", "-c", R"(read line; sleep 0.3; echo '{"id":1,"result":"text"}')"});
  const json reply = replyTo(late, R"({"id":1,"op":"vision.ocr"})");
  EXPECT_EQ(valueAt(reply, "/result"), "text");
  EXPECT_EQ(valueAt(reply, "/result/lines"), json()); // a step through a text
  EXPECT_EQ(late.waitForExit(), 0);

  PellixProcess ended({"/bin/sh", "-c", "read line; exit 3"});
  json none;
  EXPECT_NONFATAL_FAILURE(none = replyTo(ended, R"({"id":2,"op":"vision.ocr"})"), "ended without a reply");
  EXPECT_EQ(valueAt(none, "/result/lines"), json());
  EXPECT_EQ(ended.waitForExit(), 3);

  PellixProcess garbled({"/bin/sh", "-c", "read line; echo 'no JSON'; cat >/dev/null"});
  EXPECT_NONFATAL_FAILURE(none = replyTo(garbled, R"({"id":3,"op":"ping"})"), "is no JSON");
  EXPECT_EQ(valueAt(none, "/id"), json());
  garbled.closeInput();
  EXPECT_EQ(garbled.waitForExit(), 0);
}

TEST(RequestLoopProcess, DeepNestingAndHugeStringsGetTheirReplies) {
  PellixProcess process;
  // Nesting past the reader's limit is refused like unreadable JSON; a
  // string of 8 MB is read whole and the request answered.
  const std::string deep = "{\"id\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"op\":\"ping\"}";
  EXPECT_EQ(valueAt(replyTo(process, deep), "/error"), "could not parse request line");
  const std::string longId(8 << 20, 'x');
  EXPECT_EQ(valueAt(replyTo(process, json({{"id", longId}, {"op", "ping"}}).dump()), "/id"), longId);
  expectCleanExit(process);
}

TEST(SidecarProtocol, RepairsInvalidUTF8AndRoundTripsRequestsAndReplies) {
  EXPECT_EQ(repairedUTF8("ok \xC3\xA9"), "ok \xC3\xA9");
  EXPECT_EQ(repairedUTF8("\xC3"), "\xEF\xBF\xBD");           // cut short
  EXPECT_EQ(repairedUTF8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // a surrogate
  EXPECT_EQ(nestingDepth(R"({"a":"[[[[","b":[[1]]})"), 3u);

  const SidecarRequest request{42, "nlp.tag", {{"rows", json::array()}}};
  const std::string line = encodeRequestLine(request);
  ASSERT_EQ(line.back(), '\n');
  const std::optional<SidecarRequest> decoded = decodeRequest(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->id, 42);
  EXPECT_EQ(decoded->op, "nlp.tag");
  EXPECT_EQ(decoded->args, request.args);

  // A reply whose text holds invalid UTF-8 is still written as one valid line.
  const std::string reply = encodeResponseLine(SidecarResponse::failure(1, "bad \xFF byte\nnext"));
  EXPECT_EQ(reply.find('\n'), reply.size() - 1);
  const std::optional<SidecarResponse> response = decodeResponse(reply.substr(0, reply.size() - 1));
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->ok);
  EXPECT_EQ(response->error, "bad \xEF\xBF\xBD byte\nnext");
}

TEST(LineReader, DropsLinesPastTheLimitAndKeepsTheLastLineWithoutALineFeed) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string input = "short\r\n" + std::string(40, 'x') + "\nafter\r\n\nlast";
  ASSERT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(ends[1]);
  LineReader reader(ends[0], 16);
  std::vector<std::pair<std::string, bool>> lines;
  while (const std::optional<InputLine> line = reader.next()) lines.emplace_back(line->text, line->tooLong);
  ::close(ends[0]);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"short", false}, {"", true}, {"after", false}, {"", false}, {"last", false}};
  EXPECT_EQ(lines, expected);
}

// Services whose handlers throw, as a library might.
class ThrowingPdfText final : public PdfTextService {
public:
  OperationResult pdfExtract(const json&) override { throw std::runtime_error("poppler gave up"); }
};
class ThrowingMedia final : public MediaServices {
public:
  OperationResult visionOCR(const json&) override { throw std::bad_alloc(); }
  OperationResult transcribe(const json&) override { return OperationResult::failure("unused"); }
};

TEST(RequestLoop, AHandlerThatThrowsIsAnsweredWithOneFailureLine) {
  Operations operations([] { return std::unique_ptr<PdfTextService>(std::make_unique<ThrowingPdfText>()); },
                        [] { return std::unique_ptr<MediaServices>(std::make_unique<ThrowingMedia>()); });
  RequestLoop loop(operations);
  EXPECT_EQ(loop.answer(R"({"id":1,"op":"pdf.extract","args":{"path":"a.pdf"}})"),
            std::string(R"({"error":"pdf.extract failed: poppler gave up","id":1,"ok":false})") + "\n");
  const std::optional<std::string> memory = loop.answer(R"({"id":2,"op":"vision.ocr"})");
  ASSERT_TRUE(memory);
  EXPECT_EQ(json::parse(*memory)["error"], "vision.ocr failed: std::bad_alloc");
  EXPECT_EQ(loop.answer(""), std::nullopt);
}

TEST(RequestLoop, AModuleThatCannotBeLoadedFailsOnlyItsOwnOperationsAndIsNotTriedAgain) {
  int mediaAttempts = 0;
  Operations operations([] { return std::unique_ptr<PdfTextService>(std::make_unique<ThrowingPdfText>()); },
                        [&]() -> std::variant<std::unique_ptr<MediaServices>, std::string> {
                          ++mediaAttempts;
                          return std::string("pellix-media.so: cannot open shared object file");
                        });
  RequestLoop loop(operations);
  for (const char* op : {"speech.transcribe", "vision.ocr"}) {
    EXPECT_EQ(json::parse(*loop.answer(json({{"id", 3}, {"op", op}}).dump()))["error"],
              "media services unavailable: pellix-media.so: cannot open shared object file") << op;
  }
  EXPECT_EQ(mediaAttempts, 1);
  EXPECT_EQ(json::parse(*loop.answer(R"({"id":4,"op":"pdf.extract"})"))["error"], "pdf.extract failed: poppler gave up");
}

} // namespace
}  // namespace request_loop_tests
} // namespace pellix
