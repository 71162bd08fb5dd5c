/*
 * Synthesises pictures and sine tones in memory, encodes them with libavcodec and muxes the
 * packets into a file. The video and the MP3 writer follow the same order: allocate the muxer,
 * open the encoders and their streams, open the file, write the header, feed frames, flush, write
 * the trailer. Both push frames through one encode helper, which drains the encoder after each
 * frame. Failures travel as text, with an empty string meaning success; the MP3 path turns them
 * into an empty byte vector. The luma helpers map a frame number to a grey level and back, so a
 * decoded picture can be identified.
 */
#include "support/media/media_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace test_support {
namespace {

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Owns the muxer and its open file. The file is closed first, because freeing the format context
// does not close pb. Streams belong to this context too.
struct Output {
    AVFormatContext* format = nullptr;
    ~Output() {
        if (!format) return;
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// Owns the codec context only; the stream is freed with the Output. Callers declare the Output
// first, so encoders are destroyed before it.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Sends `frame` (null = flush) and writes every packet that comes out.
std::string encode(Output& out, Encoder& encoder, AVFrame* frame) {
    // A frame may yield no packet yet or several. Reading until EAGAIN leaves the encoder ready
    // for the next frame; after a null frame the loop runs on to EOF, so held-back packets come
    // out.
    int code = avcodec_send_frame(encoder.context, frame);
    if (code < 0) return "send: " + av_text(code);
    AVPacket* packet = av_packet_alloc();
    for (;;) {
        code = avcodec_receive_packet(encoder.context, packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
        if (code < 0) {
            av_packet_free(&packet);
            return "receive: " + av_text(code);
        }
        // Writing the header may change the stream's time base, so timestamps are converted here.
        // From 1/10 to 1/10240, for example, pts 3 becomes 3072.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The muxer takes over the packet's reference and leaves it blank, so the same packet can
        // be received into again.
        code = av_interleaved_write_frame(out.format, packet);
        if (code < 0) {
            av_packet_free(&packet);
            return "write: " + av_text(code);
        }
    }
    av_packet_free(&packet);
    return "";
}

// Adds an audio stream and opens its encoder; returns an empty string or the reason. It must run
// before the header is written, since the header describes the streams.
std::string open_audio(Output& out, Encoder& audio, const char* codec_name, int rate, int channels, int bitrate) {
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    if (!codec) return std::string("no encoder ") + codec_name;
    audio.stream = avformat_new_stream(out.format, nullptr);
    audio.context = avcodec_alloc_context3(codec);
    audio.context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio.context->sample_rate = rate;
    av_channel_layout_default(&audio.context->ch_layout, channels);
    audio.context->bit_rate = bitrate;
    // One tick per sample, so a frame's pts is simply the number of its first sample.
    audio.context->time_base = AVRational{1, rate};
    // Must be set before the codec opens: containers with this flag want the codec headers in the
    // stream parameters, not in the packets.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) audio.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int code = avcodec_open2(audio.context, codec, nullptr);
    if (code < 0) return "audio open: " + av_text(code);
    // Copied after opening, because the encoder fills in its extradata and final settings there.
    avcodec_parameters_from_context(audio.stream->codecpar, audio.context);
    audio.stream->time_base = audio.context->time_base;
    return "";
}

// Writes samples [first, first + frame_size) of a tone into a planar float frame.
void fill_tone(AVFrame* frame, std::int64_t first, int rate, const double* hz, int channels) {
    // The time comes from the absolute sample number, so the sine continues without a jump from
    // one frame to the next. hz needs an entry for each channel.
    for (int c = 0; c < channels; ++c) {
        auto* data = reinterpret_cast<float*>(frame->data[c]);
        for (int i = 0; i < frame->nb_samples; ++i) {
            double t = static_cast<double>(first + i) / rate;
            data[i] = hz[c] > 0.0 ? static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz[c] * t)) : 0.0f;
        }
    }
}

}  // namespace

// Index 3 gives 50, 21 gives 230 and 22 starts again at 20. All levels lie inside the 16 to 235
// clamp used when drawing.
int frame_luma(int index) { return 20 + 10 * (index % 22); }

// Steps of 10 tolerate coding errors below 5: 54 still gives 3. The result is the index modulo 22,
// so frame 25 also reads as 3.
int frame_index_from_luma(int luma) { return static_cast<int>(std::lround((luma - 20.0) / 10.0)); }

// Undoes the limited-range expansion first. Luma 50 decodes to about red 40, which maps back to
// 50.35 and so to index 3.
int frame_index_from_grey(int red) {
    double luma = red * 219.0 / 255.0 + 16.0;
    return static_cast<int>(std::lround((luma - 20.0) / 10.0));
}

std::string write_test_video(const std::string& path, const TestVideo& video) {
    Output out;
    int code = avformat_alloc_output_context2(&out.format, nullptr, nullptr, path.c_str());
    if (code < 0 || !out.format) return "no muxer for " + path;
    const AVCodec* codec = avcodec_find_encoder_by_name(video.codec.c_str());
    if (!codec) return "no encoder " + video.codec;
    Encoder picture;
    picture.stream = avformat_new_stream(out.format, nullptr);
    picture.context = avcodec_alloc_context3(codec);
    picture.context->width = video.width;
    picture.context->height = video.height;
    // One tick per picture, which lets the loop use the frame number as pts.
    picture.context->time_base = AVRational{1, video.fps};
    picture.context->framerate = AVRational{video.fps, 1};
    picture.context->gop_size = video.key_interval;
    picture.context->max_b_frames = 0;
    picture.context->pix_fmt = video.codec == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    if (!video.pixel_format.empty()) {
        picture.context->pix_fmt = av_get_pix_fmt(video.pixel_format.c_str());
        if (picture.context->pix_fmt == AV_PIX_FMT_NONE) return "no pixel format " + video.pixel_format;
    }
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(picture.context->pix_fmt);
    // Chroma sizes round up, so an odd width keeps its last column: 65 with a shift of 1 gives 33.
    // Formats without subsampling have a shift of 0.
    const int chroma_width = AV_CEIL_RSHIFT(video.width, layout->log2_chroma_w);
    const int chroma_height = AV_CEIL_RSHIFT(video.height, layout->log2_chroma_h);
    picture.context->thread_count = 1;
    if (video.codec == "mpeg4" || video.codec == "mjpeg") {
        // A fixed, fine quantiser instead of a bitrate target, which keeps the decoded greys near
        // their drawn level.
        picture.context->flags |= AV_CODEC_FLAG_QSCALE;
        picture.context->global_quality = FF_QP2LAMBDA * 2;
    }
    if (video.codec == "libx264") {
        av_opt_set(picture.context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(picture.context->priv_data, "crf", "18", 0);
    }
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) picture.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    code = avcodec_open2(picture.context, codec, nullptr);
    if (code < 0) return "video open: " + av_text(code);
    avcodec_parameters_from_context(picture.stream->codecpar, picture.context);
    picture.stream->time_base = picture.context->time_base;
    picture.stream->avg_frame_rate = AVRational{video.fps, 1};

    Encoder sound;
    if (video.audio) {
        if (auto failed = open_audio(out, sound, "aac", 44100, 2, 128000); !failed.empty()) return failed;
    }
    code = avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) return "open file: " + av_text(code);
    code = avformat_write_header(out.format, nullptr);
    if (code < 0) return "header: " + av_text(code);

    AVFrame* frame = av_frame_alloc();
    frame->format = picture.context->pix_fmt;
    frame->width = video.width;
    frame->height = video.height;
    av_frame_get_buffer(frame, 0);
    AVFrame* samples = nullptr;
    std::int64_t samples_done = 0;
    // 20 frames at 10 fps make 88200 samples.
    const std::int64_t samples_total = static_cast<std::int64_t>(video.frames) * 44100 / video.fps;
    if (video.audio) {
        samples = av_frame_alloc();
        samples->format = AV_SAMPLE_FMT_FLTP;
        samples->sample_rate = 44100;
        av_channel_layout_default(&samples->ch_layout, 2);
        // The encoder sets frame_size when it opens, so this has to follow open_audio.
        samples->nb_samples = sound.context->frame_size;
        av_frame_get_buffer(samples, 0);
    }
    std::string failed;
    for (int i = 0; i < video.frames && failed.empty(); ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame its own copy before it is overwritten.
        av_frame_make_writable(frame);
        // Seeded by the frame number: grain differs between frames but repeats from run to run.
        std::uint32_t grain = 2463534242u + static_cast<std::uint32_t>(i);
        for (int y = 0; y < video.height; ++y)
            for (int x = 0; x < video.width; ++x) {
                int luma = frame_luma(i);
                if (video.textured) {
                    grain ^= grain << 13;
                    grain ^= grain >> 17;
                    grain ^= grain << 5;
                    // The pattern spans 128 ± 90 and the grain adds -8 to 8, so values stay within
                    // 30 to 226. It shifts by 4 pixels across and 3 down per frame.
                    luma = 128 + static_cast<int>(90 * std::sin((x + 4 * i) * 0.02) * std::cos((y - 3 * i) * 0.015)) +
                           static_cast<int>(grain % 17) - 8;
                }
                // Rows are addressed through linesize, which can exceed the width because of
                // alignment padding.
                frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(std::clamp(luma, 16, 235));
            }
        // Expects a planar format with 8-bit samples and two chroma planes; 128 is neutral, hence
        // grey.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < chroma_height; ++y)
                for (int x = 0; x < chroma_width; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] =
                        video.textured ? static_cast<std::uint8_t>(128 + 40 * std::sin((x + y + 2 * i) * 0.03 + plane))
                                       : 128;
        frame->pts = i;
        failed = encode(out, picture, frame);
        // The sound up to this picture's end.
        const double hz[2] = {440.0, 440.0};
        // Keeps sound level with the pictures for interleaving. At 10 fps the first picture needs
        // 4410 samples, so five frames of 1024 go out, and the second adds four. Frames are always
        // full, so the track can end slightly after samples_total.
        while (samples && failed.empty() && samples_done < static_cast<std::int64_t>(i + 1) * 44100 / video.fps &&
               samples_done < samples_total) {
            av_frame_make_writable(samples);
            fill_tone(samples, samples_done, 44100, hz, 2);
            samples->pts = samples_done;
            samples_done += samples->nb_samples;
            failed = encode(out, sound, samples);
        }
    }
    // Both encoders must be flushed before the trailer, or their delayed packets would be lost.
    if (failed.empty()) failed = encode(out, picture, nullptr);
    if (failed.empty() && samples) failed = encode(out, sound, nullptr);
    av_frame_free(&frame);
    av_frame_free(&samples);
    if (!failed.empty()) return failed;
    code = av_write_trailer(out.format);
    if (code < 0) return "trailer: " + av_text(code);
    return "";
}

std::vector<std::uint8_t> make_mp3(const TestTone& tone, const std::string& scratch_path) {
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, "mp3", scratch_path.c_str()) < 0) return {};
    Encoder sound;
    if (!open_audio(out, sound, "libmp3lame", tone.sample_rate, tone.channels, tone.bitrate).empty()) return {};
    if (tone.id3_title) av_dict_set(&out.format->metadata, "title", "title", 0);
    AVDictionary* options = nullptr;
    // Version 0 makes the muxer omit the ID3v2 tag altogether.
    av_dict_set(&options, "id3v2_version", tone.id3_title ? "4" : "0", 0);
    av_dict_set(&options, "write_xing", "1", 0);
    if (avio_open(&out.format->pb, scratch_path.c_str(), AVIO_FLAG_WRITE) < 0) return {};
    int code = avformat_write_header(out.format, &options);
    // The muxer leaves unused options in the dictionary, so it is freed whether or not the header
    // succeeded.
    av_dict_free(&options);
    if (code < 0) return {};
    AVFrame* samples = av_frame_alloc();
    samples->format = AV_SAMPLE_FMT_FLTP;
    samples->sample_rate = tone.sample_rate;
    av_channel_layout_default(&samples->ch_layout, tone.channels);
    samples->nb_samples = sound.context->frame_size;
    av_frame_get_buffer(samples, 0);
    const auto total = static_cast<std::int64_t>(tone.seconds * tone.sample_rate);
    const double hz[2] = {tone.left_hz, tone.right_hz};
    std::string failed;
    for (std::int64_t done = 0; done < total && failed.empty();) {
        av_frame_make_writable(samples);
        // The last frame is cut to fit. With 22050 samples and a frame size of 1152, nineteen full
        // frames leave 162.
        samples->nb_samples = static_cast<int>(std::min<std::int64_t>(sound.context->frame_size, total - done));
        fill_tone(samples, done, tone.sample_rate, hz, tone.channels);
        samples->pts = done;
        done += samples->nb_samples;
        failed = encode(out, sound, samples);
    }
    if (failed.empty()) failed = encode(out, sound, nullptr);
    av_frame_free(&samples);
    if (!failed.empty() || av_write_trailer(out.format) < 0) return {};
    // Closing flushes buffered bytes to disk before the file is read back. It also nulls pb, so
    // the Output destructor does not close it again.
    avio_closep(&out.format->pb);
    return read_bytes(scratch_path);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support
