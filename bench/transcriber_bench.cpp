// The media transcriber on a five-minute recording: cutting it into 25
// chunks of 16 kHz mono WAV with a pellix that answers at once (so what is
// timed is the cutting, plus 25 round trips of a few bytes), from the WAV
// recording and from the same speech as AAC in an MPEG-4 file; and the whole
// transcription through the real pellix, whose recognition the cutting is
// measured against. bench/run-transcriber-bench makes the inputs, passes
// their folder in ORRA_TRANSCRIBER_BENCH_DATA and pellix in
// ORRA_TRANSCRIBER_BENCH_PELLIX, and times ffmpeg's segment muxer on the
// same files.

#include "OrraStudio/bridge/OrraMediaTranscriber.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"
#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace orra;
namespace fs = std::filesystem;

fs::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
}

// A resources folder whose "apple/pellix" is the given program.
void usePellix(const fs::path& program) {
    const fs::path resources = fs::temp_directory_path() / "orra-transcriber-bench";
    fs::create_directories(resources / "apple");
    fs::remove(resources / "apple" / "pellix");
    fs::create_symlink(program, resources / "apple" / "pellix");
    OrraV4ResourcePaths::setOverridesForTesting({resources, std::nullopt});
}

fs::path instantPellix() {
    const fs::path script = fs::temp_directory_path() / "orra-transcriber-bench-pellix.py";
    std::ofstream(script) << "#!/usr/bin/python3\nimport json, sys\n"
                             "for line in sys.stdin:\n"
                             "    request = json.loads(line)\n"
                             "    sys.stdout.write(json.dumps({'id': request['id'], 'ok': True, 'result': {'text': 'x'}}) + '\\n')\n"
                             "    sys.stdout.flush()\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

void cutIntoChunks(benchmark::State& state, const char* recording) {
    const fs::path file = environmentPath("ORRA_TRANSCRIBER_BENCH_DATA") / recording;
    if (!fs::exists(file)) {
        state.SkipWithError("no recording: run bench/run-transcriber-bench");
        return;
    }
    usePellix(instantPellix());
    OrraPellixSidecar sidecar;
    sidecar.call("ping", nlohmann::json::object()); // the start is not the cutting
    for (auto _ : state) benchmark::DoNotOptimize(OrraMediaTranscriber::transcribe(file.string(), sidecar));
}

void BM_CutFiveMinuteWAVIntoChunks(benchmark::State& state) { cutIntoChunks(state, "speech-5min.wav"); }
BENCHMARK(BM_CutFiveMinuteWAVIntoChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_CutFiveMinuteM4AIntoChunks(benchmark::State& state) { cutIntoChunks(state, "speech-5min.m4a"); }
BENCHMARK(BM_CutFiveMinuteM4AIntoChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_TranscribeFiveMinuteWAVThroughPellix(benchmark::State& state) {
    const fs::path file = environmentPath("ORRA_TRANSCRIBER_BENCH_DATA") / "speech-5min.wav";
    const fs::path pellix = environmentPath("ORRA_TRANSCRIBER_BENCH_PELLIX");
    if (!fs::exists(file) || !fs::exists(pellix)) {
        state.SkipWithError("no recording or pellix: run bench/run-transcriber-bench");
        return;
    }
    usePellix(fs::absolute(pellix));
    OrraPellixSidecar sidecar;
    sidecar.call("ping", nlohmann::json::object());
    for (auto _ : state) benchmark::DoNotOptimize(OrraMediaTranscriber::transcribe(file.string(), sidecar));
}
BENCHMARK(BM_TranscribeFiveMinuteWAVThroughPellix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
