#include "pellix/speech/AudioDecoder.hpp"

#include <memory>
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
  explicit Decoding(const std::function<bool(const std::int16_t*, std::size_t)>& consume) : consume_(consume) {}

  std::optional<std::string> run(const std::string& path) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* rawFormat = nullptr;
    if (const int status = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr); status < 0) {
      return errorText(status);
    }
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

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet || !frame_) return errorText(AVERROR(ENOMEM));
    while (!stopped_) {
      const int status = av_read_frame(format_.get(), packet.get());
      if (status == AVERROR_EOF) break;
      if (status < 0) return errorText(status);
      if (packet->stream_index == stream_ && avcodec_send_packet(codec_.get(), packet.get()) >= 0) receiveFrames();
      av_packet_unref(packet.get());
    }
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

  void receiveFrames() {
    while (!stopped_ && avcodec_receive_frame(codec_.get(), frame_.get()) >= 0) {
      convert(const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
      av_frame_unref(frame_.get());
    }
  }

  void convert(const std::uint8_t** input, int count) {
    do {
      const int room = swr_get_out_samples(resampler_.get(), count);
      if (room <= 0) return;
      samples_.resize(static_cast<std::size_t>(room));
      auto* out = reinterpret_cast<std::uint8_t*>(samples_.data());
      const int produced = swr_convert(resampler_.get(), &out, room, input, count);
      if (produced <= 0) return;
      if (!consume_(samples_.data(), static_cast<std::size_t>(produced))) stopped_ = true;
      // Draining (no input) goes on until the resampler is empty.
    } while (input == nullptr && !stopped_);
  }

  const std::function<bool(const std::int16_t*, std::size_t)>& consume_;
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
                                       const std::function<bool(const std::int16_t*, std::size_t)>& consume) {
  return Decoding(consume).run(path);
}

} // namespace pellix
