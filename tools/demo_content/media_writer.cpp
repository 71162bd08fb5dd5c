// libavformat / libavcodec: libx264 pictures (converted from RGB here, BT.601
// limited range) with an AAC track muxed into MP4, and libmp3lame clips
// muxed into MP3. Encoder threads are fixed, so a run writes the same bytes
// as the last one.
#include "media_writer.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace demo {

namespace {

// Samples per second for each sound track. It is also the sound clock: timestamps count samples in
// units of 1/kRate.
constexpr int kRate = 44100;

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Owns the muxer and its open file. The file is closed before the context is freed, because the
// handle is stored in the context; a muxer flagged NOFILE manages its own output, so its handle is
// left alone.
struct Output {
    AVFormatContext* format = nullptr;
    ~Output() {
        if (!format) return;
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// Owns the codec context only. The stream belongs to the Output's format context, so an Encoder
// must not be used after its Output is gone; declaring it after the Output gives that order.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

struct Frame {
    AVFrame* frame = av_frame_alloc();
    ~Frame() { av_frame_free(&frame); }
};

// Sends one frame, then writes out each packet the encoder has ready. There may be none, as
// encoders hold frames back, or several. A null frame starts the final drain, after which the
// encoder takes no more frames.
std::string encode(Output& out, Encoder& encoder, AVFrame* frame) {
    int code = avcodec_send_frame(encoder.context, frame);
    if (code < 0) return "send: " + av_text(code);
    AVPacket* packet = av_packet_alloc();
    std::string failed;
    for (;;) {
        code = avcodec_receive_packet(encoder.context, packet);
        // EAGAIN means the encoder wants another frame, EOF that the drain is complete; both are
        // the normal way out.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
        if (code < 0) {
            failed = "receive: " + av_text(code);
            break;
        }
        // The muxer may choose another time base for the stream when the header is written, so
        // timestamps are converted here. Picture 1 at 25 fps, in a stream counting 1/12800 s,
        // becomes 512.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again.
        code = av_interleaved_write_frame(out.format, packet);
        if (code < 0) {
            failed = "write: " + av_text(code);
            break;
        }
    }
    av_packet_free(&packet);
    return failed;
}

std::uint8_t clamp_byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// RGB (rows bottom-up) into the frame's Y, U and V planes (rows top-down).
void to_yuv420(const platform::Texture& rgb, AVFrame* frame) {
    const int w = rgb.width();
    const int h = rgb.height();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgb.row(h - 1 - y);
        std::uint8_t* luma = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + x * 3;
            // Black gives 16 and white 16 + 0.859 * 255, rounded to 235, the two ends of limited
            // range.
            luma[x] = clamp_byte(16.0 + 0.257 * p[0] + 0.504 * p[1] + 0.098 * p[2]);
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        // Colour has half the resolution each way and is taken from one pixel of each 2x2 block,
        // its top left, without averaging. With h = 4, chroma rows 0 and 1 read source rows 3 and
        // 1.
        const std::uint8_t* row = rgb.row(h - 1 - 2 * y);
        std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
        std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
        for (int x = 0; x < w / 2; ++x) {
            const std::uint8_t* p = row + 2 * x * 3;
            u[x] = clamp_byte(128.0 - 0.148 * p[0] - 0.291 * p[1] + 0.439 * p[2]);
            v[x] = clamp_byte(128.0 + 0.439 * p[0] - 0.368 * p[1] - 0.071 * p[2]);
        }
    }
}

// A stereo encoder of `codec` on a new stream of `out`.
std::string open_sound(Output& out, Encoder& sound, const char* codec, std::int64_t bit_rate) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(codec);
    if (!encoder) return std::string("no ") + codec + " encoder";
    sound.stream = avformat_new_stream(out.format, nullptr);
    sound.context = avcodec_alloc_context3(encoder);
    sound.context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    sound.context->sample_rate = kRate;
    av_channel_layout_default(&sound.context->ch_layout, 2);
    sound.context->bit_rate = bit_rate;
    sound.context->time_base = AVRational{1, kRate};
    // Has to be set before the encoder opens: MP4 keeps the codec's setup data in the file header
    // instead of in the packets.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) sound.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(sound.context, encoder, nullptr); code < 0) return "audio open: " + av_text(code);
    // Copied after the open, since the setup data exists only from then on, and before the caller
    // writes the file header, which needs it.
    avcodec_parameters_from_context(sound.stream->codecpar, sound.context);
    sound.stream->time_base = sound.context->time_base;
    return "";
}

// Call it once the encoder is open, because frame_size is set by the open. Format, layout and
// sample count must be in place before the buffer is requested, as they determine its size.
bool sound_frame(const Encoder& sound, Frame& tone) {
    tone.frame->format = AV_SAMPLE_FMT_FLTP;
    tone.frame->sample_rate = kRate;
    av_channel_layout_default(&tone.frame->ch_layout, 2);
    tone.frame->nb_samples = sound.context->frame_size;
    return av_frame_get_buffer(tone.frame, 0) >= 0;
}

// One frame of samples from `source` (silence without one), from `done` on.
std::string encode_sound(Output& out, Encoder& sound, Frame& tone, const SoundSource& source, std::int64_t& done) {
    // The encoder may still hold a reference to the buffer of the previous call; this gives the
    // frame a fresh one in that case.
    av_frame_make_writable(tone.frame);
    for (int c = 0; c < 2; ++c) {
        auto* data = reinterpret_cast<float*>(tone.frame->data[c]);
        for (int s = 0; s < tone.frame->nb_samples; ++s) {
            // Time runs on from `done`, so a tone continues across frame borders without a jump.
            const double t = static_cast<double>(done + s) / kRate;
            data[s] = source ? std::fmax(-1.0f, std::fmin(1.0f, source(c, t))) : 0.0f;
        }
    }
    tone.frame->pts = done;
    // `done` counts samples per channel and moves by whole frames, so the last frame can reach
    // past the length the caller asked for.
    done += tone.frame->nb_samples;
    return encode(out, sound, tone.frame);
}

}  // namespace

std::string write_demo_video(const std::string& path, const DemoVideo& video, const PictureSource& draw) {
    // Sizes must be even because 4:2:0 stores one colour sample for two pixels each way.
    if (video.width <= 0 || video.height <= 0 || video.width % 2 || video.height % 2 || video.fps <= 0)
        return "bad video size or rate";
    auto canvas = platform::Texture::create(video.width, video.height, platform::PixelFormat::Rgb8);
    if (!canvas.ok()) return canvas.error().describe();
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are not the tool's output
    // Declared before the encoders and therefore destroyed after them, on the early returns as
    // well.
    Output out;
    int code = avformat_alloc_output_context2(&out.format, nullptr, nullptr, path.c_str());
    if (code < 0 || !out.format) return "no muxer for " + path;
    out.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return "no libx264 encoder";
    Encoder picture;
    picture.stream = avformat_new_stream(out.format, nullptr);
    picture.context = avcodec_alloc_context3(h264);
    picture.context->width = video.width;
    picture.context->height = video.height;
    picture.context->time_base = AVRational{1, video.fps};
    picture.context->framerate = AVRational{video.fps, 1};
    // At most one second of pictures lies between key frames, which bounds how far a player must
    // decode after a seek.
    picture.context->gop_size = video.fps;
    picture.context->pix_fmt = AV_PIX_FMT_YUV420P;
    // Options private to libx264 go through its priv_data and take effect only when set before the
    // open.
    av_opt_set(picture.context->priv_data, "preset", "veryfast", 0);
    av_opt_set(picture.context->priv_data, "crf", "23", 0);
    picture.context->thread_count = 4;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) picture.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((code = avcodec_open2(picture.context, h264, nullptr)) < 0) return "video open: " + av_text(code);
    avcodec_parameters_from_context(picture.stream->codecpar, picture.context);
    picture.stream->time_base = picture.context->time_base;
    picture.stream->avg_frame_rate = AVRational{video.fps, 1};

    Encoder sound;
    if (std::string failed = open_sound(out, sound, "aac", 128000); !failed.empty()) return failed;

    if ((code = avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return "open file: " + av_text(code);
    // Both streams have to be set up by now, as the header describes them.
    if ((code = avformat_write_header(out.format, nullptr)) < 0) return "header: " + av_text(code);

    Frame pic;
    pic.frame->format = AV_PIX_FMT_YUV420P;
    pic.frame->width = video.width;
    pic.frame->height = video.height;
    if (av_frame_get_buffer(pic.frame, 0) < 0) return "no picture buffer";
    Frame tone;
    if (!sound_frame(sound, tone)) return "no sample buffer";

    std::string failed;
    std::int64_t samples_done = 0;
    // After each picture, sound is added until it reaches that picture's end, which keeps the two
    // tracks close together in the file. At 25 fps the first picture is due 1764 samples, so two
    // AAC frames of 1024 are written; the 2048 samples then count towards the next target of 3528.
    for (int i = 0; i < video.frames && failed.empty(); ++i) {
        draw(i, canvas.value());
        av_frame_make_writable(pic.frame);
        to_yuv420(canvas.value(), pic.frame);
        pic.frame->pts = i;
        failed = encode(out, picture, pic.frame);
        // Computed from the start for each picture, so rounding at rates that do not divide 44100
        // does not add up.
        const std::int64_t due = static_cast<std::int64_t>(i + 1) * kRate / video.fps;
        while (failed.empty() && samples_done < due) failed = encode_sound(out, sound, tone, video.sound, samples_done);
    }
    // Both encoders still hold frames; they are drained before the trailer, which completes the
    // file's index.
    if (failed.empty()) failed = encode(out, picture, nullptr);
    if (failed.empty()) failed = encode(out, sound, nullptr);
    if (!failed.empty()) return failed;
    if ((code = av_write_trailer(out.format)) < 0) return "trailer: " + av_text(code);
    return "";
}

std::string write_demo_mp3(const std::string& path, double seconds, const SoundSource& sound) {
    av_log_set_level(AV_LOG_ERROR);
    Output out;
    // The muxer is named outright, so the path's extension does not matter.
    int code = avformat_alloc_output_context2(&out.format, nullptr, "mp3", path.c_str());
    if (code < 0 || !out.format) return "no mp3 muxer";
    // No tag carries the library's version or a date into the file.
    out.format->flags |= AVFMT_FLAG_BITEXACT;
    Encoder clip;
    if (std::string failed = open_sound(out, clip, "libmp3lame", 128000); !failed.empty()) return failed;
    if ((code = avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return "open file: " + av_text(code);
    AVDictionary* options = nullptr;
    // Switches off the ID3v2 tag and the Xing information frame, leaving just the encoded sound.
    av_dict_set(&options, "id3v2_version", "0", 0);
    av_dict_set(&options, "write_xing", "0", 0);
    code = avformat_write_header(out.format, &options);
    // The header call leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (code < 0) return "header: " + av_text(code);
    Frame tone;
    if (!sound_frame(clip, tone)) return "no sample buffer";
    const std::int64_t total = static_cast<std::int64_t>(seconds * kRate);
    std::string failed;
    // No step expression is needed: encode_sound advances `done`. Half a second is 22050 samples,
    // which takes 20 MP3 frames of 1152, or 23040 samples. A length of zero or less writes no
    // sound frames.
    for (std::int64_t done = 0; done < total && failed.empty();) failed = encode_sound(out, clip, tone, sound, done);
    if (failed.empty()) failed = encode(out, clip, nullptr);
    if (!failed.empty()) return failed;
    if ((code = av_write_trailer(out.format)) < 0) return "trailer: " + av_text(code);
    return "";
}

}  // namespace demo
