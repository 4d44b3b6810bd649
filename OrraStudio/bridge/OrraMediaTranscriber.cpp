#include "OrraStudio/bridge/OrraMediaTranscriber.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"

#include "OrraStudio/network/ServiceText.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include "pellix/speech/AudioDecoder.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace orra::OrraMediaTranscriber {

MediaError MediaError::chunkExportFailed(std::size_t index) {
    return {Case::chunkExportFailed, "Could not extract audio (chunk " + std::to_string(index + 1) + ")."};
}

MediaError MediaError::noSpeech() { return {Case::noSpeech, "No speech was recognized in this recording."}; }

namespace {

constexpr double kWholeFileLimit = 30;  // seconds sent in one request at most
constexpr double kChunkSeconds = 12;

namespace fs = std::filesystem;

// pellix's answer for one file: its "text" as a text of a helper is kept
// (ServiceText::paragraphs), trimmed; empty when there is none.
std::string helperText(const fs::path& file, OrraPellixSidecar& sidecar) {
    // An empty path has no absolute form: it goes as it is, for pellix to refuse.
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    const std::optional<nlohmann::json> result =
        sidecar.call("speech.transcribe", nlohmann::json{{"path", (error ? file : absolute).string()}});
    if (!result || !result->is_object()) return {};
    const auto text = result->find("text");
    return text != result->end() && text->is_string()
               ? vantrel::text::trimmed(ServiceText::paragraphs(text->get_ref<const std::string&>()))
               : std::string();
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr std::size_t kWaveHeaderBytes = 44;

// A canonical 44-byte header for 16-bit mono PCM at the speech rate.
std::string waveHeader(std::size_t sampleCount) {
    const auto dataBytes = static_cast<std::uint32_t>(sampleCount * 2);
    const std::uint32_t rate = pellix::kSpeechSampleRate;
    std::string header = "RIFF";
    appendLittleEndian(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    appendLittleEndian(header, 16, 4); // format chunk size
    appendLittleEndian(header, 1, 2);  // PCM
    appendLittleEndian(header, 1, 2);  // one channel
    appendLittleEndian(header, rate, 4);
    appendLittleEndian(header, rate * 2, 4); // bytes per second
    appendLittleEndian(header, 2, 2);        // bytes per frame
    appendLittleEndian(header, 16, 2);       // bits per sample
    header += "data";
    appendLittleEndian(header, dataBytes, 4);
    return header;
}

// Decodes [start, start + duration) of the recording, opened afresh, into a
// 16 kHz mono WAV file, built in `bytes` (kept by the caller from chunk to
// chunk, so its memory is reused). A window without a single sample (a
// recording cut short of its stated duration) fails like a decoder failure.
void exportAudioChunk(const fs::path& sourceURL, const fs::path& destinationURL, double start, double duration,
                      std::size_t index, std::string& bytes) {
    bytes.assign(kWaveHeaderBytes, '\0');
    bytes.reserve(kWaveHeaderBytes + (static_cast<std::size_t>(duration * pellix::kSpeechSampleRate) + 2) * 2);
    const std::optional<std::string> failure = pellix::decodeAudio(
        sourceURL.string(),
        [&](const std::int16_t* block, std::size_t count) {
            // WAV samples are little-endian, as is every machine this runs on.
            bytes.append(reinterpret_cast<const char*>(block), count * sizeof(std::int16_t));
            return true;
        },
        pellix::AudioWindow{start, duration});
    if (failure) throw vantrel::UserFacingError(*failure);
    const std::size_t sampleCount = (bytes.size() - kWaveHeaderBytes) / sizeof(std::int16_t);
    if (sampleCount == 0) throw MediaError::chunkExportFailed(index);
    bytes.replace(0, kWaveHeaderBytes, waveHeader(sampleCount));
    BridgeTempFolder::writeFile(destinationURL, bytes);
}

bool isNoSpeechFailure(const std::exception& failure) {
    return vantrel::text::lowercased(failure.what()).find("no speech was recognized") != std::string::npos;
}

// The chunks' folder, removed with its contents when the transcription ends;
// a failure to remove it is ignored.
class ChunkFolder {
public:
    ChunkFolder() : path_(BridgeTempFolder::path() / ("orra-transcription-" + vantrel::UUID::random().text())) {
        if (::mkdir(path_.c_str(), 0700) != 0) throw vantrel::Files::writeError(path_, errno);
    }
    ~ChunkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ChunkFolder(const ChunkFolder&) = delete;
    ChunkFolder& operator=(const ChunkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

std::string transcribe(const std::string& path, OrraPellixSidecar& sidecar, const std::function<bool()>& abandoned) {
    const fs::path url(path);
    const std::optional<double> duration = pellix::mediaDurationSeconds(path);
    if (!duration || *duration <= kWholeFileLimit) return helperText(url, sidecar);

    const ChunkFolder folder;
    std::vector<std::string> texts;
    std::string chunkBytes;
    double start = 0;
    for (std::size_t index = 0;; ++index) {
        if (abandoned && abandoned()) throw Abandoned();
        const fs::path chunk = folder.path() / ("chunk-" + std::to_string(index) + ".wav");
        exportAudioChunk(url, chunk, start, std::min(kChunkSeconds, *duration - start), index, chunkBytes);
        try {
            std::string text = helperText(chunk, sidecar);
            if (!text.empty()) texts.push_back(std::move(text));
        } catch (const std::exception& failure) {
            if (!isNoSpeechFailure(failure)) throw;
        }
        // The chunk has served; long recordings need not keep them all.
        std::error_code ignored;
        fs::remove(chunk, ignored);
        if (start + kChunkSeconds >= *duration) break;
        start += kChunkSeconds;
    }

    std::string joined;
    for (const std::string& text : texts) {
        if (!joined.empty()) joined += ' ';
        joined += text;
    }
    joined = vantrel::text::trimmed(joined);
    if (joined.empty()) throw MediaError::noSpeech();
    return joined;
}

} // namespace orra::OrraMediaTranscriber
