/*
 * The best audio stream of a file is decoded with libav, resampled to mono 16-bit samples at
 * kSpeechSampleRate, and the samples inside a time window are handed to a callback in blocks.
 * Decoding opens the file, codec and resampler, may seek near the window's start, then reads
 * packets, decodes frames, converts them and trims each block by its output-sample position. The
 * callback stops the run by returning false, and reaching the window's end stops it too.
 * mediaDurationSeconds separately probes a regular file's container duration.
 */
#include "pellix/speech/AudioDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace pellix {
namespace {

std::string errorText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

// libav's messages would go to standard error; its failures come back as codes.
void silenceLibav() {
  static std::once_flag once;
  // call_once changes the level a single time, even when several threads decode at once.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::int64_t samplesFor(double seconds) {
  // Negative times count as zero. For example, were the rate 16000, 1.5 s would give 24000
  // samples.
  return static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * kSpeechSampleRate));
}

// These deleters give each libav object to its own free function, so every early return in run
// releases what was opened.
struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

class Decoding {
public:
  // The window becomes a range of output samples. With no length, the end is the largest int64, so
  // decoding goes on to the file's end.
  Decoding(const std::function<bool(const std::int16_t*, std::size_t)>& consume, const AudioWindow& window)
      : consume_(consume), startSample_(samplesFor(window.start)),
        endSample_(window.length ? startSample_ + samplesFor(*window.length)
                                 : std::numeric_limits<std::int64_t>::max()) {}

  std::optional<std::string> run(const std::string& path) {
    silenceLibav();
    // A window of zero or negative length produces nothing and opens no file.
    if (endSample_ <= startSample_) return std::nullopt;
    AVFormatContext* rawFormat = nullptr;
    if (const int status = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr); status < 0) {
      return errorText(status);
    }
    // The context is owned here only after a successful open, since avformat_open_input frees it
    // itself on failure.
    format_.reset(rawFormat);
    if (const int status = avformat_find_stream_info(format_.get(), nullptr); status < 0) return errorText(status);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0) return errorText(stream);
    stream_ = stream;
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) return errorText(AVERROR(ENOMEM));
    if (const int status = avcodec_parameters_to_context(codec_.get(), format_->streams[stream]->codecpar); status < 0) {
      return errorText(status);
    }
    if (const int status = avcodec_open2(codec_.get(), codec, nullptr); status < 0) return errorText(status);
    if (const auto failure = openResampler()) return failure;
    if (startSample_ > 0) {
      // Seeks to at most the window's start; samples before it are dropped
      // by their time below. A file that cannot seek is decoded from its
      // beginning instead.
      const auto target = static_cast<std::int64_t>(static_cast<double>(startSample_) / kSpeechSampleRate * AV_TIME_BASE);
      // The seek is by time in AV_TIME_BASE units, and any position up to the target is allowed.
      // With positioned_ set to false, the first decoded frame sets position_ from its timestamp.
      seeked_ = avformat_seek_file(format_.get(), -1, std::numeric_limits<std::int64_t>::min(), target, target, 0) >= 0;
      positioned_ = false;
    }

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet || !frame_) return errorText(AVERROR(ENOMEM));
    while (!stopped_) {
      const int status = av_read_frame(format_.get(), packet.get());
      if (status == AVERROR_EOF) break;
      if (status < 0) return errorText(status);
      // Packets of other streams are skipped, and a packet the decoder refuses is dropped rather
      // than failing the run.
      if (packet->stream_index == stream_ && avcodec_send_packet(codec_.get(), packet.get()) >= 0) receiveFrames();
      av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining, so its buffered frames come out.
    if (!stopped_ && avcodec_send_packet(codec_.get(), nullptr) >= 0) receiveFrames();
    if (!stopped_) convert(nullptr, 0); // what the resampler still holds
    return std::nullopt;
  }

private:
  std::optional<std::string> openResampler() {
    AVChannelLayout input{};
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&codec_->ch_layout) == 0) {
      if (codec_->ch_layout.nb_channels <= 0) return errorText(AVERROR_INVALIDDATA);
      av_channel_layout_default(&input, codec_->ch_layout.nb_channels);
    } else if (const int status = av_channel_layout_copy(&input, &codec_->ch_layout); status < 0) {
      return errorText(status);
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    const int status = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, kSpeechSampleRate, &input,
                                           codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    resampler_.reset(raw);
    if (status < 0) return errorText(status);
    if (const int initStatus = swr_init(resampler_.get()); initStatus < 0) return errorText(initStatus);
    return std::nullopt;
  }

  // The output sample at which the first decoded frame after a seek starts.
  std::int64_t firstFramePosition() const {
    const std::int64_t timestamp = frame_->best_effort_timestamp;
    // A frame without a timestamp is taken to start at the window after a successful seek, and
    // otherwise at the recording's start.
    if (timestamp == AV_NOPTS_VALUE) return seeked_ ? startSample_ : 0;
    const AVStream* stream = format_->streams[stream_];
    const std::int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // The timestamp is taken relative to the stream's start, in seconds, then in output samples.
    // For example, 150 ticks of a 1/100 base past a start of 50 is 1 s.
    return samplesFor(static_cast<double>(timestamp - origin) * av_q2d(stream->time_base));
  }

  void receiveFrames() {
    while (!stopped_ && avcodec_receive_frame(codec_.get(), frame_.get()) >= 0) {
      if (!positioned_) {
        position_ = firstFramePosition();
        positioned_ = true;
      }
      convert(const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
      av_frame_unref(frame_.get());
    }
  }

  void convert(const std::uint8_t** input, int count) {
    do {
      // This gives an upper bound on output for count more input samples, including what the
      // resampler still buffers.
      const int room = swr_get_out_samples(resampler_.get(), count);
      if (room <= 0) return;
      samples_.resize(static_cast<std::size_t>(room));
      auto* out = reinterpret_cast<std::uint8_t*>(samples_.data());
      const int produced = swr_convert(resampler_.get(), &out, room, input, count);
      if (produced <= 0) return;
      deliver(samples_.data(), produced);
      // Draining (no input) goes on until the resampler is empty.
    } while (input == nullptr && !stopped_);
  }

  // Hands on the part of a block that lies inside the window.
  void deliver(const std::int16_t* samples, int count) {
    // position_ advances by every produced sample, inside the window or not. For example, a
    // 1000-sample block at position 500 with startSample_ 800 hands on its last 700 samples.
    const std::int64_t begin = position_;
    position_ += count;
    const std::int64_t from = std::max(begin, startSample_);
    const std::int64_t to = std::min(position_, endSample_);
    if (from < to && !consume_(samples + (from - begin), static_cast<std::size_t>(to - from))) stopped_ = true;
    // Reaching the window's end stops reading even when the callback wanted more.
    if (position_ >= endSample_) stopped_ = true;
  }

  const std::function<bool(const std::int16_t*, std::size_t)>& consume_;
  const std::int64_t startSample_;
  const std::int64_t endSample_;
  std::int64_t position_ = 0; // output samples from the recording's start
  // This stays true unless a seek happened, so without a seek positions count from zero at the
  // first delivered sample.
  bool positioned_ = true;
  bool seeked_ = false;
  std::unique_ptr<AVFormatContext, FormatCloser> format_;
  std::unique_ptr<AVCodecContext, CodecFreer> codec_;
  std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
  std::unique_ptr<AVFrame, FrameFreer> frame_;
  std::vector<std::int16_t> samples_;
  int stream_ = -1;
  bool stopped_ = false;
};

} // namespace

std::optional<std::string> decodeAudio(const std::string& path,
                                       const std::function<bool(const std::int16_t*, std::size_t)>& consume,
                                       const AudioWindow& window) {
  // Decoding keeps a reference to consume, which stays valid because the temporary lives until run
  // returns.
  return Decoding(consume, window).run(path);
}

std::optional<double> mediaDurationSeconds(const std::string& path) {
  // A pipe or a device would block the probe or never end.
  std::error_code error;
  // With an error_code, is_regular_file returns false instead of throwing for a missing path.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  silenceLibav();
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  const std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  // duration is in AV_TIME_BASE units and is unknown for some containers, which then give no
  // answer.
  if (avformat_find_stream_info(format.get(), nullptr) < 0 || format->duration == AV_NOPTS_VALUE) return std::nullopt;
  const double seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return seconds;
}

} // namespace pellix
