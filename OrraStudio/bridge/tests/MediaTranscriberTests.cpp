// "media_transcribe": which recordings go whole to pellix and which in
// 12-second chunks, what the chunks hold, how chunk answers and failures make
// the transcript, that the chunks' folder never outlives the work, and bad
// files. A fake pellix logs each request with the length of the WAV file it
// was given (Python's wave module); the end-to-end case runs the real one.

#include "BridgeTestSupport.hpp"
#include "PageRequest.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "VantrelCore/support/UUID.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "testing/Waiting.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace media_transcriber_tests {

namespace {

using namespace orra;
using nlohmann::json;
namespace fs = std::filesystem;

// A 16-bit PCM WAV file at 8 kHz in stereo (so every chunk is resampled and
// mixed down): a 440 Hz tone, silent where `silent` says (seconds from the start).
void writeRecording(const fs::path& file, double seconds, std::optional<std::pair<double, double>> silent = {}) {
    constexpr std::uint32_t rate = 8000;
    const auto frames = static_cast<std::uint32_t>(std::llround(seconds * rate));
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    put(36 + frames * 4, 4);
    bytes += "WAVEfmt ";
    put(16, 4), put(1, 2), put(2, 2), put(rate, 4), put(rate * 4, 4), put(4, 2), put(16, 2);
    bytes += "data";
    put(frames * 4, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool quiet = silent && t >= silent->first && t < silent->second;
        const auto sample = static_cast<std::int16_t>(quiet ? 0 : std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * t)));
        put(static_cast<std::uint16_t>(sample), 2), put(static_cast<std::uint16_t>(sample), 2);
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

// One request as the fake pellix saw it.
struct Request {
    json args;
    std::optional<double> seconds; // of the WAV file it was given
    int rate = 0;
    int channels = 0;
    bool loud = false;             // the file held more than silence
};

class MediaTranscriber : public orra::testing::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        log = root / "requests.jsonl";
        router = std::make_unique<OrraDesktopBridgeRouter>(OrraDesktopBridgeRouter::Services{});
    }
    void TearDown() override {
        router.reset();
        OrraDesktopBridgeRouter::waitForHelperWork();
        BridgeTest::TearDown();
    }

    // The fake pellix answers request k with replies[k] (the last one again
    // after the list ends): an object with "error" fails, any other value is
    // the result. The reply "loudness" answers "chunk<k>" for a file with
    // sound in it and "" for silence. A fresh router starts it afresh.
    void fakePellix(const json& replies) {
        router = std::make_unique<OrraDesktopBridgeRouter>(OrraDesktopBridgeRouter::Services{});
        fs::remove(log);
        fs::create_directories(resources / "apple");
        pythonScript(resources / "apple" / "pellix", "import wave, struct\n"
                                                     "LOG = " + json(log.string()).dump() + "\n"
                                                     "REPLIES = json.loads(" + json(replies.dump()).dump() + ")\n" +
                                                     R"PY(
n = 0
for line in sys.stdin:
    request = json.loads(line); args = request['args']
    entry = {'op': request['op'], 'args': args}
    try:
        if not os.path.isfile(args['path']): raise OSError('not a regular file')
        with wave.open(args['path']) as w:
            frames = w.readframes(w.getnframes())
            entry.update(seconds=w.getnframes() / w.getframerate(), rate=w.getframerate(), channels=w.getnchannels(),
                         loud=max((abs(x) for x in struct.unpack('<%dh' % (len(frames) // 2), frames)), default=0) > 1000)
    except Exception:
        pass
    with open(LOG, 'a') as f: f.write(json.dumps(entry) + '\n')
    answer = REPLIES[min(n, len(REPLIES) - 1)]
    if answer == 'loudness': answer = {'text': 'chunk%d' % n if entry.get('loud') else ''}
    n += 1
    if isinstance(answer, dict) and 'error' in answer: out = {'id': request['id'], 'ok': False, 'error': answer['error']}
    else: out = {'id': request['id'], 'ok': True, 'result': answer}
    sys.stdout.write(json.dumps(out) + '\n'); sys.stdout.flush()
)PY");
    }

    std::vector<Request> requests() const {
        std::vector<Request> seen;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            const json entry = json::parse(line);
            EXPECT_EQ(entry["op"], "speech.transcribe");
            Request request{entry["args"]};
            if (entry.contains("seconds")) {
                request.seconds = entry["seconds"].get<double>();
                request.rate = entry["rate"], request.channels = entry["channels"], request.loud = entry["loud"];
            }
            seen.push_back(request);
        }
        return seen;
    }

    // The answer of one "media_transcribe", awaited on the main thread.
    BridgeOutcome transcribe(const fs::path& path) {
        std::optional<BridgeOutcome> outcome;
        int replies = 0;
        orra::testing::postToRouter(*router, "media_transcribe", R"({"path": $1})", {path}, [&](BridgeOutcome answer) {
            ++replies;
            outcome = std::move(answer);
        });
        EXPECT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); }));
        QCoreApplication::processEvents(); // a second answer would arrive here
        EXPECT_EQ(replies, 1);
        return outcome.value_or(BridgeOutcome::rejected("(no answer)"));
    }
    std::string text(const fs::path& path) {
        const BridgeOutcome outcome = transcribe(path);
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_TRUE(outcome.value.is_object() && outcome.value.size() == 1) << outcome.value;
        return outcome.value.value("text", "(none)");
    }
    std::string failure(const fs::path& path) {
        const BridgeOutcome outcome = transcribe(path);
        EXPECT_FALSE(outcome.ok) << outcome.value;
        return outcome.message;
    }

    // No transcription folder is left in the bridge's temporary folder.
    static void expectNoChunkFolder() {
        for (const auto& entry : fs::directory_iterator(BridgeTempFolder::path()))
            EXPECT_NE(entry.path().filename().string().rfind("orra-transcription-", 0), 0u) << entry.path();
    }

    fs::path log;
    std::unique_ptr<OrraDesktopBridgeRouter> router;
};

TEST_F(MediaTranscriber, LongRecordingsAreCutIntoTwelveSecondChunksOfSpeechAudio) {
    struct Case {
        double seconds;
        std::vector<double> chunks; // empty: sent whole
    };
    const Case cases[] = {
        {30.00, {}},
        {30.01, {12, 12, 6.01}},
        {36.0, {12, 12, 12}},
        {36.5, {12, 12, 12, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        fakePellix(json::array({{{"text", " first \n"}}, {{"text", "second"}}, {{"text", "third"}}, {{"text", "fourth"}}}));
        const fs::path recording = root / "talk.wav";
        writeRecording(recording, c.seconds);
        const std::string transcript = text(recording);
        const std::vector<Request> seen = requests();
        if (c.chunks.empty()) {
            EXPECT_EQ(transcript, "first");
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].args, json({{"path", recording.string()}}));
            continue;
        }
        const std::string expected[] = {"first", "first second", "first second third", "first second third fourth"};
        EXPECT_EQ(transcript, expected[c.chunks.size() - 1]);
        ASSERT_EQ(seen.size(), c.chunks.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const fs::path chunk = seen[i].args["path"].get<std::string>();
            EXPECT_EQ(seen[i].args.size(), 1u);
            EXPECT_EQ(chunk.filename(), "chunk-" + std::to_string(i) + ".wav");
            const std::string folder = chunk.parent_path().filename().string();
            EXPECT_EQ(chunk.parent_path().parent_path(), BridgeTempFolder::path());
            ASSERT_EQ(folder.rfind("orra-transcription-", 0), 0u);
            const std::string id = folder.substr(std::string("orra-transcription-").size());
            EXPECT_TRUE(vantrel::UUID::fromText(id) && vantrel::UUID::fromText(id)->text() == id) << id;
            ASSERT_TRUE(seen[i].seconds) << chunk;
            EXPECT_NEAR(*seen[i].seconds, c.chunks[i], 0.002) << i;
            EXPECT_EQ(seen[i].rate, 16000);
            EXPECT_EQ(seen[i].channels, 1);
            EXPECT_TRUE(seen[i].loud) << i;
        }
        EXPECT_FALSE(fs::exists(fs::path(seen[0].args["path"].get<std::string>()).parent_path()));
        expectNoChunkFolder();
    }
}

TEST_F(MediaTranscriber, EachChunkHoldsItsOwnStretchOfTheRecording) {
    // Silent from 12 to 24 seconds: only the second chunk is quiet.
    writeRecording(root / "talk.wav", 36.5, std::pair{12.0, 24.0});
    fakePellix(json::array({"loudness"}));
    EXPECT_EQ(text(root / "talk.wav"), "chunk0 chunk2 chunk3");
    const std::vector<Request> seen = requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[1].loud);
}

TEST_F(MediaTranscriber, ChunksWithoutSpeechAreSkipped) {
    struct Case {
        const char* name;
        json replies;
        std::optional<std::string> transcript; // none: no speech at all
    };
    const Case cases[] = {
        {"some chunks say nothing",
         json::array({{{"text", " one "}}, {{"error", "No Speech Was Recognized (code 1110)"}}, {{"text", "\n"}},
                      {{"text", "four"}}}),
         "one four"},
        {"answers without text count as empty",
         json::array({{{"text", 5}}, nullptr, json::array({"x"}), {{"text", "only"}}}), "only"},
        {"every chunk skipped",
         json::array({{{"error", "no speech was recognized"}}, {{"text", "  "}}, json::object(),
                      {{"error", "Recognition failed: No speech was recognized."}}}),
         std::nullopt},
    };
    writeRecording(root / "talk.wav", 36.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakePellix(c.replies);
        if (c.transcript) EXPECT_EQ(text(root / "talk.wav"), *c.transcript);
        else EXPECT_EQ(failure(root / "talk.wav"), "No speech was recognized in this recording.");
        EXPECT_EQ(requests().size(), 4u);
        expectNoChunkFolder();
    }
}

TEST_F(MediaTranscriber, AnyOtherChunkFailureEndsTheWholeTranscription) {
    writeRecording(root / "talk.wav", 36.5);
    fakePellix(json::array({{{"text", "one"}}, {{"error", "transcription timed out"}}, {{"text", "three"}}}));
    EXPECT_EQ(failure(root / "talk.wav"), "Sidecar failed: transcription timed out");
    EXPECT_EQ(requests().size(), 2u);
    expectNoChunkFolder();
}

TEST_F(MediaTranscriber, ShortRecordingsAndFilesOfUnknownLengthGoWhole) {
    // pellix's answer comes back as it is, an empty one included; no-speech
    // is only ever the verdict on chunks.
    fs::create_directories(root / "folder");
    ::mkfifo((root / "pipe.wav").c_str(), 0600);
    std::ofstream(root / "notes.wav") << "not a recording";
    writeRecording(root / "short.wav", 4);
    const fs::path paths[] = {root / "short.wav", root / "notes.wav", root / "missing.m4a", root / "folder",
                              root / "pipe.wav", ""};
    fakePellix(json::array({{{"text", "  "}}}));
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path);
        fs::remove(log);
        EXPECT_EQ(text(path), "");
        const std::vector<Request> seen = requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].args, json({{"path", path.string()}}));
    }
    expectNoChunkFolder();
}

TEST_F(MediaTranscriber, BadFilesGiveTheDecodersOrPellixsFailure) {
    useBuiltPellix();
    const fs::path sample = orra::testing::bridgeTestData() / "media" / "speech-40s.m4a";
    std::ofstream(root / "notes.wav") << "not a recording";
    fs::create_directories(root / "folder");
    ::mkfifo((root / "pipe.wav").c_str(), 0600);
    {
        // Cut within its index or in half, it still states 40 seconds but
        // holds no track or sound for about 20 seconds.
        std::ifstream in(sample, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(root / "cut-index.m4a", std::ios::binary) << bytes.substr(0, 200);
        std::ofstream(root / "cut-half.m4a", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        fs::path path;
        std::string message;
    };
    const Case cases[] = {
        {root / "missing.m4a", "Sidecar failed: audio file not found: " + (root / "missing.m4a").string()},
        {root / "notes.wav", "Sidecar failed: transcription failed: Invalid data found when processing input"},
        {root / "folder", "Sidecar failed: transcription failed: not a regular file"},
        {root / "pipe.wav", "Sidecar failed: transcription failed: not a regular file"},
        // Its header states the length, but the track is gone: libav's own words.
        {root / "cut-index.m4a", "Stream not found"},
        {root / "cut-half.m4a", "Could not extract audio (chunk 3)."},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.path), c.message) << c.path;
    expectNoChunkFolder();
}

TEST_F(MediaTranscriber, LongSpeechGoesEndToEndThroughTheRealPellix) {
    // One sentence in each 12-second stretch (data/media/make-long-speech.sh).
    // pocketsphinx hears short chunks less well than the whole recording;
    // the words it does catch come in the chunks' order.
    useBuiltPellix();
    const std::string transcript = text(orra::testing::bridgeTestData() / "media" / "speech-40s.m4a");
    EXPECT_EQ(transcript.find("  "), std::string::npos) << transcript;
    std::size_t at = 0;
    for (const char* word : {"weather", "friday"}) {
        const std::size_t found = transcript.find(word, at);
        EXPECT_NE(found, std::string::npos) << word << " in order in: " << transcript;
        if (found != std::string::npos) at = found;
    }
    expectNoChunkFolder();
}

TEST_F(MediaTranscriber, ARouterClosedMidwayStopsTheWorkAndRemovesTheChunks) {
    writeRecording(root / "talk.wav", 60); // five chunks
    // Answers held back until the router has gone, so it goes while chunks remain.
    fakePellix(json::array({{{"text", "one"}}}));
    const fs::path held = resources / "apple" / "pellix";
    const fs::path go = root / "go";
    std::string source;
    {
        std::ifstream in(held);
        source.assign((std::istreambuf_iterator<char>(in)), {});
    }
    source.replace(source.find("    n += 1\n"), 11,
                   "    n += 1\n    while not os.path.exists(" + json(go.string()).dump() + "): time.sleep(0.01)\n");
    std::ofstream(held) << source;

    bool answered = false;
    orra::testing::postToRouter(*router, "media_transcribe", R"({"path": $1})", {root / "talk.wav"},
                                [&](BridgeOutcome) { answered = true; });
    // The first chunk's request logged whole (the log exists before its line is written).
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        std::ifstream in(log);
        const std::string logged((std::istreambuf_iterator<char>(in)), {});
        return !logged.empty() && logged.back() == '\n';
    }));
    router.reset();
    write(go, "");
    OrraDesktopBridgeRouter::waitForHelperWork();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_EQ(requests().size(), 1u);
    expectNoChunkFolder();
}

TEST_F(MediaTranscriber, APathIsRequired) {
    for (std::string_view args : {"{}", R"({"path": 3})", R"({"path": null})", R"({"path": ["/a.wav"]})"}) {
        std::optional<BridgeOutcome> outcome;
        orra::testing::postToRouter(*router, "media_transcribe", args, {},
                                    [&](BridgeOutcome answer) { outcome = std::move(answer); });
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->ok);
        EXPECT_EQ(outcome->message, "Missing path");
    }
}

// A transcription whose worker cannot start (no memory or address space for
// its stack) answers the page with the sentence; on Qt's shared threads it
// was never answered, and the program's end waited for it for good.
TEST_F(MediaTranscriber, AWorkerThatCannotStartIsTheAnswer) {
    vantrel::WorkerThread::failureSeam().set([](std::string_view) { return true; });
    std::optional<BridgeOutcome> outcome;
    orra::testing::postToRouter(*router, "media_transcribe", R"({"path": $1})", {root / "talk.wav"},
                                [&](BridgeOutcome answer) { outcome = std::move(answer); });
    vantrel::WorkerThread::failureSeam().set({});
    ASSERT_TRUE(outcome) << "answered at once";
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->message, vantrel::WorkerStartError().what());
}

} // namespace
} // namespace media_transcriber_tests
