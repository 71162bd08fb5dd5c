// FFmpeg adapter of VideoPlayer. The worker (one per prepare) owns every
// FFmpeg object; the main thread only sees the Session's queues under its
// mutex. Each seek raises a generation number, and whatever the worker made
// for an older generation is dropped on arrival, so a seek never shows a
// stale frame.
#include "platform/video/ffmpeg_video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.h"

namespace platform {

namespace {

using base::ErrorKind;

// Sound decoded ahead of the audio output, and queued in the output itself.
constexpr double kMaxPendingAudioSeconds = 2.0;
// update() refills the output to this mark. If updates stay away longer than this, the sound runs
// dry and the wall clock takes over.
constexpr double kAudioLeadSeconds = 0.4;
// Sound decoded ahead when no picture waits (a file whose sound runs far
// ahead of its pictures): still bounded.
constexpr double kHardPendingAudioSeconds = 30.0;

// Monotonic, so a change of the system's date or time does not move the video.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool is_network_address(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

// One picture on its way to the main thread. pts counts seconds from the start of the stream, and
// generation is the seek it was decoded for.
struct Frame {
    double pts = 0.0;
    std::uint64_t generation = 0;
    VideoColor color;
    std::vector<std::uint8_t> pixels;  // Yuv420 planes, rows bottom-up
};

// Copies `rows` rows of `width` bytes from a plane with any line size
// (negative too) into a tight plane, last row first.
void copy_plane_bottom_up(const std::uint8_t* from, int line_size, int width, int rows, std::uint8_t* to) {
    // With 3 rows of 4 bytes, row 0 lands at offset 8 and row 2 at offset 0. Only width bytes are
    // copied, so the padding of a decoder line is left behind.
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + static_cast<std::size_t>(rows - 1 - y) * static_cast<std::size_t>(width),
                    from + static_cast<std::ptrdiff_t>(y) * line_size, static_cast<std::size_t>(width));
}

// Interleaved 16-bit sound: 9600 samples in 2 channels at 48000 Hz last 0.1 seconds. Without a
// rate or channels the length is 0 rather than a division by zero.
struct AudioChunk {
    double pts = 0.0;
    std::uint64_t generation = 0;
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
    double seconds() const { return rate > 0 && channels > 0 ? static_cast<double>(samples.size()) / channels / rate : 0.0; }
};

// A length or frame_rate of 0 means the file does not tell.
struct StreamInfo {
    int width = 0;
    int height = 0;
    double length = 0.0;
    double frame_rate = 0.0;
    bool audio = false;
};

// What the main thread and the worker share; everything under `mutex`.
struct Session {
    std::mutex mutex;
    // The _any kind is needed because its wait accepts a stop_token, so a stop request also ends
    // the wait.
    std::condition_variable_any wake;  // the worker waits here for room, a seek or a stop

    // Worker -> main.
    bool prepared = false;
    // Used for a failed prepare and for a fatal error during playback; update() tells them apart
    // by whether the player was still preparing.
    std::optional<base::Error> error;
    StreamInfo info;
    std::deque<Frame> frames;
    std::deque<AudioChunk> audio;
    // Seconds of sound in `audio`. Change it together with the deque, since full_locked() holds
    // the worker back by this sum.
    double audio_pending = 0.0;
    std::vector<std::vector<std::uint8_t>> spare;  // frame buffers for reuse
    std::uint64_t eof_generation = 0;              // the generation whose end was reached (0 = none)
    bool eof = false;

    // Main -> worker.
    std::uint64_t generation = 1;
    std::optional<double> seek_to;  // pending seek for `generation`
    int frame_capacity = 4;

    // Atomic because FFmpeg's interrupt callback reads it in the middle of blocking input, without
    // the mutex.
    std::atomic<bool> stopping{false};
};

// FFmpeg polls this while it waits for input; a 1 makes the call give up. Without it, joining the
// worker would have to wait for a stalled server.
int interrupt_callback(void* opaque) { return static_cast<Session*>(opaque)->stopping.load() ? 1 : 0; }

// The FFmpeg free functions take the address of a pointer to null it, so each deleter passes its
// own copy.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// The worker's decoding state: created, run and destroyed on the worker thread.
class Decoder {
public:
    Decoder(std::shared_ptr<Session> session, std::string address, double start, const FfmpegVideoOptions& options,
            bool want_audio)
        : session_(std::move(session)),
          address_(std::move(address)),
          start_(start),
          limits_(options.limits),
          threads_(options.decoder_threads),
          ca_file_(options.ca_file),
          queue_bytes_(options.frame_queue_bytes),
          want_audio_(want_audio) {}

    // Opening and decoding both happen here, so prepare() returns to the main thread at once. A
    // failure is left in the session for update() to deliver.
    void run(std::stop_token stop) {
        stop_ = stop;
        if (auto status = open(); !status) {
            std::lock_guard lock(session_->mutex);
            session_->error = status.error();
            return;
        }
        // Set for a start at 0 as well: receive_video() compares each picture with it to find the
        // first one to show.
        target_ = start_;
        if (start_ > 0.0) seek(start_);
        loop();
    }

private:
    // Only builds the error with the address in front; the caller has to return it or put it in
    // the session.
    base::Status fail(ErrorKind kind, const std::string& reason) {
        return base::make_error(kind, "video \"" + address_ + "\": " + reason);
    }

    // Called for the size the container announces and again for each decoded picture. The product
    // is taken in 64 bits: 65536 x 65536 is 4294967296, too much for an int.
    base::Status check_size(int width, int height) const {
        if (width <= 0 || height <= 0 || width > limits_.max_width || height > limits_.max_height ||
            static_cast<std::int64_t>(width) * height > limits_.max_pixels)
            return base::make_error(ErrorKind::TooLarge, "video \"" + address_ + "\": frame size " +
                                                             std::to_string(width) + "x" + std::to_string(height) +
                                                             " outside the cap");
        return {};
    }

    base::Status open() {
        // Allocated by hand so that the interrupt callback is in place before the first byte is
        // read.
        AVFormatContext* raw = avformat_alloc_context();
        if (!raw) return fail(ErrorKind::Internal, "no format context");
        raw->interrupt_callback.callback = interrupt_callback;
        // A plain pointer into the session. session_ is declared before format_, so it outlives
        // the format context.
        raw->interrupt_callback.opaque = session_.get();
        AVDictionary* options = nullptr;
        // A local file is read as a file whatever its name looks like, and a
        // network address may only reach the network: a story's address never
        // opens another protocol or a local file through a playlist.
        std::string url = address_;
        if (is_network_address(address_)) {
            av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls,crypto", 0);
            // 15 seconds, after which a server that sends nothing fails the read.
            av_dict_set(&options, "rw_timeout", "15000000", 0);  // microseconds
            // The server's certificate is checked (FFmpeg's default is not to).
            av_dict_set(&options, "tls_verify", "1", 0);
            if (!ca_file_.empty()) av_dict_set(&options, "ca_file", ca_file_.c_str(), 0);
        } else {
            av_dict_set(&options, "protocol_whitelist", "file", 0);
            url = "file:" + address_;
        }
        // On failure FFmpeg frees the context itself, so format_ takes it only after success. The
        // dictionary comes back holding the options nobody used and is freed either way.
        int code = avformat_open_input(&raw, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (code < 0) {
            return fail(code == AVERROR(ENOENT) ? ErrorKind::NotFound : ErrorKind::Malformed,
                        "not opened (" + av_error_text(code) + ")");
        }
        format_.reset(raw);
        // Some containers do not state everything in their header; this reads ahead to fill in the
        // stream parameters used below.
        code = avformat_find_stream_info(format_.get(), nullptr);
        if (code < 0) return fail(ErrorKind::Malformed, "no stream information (" + av_error_text(code) + ")");

        video_index_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video_index_ < 0) return fail(ErrorKind::Unsupported, "no video stream");
        AVStream* stream = format_->streams[video_index_];
        // Refuses an oversized video before a decoder is set up for it.
        if (auto status = check_size(stream->codecpar->width, stream->codecpar->height); !status) return status;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            return fail(ErrorKind::Unsupported,
                        std::string("no decoder for codec ") + avcodec_get_name(stream->codecpar->codec_id));
        video_.reset(avcodec_alloc_context3(codec));
        if (!video_ || avcodec_parameters_to_context(video_.get(), stream->codecpar) < 0)
            return fail(ErrorKind::Internal, "no codec context");
        // 0 lets FFmpeg choose the number of threads; a negative option is treated the same way.
        video_->thread_count = std::max(0, threads_);
        video_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        // Makes the decoder itself refuse a larger picture that turns up later in the stream.
        video_->max_pixels = limits_.max_pixels;
        video_->pkt_timebase = stream->time_base;
        code = avcodec_open2(video_.get(), codec, nullptr);
        if (code < 0) return fail(ErrorKind::Unsupported, "decoder not opened (" + av_error_text(code) + ")");
        video_time_base_ = av_q2d(stream->time_base);
        // A stream may begin at a stamp other than 0. With a time base of 1/16384 and a start of
        // 1024, stamp 9216 becomes (9216 - 1024) / 16384 = 0.5 seconds.
        video_start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

        StreamInfo info;
        info.width = stream->codecpar->width;
        info.height = stream->codecpar->height;
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        info.frame_rate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        // The container's duration comes first, in AV_TIME_BASE units; then the stream's own, in
        // its time base. With neither, length stays 0.
        if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            info.length = static_cast<double>(format_->duration) / AV_TIME_BASE;
        else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            info.length = static_cast<double>(stream->duration) * video_time_base_;
        // Spaces pictures that carry no time stamp; 30 a second is assumed when the rate is
        // unknown.
        frame_duration_ = info.frame_rate > 0.0 ? 1.0 / info.frame_rate : 1.0 / 30.0;
        {
            // The queue and its spares (capacity + 2 buffers) within the
            // byte budget: an 8K picture is 44 MB.
            const std::size_t bytes = video_frame_bytes(VideoPixels::Yuv420, info.width, info.height);
            // A 1920x1080 picture takes 3110400 bytes, so a budget of 15552000 holds 5 and leaves
            // 5 - 2 = 3 for the queue. The cap of 1 << 20 keeps the cast within an int. A budget
            // that is too small still leaves room for 2 pictures, unless a shorter queue was asked
            // for.
            const auto by_bytes = static_cast<int>(std::min<std::size_t>(queue_bytes_ / bytes, 1 << 20)) - 2;
            std::lock_guard lock(session_->mutex);
            session_->frame_capacity = std::min(session_->frame_capacity, std::max(2, by_bytes));
        }

        // Sound comes after the picture because its failure is not fatal: audio_ just stays null.
        if (want_audio_) open_audio();
        info.audio = audio_ != nullptr;

        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) return fail(ErrorKind::Internal, "no frame");

        // Prepared means a picture decodes: a file that opens but whose
        // frames do not is an error, not a black frame.
        info_ = info;
        // Success here does not make the player prepared yet; push() publishes info_ along with
        // the first picture.
        return {};
    }

    // Any failure logs a warning and leaves audio_ null, which the rest of the class reads as no
    // sound. audio_ is set on the last line, so a half-built sound path is never used.
    void open_audio() {
        // Naming the video stream makes FFmpeg prefer sound that belongs to the same programme.
        audio_index_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, video_index_, nullptr, 0);
        if (audio_index_ < 0) return;
        AVStream* stream = format_->streams[audio_index_];
        const AVCodecParameters* par = stream->codecpar;
        if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > limits_.max_audio_channels ||
            par->sample_rate <= 0 || par->sample_rate > limits_.max_audio_rate) {
            base::log_warning("video \"" + address_ + "\": sound format outside the cap; playing silent");
            audio_index_ = -1;
            return;
        }
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        std::unique_ptr<AVCodecContext, CodecCloser> context(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!context || avcodec_parameters_to_context(context.get(), par) < 0 ||
            avcodec_open2(context.get(), codec, nullptr) < 0) {
            base::log_warning("video \"" + address_ + "\": sound codec not supported; playing silent");
            audio_index_ = -1;
            return;
        }
        context->pkt_timebase = stream->time_base;
        // Mono stays mono and anything else is mixed to stereo, so 6 channels become 2. The rate
        // is not changed.
        out_channels_ = par->ch_layout.nb_channels == 1 ? 1 : 2;
        out_rate_ = par->sample_rate;
        AVChannelLayout out_layout;
        av_channel_layout_default(&out_layout, out_channels_);
        AVChannelLayout in_layout;
        // Some files give a number of channels but not their places. The resampler needs places to
        // mix by, so the usual layout for that number is assumed.
        if (context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in_layout, context->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&in_layout, &context->ch_layout);
        SwrContext* raw = nullptr;
        int code = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_S16, out_rate_, &in_layout,
                                       context->sample_fmt, context->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in_layout);
        av_channel_layout_uninit(&out_layout);
        // Taken over before the result is checked, so a context that fails to start is freed too.
        resampler_.reset(raw);
        if (code < 0 || !resampler_ || swr_init(resampler_.get()) < 0) {
            base::log_warning("video \"" + address_ + "\": sound not resampled; playing silent");
            resampler_.reset();
            audio_index_ = -1;
            return;
        }
        audio_time_base_ = av_q2d(stream->time_base);
        audio_start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        audio_ = std::move(context);
    }

    // Runs on the worker, without the session's lock. With a time base of 1/16384 and a start of
    // 1024, a target of 2.0 seconds becomes 32768 + 1024 = 33792. If that seek fails it goes to
    // the start of the file, and pictures before the target are still passed over.
    void seek(double target) {
        std::int64_t timestamp = static_cast<std::int64_t>(target / video_time_base_) + video_start_;
        // Backwards to the key frame at or before the target; decoding forward
        // from there lands on the target frame.
        if (av_seek_frame(format_.get(), video_index_, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
        // The decoders may hold pictures from the old place, and after a drain they accept no
        // packets until flushed.
        avcodec_flush_buffers(video_.get());
        if (audio_) avcodec_flush_buffers(audio_.get());
        held_.reset();
        target_ = target;
        // A seek may come after the end was reached; clearing both flags makes loop() read packets
        // again.
        input_done_ = false;
        video_drained_ = false;
        // Below 0 means no sound position is known yet, so unstamped sound is taken to start at
        // the target.
        next_audio_pts_ = -1.0;
    }

    // True when the queues are full for now. Sound ahead is capped only
    // once there is a picture to show (or at a hard cap), so a file whose
    // sound runs far ahead of its pictures still reaches its next picture.
    bool full_locked() const {
        // The caller holds the session's mutex.
        const Session& s = *session_;
        if (static_cast<int>(s.frames.size()) >= s.frame_capacity) return true;
        if (!announced_) return s.audio_pending >= kHardPendingAudioSeconds;
        // With 2.5 seconds of sound pending the queues are full if a picture waits, but not if
        // none does.
        return s.audio_pending >= (s.frames.empty() ? kHardPendingAudioSeconds : kMaxPendingAudioSeconds);
    }

    // Waits until the queues have room or a seek or stop comes, and takes a
    // pending seek; false to stop.
    bool wait_for_room() {
        // generation_ is set here and nowhere else, so whatever one pass of loop() decodes carries
        // a single generation.
        std::unique_lock lock(session_->mutex);
        for (;;) {
            if (stop_.stop_requested() || session_->stopping) return false;
            if (session_->seek_to) {
                double target = *session_->seek_to;
                session_->seek_to.reset();
                // Read under the same lock as seek_to, so target and number belong together. Of
                // two quick seeks only the later target is left to carry out.
                generation_ = session_->generation;
                // seek() reads the file; with the lock held, update() would stall on it.
                lock.unlock();
                seek(target);
                return true;
            }
            generation_ = session_->generation;
            if (!video_drained_ && !full_locked()) return true;
            // Says that no more pictures will come for this generation. The queues may still hold
            // some, so update() also waits until they are empty.
            if (video_drained_ && !session_->eof) {
                session_->eof = true;
                session_->eof_generation = generation_;
            }
            // Once the video is drained, room in the queue no longer wakes the worker; a seek or a
            // stop does. That keeps it alive for looping and for a seek back from the end.
            session_->wake.wait(lock, stop_, [&] {
                return session_->stopping.load() || session_->seek_to.has_value() ||
                       (!video_drained_ && !full_locked());
            });
        }
    }

    void loop() {
        while (wait_for_room()) {
            if (!input_done_) {
                int code = av_read_frame(format_.get(), packet_.get());
                // The interrupt callback ended the read because the player is stopping, so there
                // is no error to report.
                if (code == AVERROR_EXIT) return;
                if (code < 0) {
                    // The end, or a read error: drain what the decoders hold.
                    input_done_ = true;
                    // A null packet puts the decoder into drain mode: it hands out the pictures it
                    // was holding back for reordering or for its threads.
                    avcodec_send_packet(video_.get(), nullptr);
                    if (audio_) avcodec_send_packet(audio_.get(), nullptr);
                } else {
                    if (packet_->stream_index == video_index_) {
                        int sent = avcodec_send_packet(video_.get(), packet_.get());
                        // The decoder takes no more input until its pictures are collected. The
                        // packet was not consumed, so it has to be sent again.
                        if (sent == AVERROR(EAGAIN)) {
                            if (!receive_video()) return;
                            avcodec_send_packet(video_.get(), packet_.get());  // a damaged packet is skipped
                        }
                    } else if (audio_ && packet_->stream_index == audio_index_) {
                        if (avcodec_send_packet(audio_.get(), packet_.get()) >= 0) receive_audio();
                    }
                    av_packet_unref(packet_.get());
                }
            }
            if (!receive_video()) return;
            if (input_done_ && audio_) receive_audio();
            // The whole input gave no picture, so the prepare fails. A pending seek is the
            // exception: push() may have dropped good pictures because of it, and the next pass
            // decodes again from the new target.
            if (!announced_ && video_drained_) {
                std::lock_guard lock(session_->mutex);
                if (!session_->seek_to) {
                    session_->error = fail(ErrorKind::Malformed, "no frame decodes").error();
                    return;
                }
            }
        }
    }

    // Takes the decoded pictures; false to stop (asked, or a fatal error reported).
    bool receive_video() {
        // One packet may yield no picture or several, so this goes on until the decoder asks for
        // input.
        for (;;) {
            int code = avcodec_receive_frame(video_.get(), frame_.get());
            if (code == AVERROR(EAGAIN)) return true;
            if (code == AVERROR_EOF) {
                // No later picture came to release the held one. A seek to 10.0 in a clip whose
                // last picture starts at 9.96 therefore shows that picture.
                if (held_ && !push(held_.get(), held_pts_)) return false;
                held_.reset();
                video_drained_ = true;
                return true;
            }
            if (code < 0) return true;  // a damaged frame; the next packet goes on
            // The size can change within a stream, so the cap is applied to each picture as well.
            if (auto status = check_size(frame_->width, frame_->height); !status) {
                std::lock_guard lock(session_->mutex);
                session_->error = status.error();
                return false;
            }
            // FFmpeg's corrected stamp is preferred, then the raw one; without either, the picture
            // follows the last by one frame duration.
            std::int64_t stamp = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp
                                                                                  : frame_->pts;
            double pts = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp - video_start_) * video_time_base_
                                                 : last_pts_ + frame_duration_;
            last_pts_ = pts;
            // Up to the seek target, keep only the latest picture: the one to
            // show at the target is the last that starts at or before it.
            if (pts <= target_ + 1e-6) {
                // For a target of 1.00 with pictures at 0.96, 1.00 and 1.04, the one at 0.96 is
                // held, then replaced by 1.00. The one at 1.04 is past the target, so it releases
                // 1.00 and follows it.
                if (!held_) held_.reset(av_frame_alloc());
                av_frame_unref(held_.get());
                // Moves the reference without copying pixels and leaves frame_ empty for the next
                // receive.
                av_frame_move_ref(held_.get(), frame_.get());
                held_pts_ = pts;
                continue;
            }
            // The held picture goes first: update() looks at the front of the queue and relies on
            // rising times.
            if (held_) {
                if (!push(held_.get(), held_pts_)) return false;
                held_.reset();
            }
            bool pushed = push(frame_.get(), pts);
            av_frame_unref(frame_.get());
            if (!pushed) return false;
        }
    }

    // Copies a picture into the queue as Yuv420 planes, waiting for room
    // first; false to stop. A picture made stale by a seek meanwhile is
    // dropped. 4:2:0 pictures are copied as decoded; any other layout is
    // first converted into a frame the library allocates with its own padding
    // and alignment (its converters write past the last pixel of a row).
    bool push(AVFrame* picture, double pts) {
        std::vector<std::uint8_t> buffer;
        {
            std::unique_lock lock(session_->mutex);
            // A paused player may leave the queue full for a long time, so a seek or a stop has to
            // end this wait too.
            session_->wake.wait(lock, stop_, [&] {
                return session_->stopping.load() || session_->seek_to.has_value() ||
                       static_cast<int>(session_->frames.size()) < session_->frame_capacity;
            });
            if (stop_.stop_requested() || session_->stopping) return false;
            // Dropping the picture is not a failure, so the answer is true; wait_for_room() then
            // takes the seek.
            if (session_->seek_to || generation_ != session_->generation) return true;
            // A buffer from an earlier picture usually has the capacity already, which saves an
            // allocation of this size for each picture.
            if (!session_->spare.empty()) {
                buffer = std::move(session_->spare.back());
                session_->spare.pop_back();
            }
        }
        const int width = picture->width;
        const int height = picture->height;
        const auto format = static_cast<AVPixelFormat>(picture->format);
        VideoColor color;
        color.bt709 = picture->colorspace == AVCOL_SPC_BT709;
        const AVFrame* planes = picture;
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
            color.full_range = format == AV_PIX_FMT_YUVJ420P || picture->color_range == AVCOL_RANGE_JPEG;
        } else {
            if (!convert_to_yuv420(picture)) return true;  // an unknown pixel format: skip the picture
            planes = converted_.get();
            const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
            // convert_to_yuv420() uses the default matrix for RGB sources, and the label has to
            // match what it wrote.
            if (described && (described->flags & AV_PIX_FMT_FLAG_RGB)) color.bt709 = false;
        }
        // Rounded up so that an odd edge keeps its colour: 5 pixels need 3 chroma samples.
        const int chroma_width = (width + 1) / 2;
        const int chroma_height = (height + 1) / 2;
        // The planes lie back to back without padding. A 5x3 picture has 15 bytes of Y, then 6 of
        // U and 6 of V, 27 in all.
        buffer.resize(video_frame_bytes(VideoPixels::Yuv420, width, height));
        std::uint8_t* y_plane = buffer.data();
        std::uint8_t* u_plane = y_plane + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        std::uint8_t* v_plane = u_plane + static_cast<std::size_t>(chroma_width) * static_cast<std::size_t>(chroma_height);
        copy_plane_bottom_up(planes->data[0], planes->linesize[0], width, height, y_plane);
        copy_plane_bottom_up(planes->data[1], planes->linesize[1], chroma_width, chroma_height, u_plane);
        copy_plane_bottom_up(planes->data[2], planes->linesize[2], chroma_width, chroma_height, v_plane);

        std::lock_guard lock(session_->mutex);
        // Checked a second time because the copy ran without the lock and a seek may have come
        // meanwhile.
        if (generation_ != session_->generation || session_->seek_to) return true;
        // The decoded size replaces the one the container gave. prepared is set under the same
        // lock that queues the picture, so update() finds both together.
        if (!announced_) {
            info_.width = width;
            info_.height = height;
            session_->info = info_;
            session_->prepared = true;
            announced_ = true;
        } else if (width != session_->info.width || height != session_->info.height) {
            return true;  // a size change part-way is not shown
        }
        session_->frames.push_back(Frame{pts, generation_, color, std::move(buffer)});
        return true;
    }

    // `picture` into converted_ as 4:2:0 (limited range, the matrix kept);
    // false when the library cannot convert its layout.
    bool convert_to_yuv420(const AVFrame* picture) {
        const int width = picture->width;
        const int height = picture->height;
        const auto format = static_cast<AVPixelFormat>(picture->format);
        // The frame is kept while the size stays the same. Format and size must be set before
        // av_frame_get_buffer(), which allocates by them.
        if (!converted_ || converted_->width != width || converted_->height != height) {
            converted_.reset(av_frame_alloc());
            if (!converted_) return false;
            converted_->format = AV_PIX_FMT_YUV420P;
            converted_->width = width;
            converted_->height = height;
            if (av_frame_get_buffer(converted_.get(), 0) < 0) {
                converted_.reset();
                return false;
            }
        }
        // This call reuses the context it is given or frees it and makes another, so ownership is
        // released to it and the result taken back.
        scaler_.reset(sws_getCachedContext(scaler_.release(), width, height, format, width, height, AV_PIX_FMT_YUV420P,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
        const bool rgb = described && (described->flags & AV_PIX_FMT_FLAG_RGB);
        const bool full = !rgb && picture->color_range == AVCOL_RANGE_JPEG;
        // The same table serves for input and output, so a YUV source keeps its matrix. The output
        // range is set to limited, and 1 << 16 is 1.0 in the fixed point used for contrast and
        // saturation.
        const int matrix = !rgb && picture->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        const int* table = sws_getCoefficients(matrix);
        sws_setColorspaceDetails(scaler_.get(), table, full ? 1 : 0, table, 0, 0, 1 << 16, 1 << 16);
        return sws_scale(scaler_.get(), picture->data, picture->linesize, 0, height, converted_->data,
                         converted_->linesize) == height;
    }

    void receive_audio() {
        for (;;) {
            int code = avcodec_receive_frame(audio_.get(), frame_.get());
            if (code < 0) return;
            std::int64_t stamp = frame_->best_effort_timestamp;
            // Without a stamp the sound continues where the last chunk ended, or starts at the
            // target if there was none since the seek.
            double pts = stamp != AV_NOPTS_VALUE
                             ? static_cast<double>(stamp - audio_start_) * audio_time_base_
                             : (next_audio_pts_ >= 0.0 ? next_audio_pts_ : target_);
            // An upper bound that includes what the resampler still holds; the vector is cut to
            // the real count after the conversion.
            int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
            if (capacity <= 0 || capacity > out_rate_ * 10) {
                av_frame_unref(frame_.get());
                continue;
            }
            AudioChunk chunk;
            chunk.channels = out_channels_;
            chunk.rate = out_rate_;
            chunk.samples.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(out_channels_));
            auto* out = reinterpret_cast<std::uint8_t*>(chunk.samples.data());
            int made = swr_convert(resampler_.get(), &out, capacity, const_cast<const std::uint8_t**>(frame_->extended_data),
                                   frame_->nb_samples);
            av_frame_unref(frame_.get());
            if (made <= 0) continue;
            chunk.samples.resize(static_cast<std::size_t>(made) * static_cast<std::size_t>(out_channels_));
            // Updated before the chunk can be dropped, so unstamped sound keeps its place while
            // decoding runs up to the target.
            next_audio_pts_ = pts + static_cast<double>(made) / out_rate_;
            // Sound before a seek target is dropped, a chunk across it trimmed.
            if (next_audio_pts_ <= target_) continue;
            if (pts < target_) {
                // For a target of 2.0 and a chunk from 1.99 at 48000 Hz, 480 samples are skipped
                // in each channel, 960 in stereo. Multiplying by the channels after rounding keeps
                // left and right in their places.
                auto skip = static_cast<std::size_t>((target_ - pts) * out_rate_) * static_cast<std::size_t>(out_channels_);
                skip = std::min(skip, chunk.samples.size());
                chunk.samples.erase(chunk.samples.begin(), chunk.samples.begin() + static_cast<std::ptrdiff_t>(skip));
                pts = target_;
            }
            if (chunk.samples.empty()) continue;
            chunk.pts = pts;
            chunk.generation = generation_;
            std::lock_guard lock(session_->mutex);
            if (generation_ != session_->generation) return;
            // Added before the move, which empties the chunk and would make its length 0.
            session_->audio_pending += chunk.seconds();
            session_->audio.push_back(std::move(chunk));
        }
    }

    std::shared_ptr<Session> session_;
    std::string address_;
    double start_ = 0.0;
    VideoLimits limits_;
    int threads_ = 0;
    std::string ca_file_;
    std::size_t queue_bytes_ = 0;
    bool want_audio_ = false;

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> video_;
    std::unique_ptr<AVCodecContext, CodecCloser> audio_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVFrame, FrameFree> held_;
    std::unique_ptr<AVFrame, FrameFree> converted_;  // a picture of another layout, as 4:2:0
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<SwsContext, SwsFree> scaler_;
    std::unique_ptr<SwrContext, SwrFree> resampler_;
    int video_index_ = -1;
    int audio_index_ = -1;
    double video_time_base_ = 0.0;
    double audio_time_base_ = 0.0;
    std::int64_t video_start_ = 0;
    std::int64_t audio_start_ = 0;
    double frame_duration_ = 1.0 / 30.0;
    int out_channels_ = 2;
    int out_rate_ = 48000;
    StreamInfo info_;

    // The worker's own copy, compared with the session's number to notice a seek.
    std::uint64_t generation_ = 1;
    // Seconds of the last seek or start. Earlier sound is dropped, and of the pictures up to here
    // the latest is kept.
    double target_ = 0.0;
    double held_pts_ = 0.0;
    double last_pts_ = 0.0;
    double next_audio_pts_ = -1.0;
    bool input_done_ = false;
    bool video_drained_ = false;
    // Stays true through later seeks: one Decoder reports prepared once, and later pictures must
    // match the size given then.
    bool announced_ = false;
    std::stop_token stop_;
};

// FFmpeg's own complaints (a damaged file, a refused certificate) go to the
// debug log rather than straight to stderr. Called on any thread.
void forward_ffmpeg_log(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    // A local, because the function runs on several threads; at 1 each message gets the prefix
    // that names its source.
    int print_prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) base::log_warning("ffmpeg: " + text);
}

void init_network_once() {
    // Network setup and the log callback belong to the whole process, so several players share one
    // setup.
    static std::once_flag once;
    std::call_once(once, [] {
        avformat_network_init();
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(forward_ffmpeg_log);
    });
}

}  // namespace

// State used from the main thread. media_time and base_wall form the wall clock, and audio_base
// ties the sound output to media time. generation mirrors the session's number, so older pictures
// and sound can be recognised.
struct FfmpegVideoPlayer::Impl {
    FfmpegVideoOptions options;
    std::unique_ptr<AudioStream> stream;
    std::string address;
    std::optional<base::Error> error;
    // One frame object for the life of the player. Its pixels are replaced in place, and revision
    // tells a reader that they changed.
    VideoFrameHandle texture = std::make_shared<VideoFrame>();

    std::shared_ptr<Session> session;
    std::jthread worker;

    bool preparing = false;
    bool prepared = false;
    bool playing = false;
    bool paused = false;
    bool play_when_prepared = false;
    bool loop = false;
    bool ended = false;  // reached the end and stopped there
    StreamInfo info;

    double media_time = 0.0;  // seconds, while not playing or at base_wall
    double base_wall = 0.0;
    std::uint64_t generation = 1;
    bool frame_shown = false;  // a frame of this generation is on the texture
    double shown_pts = 0.0;
    std::int64_t frames_shown = 0;
    // Audio clock: stream time 0 is media time audio_base (set by the first
    // chunk queued after a flush).
    std::optional<double> audio_base;
    // Kept here because the stream may not exist yet; start_session() applies it to a new one.
    float audio_gain = 1.0f;
    AudioPlacement audio_placement;

    double now() const { return options.clock ? options.clock() : steady_seconds(); }

    // Stricter than the test in current_time(): the output must still have sound queued. When it
    // has none, update() moves over to the wall clock.
    bool audio_clock_usable() const {
        return stream && stream->has_clock() && audio_base && stream->is_playing() &&
               stream->queued_seconds() > 0.0;
    }

    // While sound plays, its output leads, so pictures follow what is heard. Otherwise wall time
    // is added: media_time 3.0 set at 100.0 reads 4.5 at 101.5.
    double current_time() const {
        if (!playing) return media_time;
        // Sound that ran dry still says where it ended; update() goes on
        // from there on the wall clock.
        if (audio_base && stream && stream->has_clock() && stream->is_playing())
            return *audio_base + stream->played_seconds();
        return media_time + (now() - base_wall);
    }

    void rebase() {
        // media_time goes first, since current_time() still needs the old base_wall; the other way
        // round, the time passed since then would be lost.
        media_time = current_time();
        base_wall = now();
    }

    // stopping is raised before the join, so that a worker blocked in FFmpeg input gives up.
    // Afterwards no thread touches the session, and the output stream is emptied but kept for the
    // next one.
    void end_session() {
        if (session) {
            session->stopping = true;
            session->wake.notify_all();
        }
        if (worker.joinable()) {
            // Also ends the worker's wait on `wake`, even if the notify above came just before it
            // went to sleep.
            worker.request_stop();
            worker.join();
        }
        worker = std::jthread();
        session.reset();
        if (stream) stream->flush();
        audio_base.reset();
    }

    void start_session() {
        init_network_once();
        session = std::make_shared<Session>();
        // At least 1, or push() would wait for room that can never come. Decoder::open() may lower
        // it to fit the byte budget.
        session->frame_capacity = std::max(1, options.frame_queue);
        generation = session->generation;
        frame_shown = false;
        preparing = true;
        error.reset();
        if (options.audio && !stream) {
            stream = options.audio->create_stream();
            stream->set_gain(audio_gain);
            stream->set_placement(audio_placement);
        }
        // media_time carries a set_time() made before prepare(), so decoding starts there. The
        // lambda shares ownership and keeps the decoder alive while the thread runs.
        auto decoder = std::make_shared<Decoder>(session, address, media_time, options, stream != nullptr);
        worker = std::jthread([decoder](std::stop_token stop) { decoder->run(stop); });
    }

    void seek(double target) {
        media_time = target;
        base_wall = now();
        ended = false;
        if (!session) return;  // where the next prepare starts
        std::lock_guard lock(session->mutex);
        // Number, target and emptied queues change under one lock, so the worker cannot queue
        // something old in between.
        session->generation += 1;
        generation = session->generation;
        session->seek_to = target;
        // Must be cleared: wait_for_room() reports an end only while this is false, so the new
        // generation's end would go unnoticed.
        session->eof = false;
        for (auto& frame : session->frames) recycle(*session, std::move(frame.pixels));
        session->frames.clear();
        session->audio.clear();
        session->audio_pending = 0.0;
        session->wake.notify_all();
        frame_shown = false;
        if (stream) stream->flush();
        if (stream && playing) stream->play();
        // The flushed sound no longer tells the time. The wall clock runs from the target until
        // update() queues the first new chunk.
        audio_base.reset();
    }

    // Queued and spare buffers together stay within the queue's size and two
    // more (the one being filled and the one on the texture are apart).
    static void recycle(Session& s, std::vector<std::uint8_t> buffer) {
        // The caller holds the mutex. With a capacity of 4 a buffer is kept while fewer than 6 are
        // queued or spare, and is freed otherwise.
        if (s.spare.size() + s.frames.size() < static_cast<std::size_t>(s.frame_capacity) + 2)
            s.spare.push_back(std::move(buffer));
    }
};

FfmpegVideoPlayer::FfmpegVideoPlayer(FfmpegVideoOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

FfmpegVideoPlayer::~FfmpegVideoPlayer() { impl_->end_session(); }

void FfmpegVideoPlayer::set_address(const std::string& address) {
    // Ends the worker that still reads the old address before the name changes.
    stop();
    impl_->address = address;
    impl_->error.reset();
}

const std::string& FfmpegVideoPlayer::address() const { return impl_->address; }

void FfmpegVideoPlayer::prepare() {
    Impl& m = *impl_;
    // Calling it again changes nothing, so play() can call it without checking for a prepare under
    // way.
    if (m.prepared || m.preparing) return;
    if (m.address.empty()) {
        m.error = base::make_error(ErrorKind::InvalidArgument, "video: no address");
        // Delivered like any other prepare failure, in the next update.
        m.preparing = true;
        return;
    }
    m.start_session();
}

bool FfmpegVideoPlayer::is_preparing() const { return impl_->preparing; }
bool FfmpegVideoPlayer::is_prepared() const { return impl_->prepared; }
const std::optional<base::Error>& FfmpegVideoPlayer::prepare_error() const { return impl_->error; }

void FfmpegVideoPlayer::play() {
    Impl& m = *impl_;
    if (m.address.empty()) return;
    if (!m.prepared) {
        // Remembered until update() has announced the prepare and calls play() again.
        m.play_when_prepared = true;
        m.paused = false;
        prepare();
        return;
    }
    if (m.playing) return;
    if (m.ended) m.seek(0.0);  // played again after its end: from the start
    m.playing = true;
    m.paused = false;
    // Restarts the wall clock from now, so the time spent paused is not counted.
    m.base_wall = m.now();
    if (m.stream) m.stream->play();
}

void FfmpegVideoPlayer::pause() {
    Impl& m = *impl_;
    m.play_when_prepared = false;
    if (m.playing) {
        // Read before playing is cleared, because current_time() returns the old media_time once
        // the player no longer plays.
        m.media_time = m.current_time();
        m.playing = false;
        if (m.stream) m.stream->pause();
    }
    if (m.prepared || m.preparing) m.paused = true;
}

// Returns to the unprepared state at time 0. The address, the loop setting, the last error and the
// picture on the texture are left as they are.
void FfmpegVideoPlayer::stop() {
    Impl& m = *impl_;
    m.end_session();
    m.preparing = false;
    m.prepared = false;
    m.playing = false;
    m.paused = false;
    m.play_when_prepared = false;
    m.ended = false;
    m.media_time = 0.0;
    m.info = StreamInfo{};
}

bool FfmpegVideoPlayer::is_playing() const { return impl_->playing; }
bool FfmpegVideoPlayer::is_paused() const { return impl_->paused; }

double FfmpegVideoPlayer::time() const {
    const Impl& m = *impl_;
    return clamp_video_time(m.current_time(), m.info.length);
}

void FfmpegVideoPlayer::set_time(double seconds) {
    Impl& m = *impl_;
    // Without a session this just sets where the next prepare starts. With one, the worker gets
    // the seek, even while it is still preparing.
    m.seek(clamp_video_time(seconds, m.prepared ? m.info.length : 0.0));
}

double FfmpegVideoPlayer::length() const { return impl_->info.length; }
void FfmpegVideoPlayer::set_loop(bool loop) { impl_->loop = loop; }
bool FfmpegVideoPlayer::loop() const { return impl_->loop; }
std::shared_ptr<const VideoFrame> FfmpegVideoPlayer::frame() const { return impl_->texture; }
// False until prepared, because info is filled in then.
bool FfmpegVideoPlayer::has_audio() const { return impl_->info.audio && impl_->stream != nullptr; }
double FfmpegVideoPlayer::frame_rate() const { return impl_->info.frame_rate; }
std::int64_t FfmpegVideoPlayer::frames_shown() const { return impl_->frames_shown; }

// Counts capacity, the memory really taken, for queued and spare buffers. The texture and the
// buffer the worker is filling are not included.
std::size_t FfmpegVideoPlayer::frame_bytes_held() const {
    if (!impl_->session) return 0;
    Session& s = *impl_->session;
    std::lock_guard lock(s.mutex);
    std::size_t bytes = 0;
    for (const Frame& frame : s.frames) bytes += frame.pixels.capacity();
    for (const auto& buffer : s.spare) bytes += buffer.capacity();
    return bytes;
}

void FfmpegVideoPlayer::set_audio_gain(float gain) {
    impl_->audio_gain = gain;
    if (impl_->stream) impl_->stream->set_gain(gain);
}

void FfmpegVideoPlayer::set_audio_placement(const AudioPlacement& placement) {
    impl_->audio_placement = placement;
    if (impl_->stream) impl_->stream->set_placement(placement);
}

// Call it regularly on the main thread: it delivers events, moves pictures and sound out of the
// session and notices the end. Handlers are fired with the mutex released, since one may call
// set_time(), which locks it.
void FfmpegVideoPlayer::update() {
    Impl& m = *impl_;
    if (m.preparing && !m.session) {
        // prepare() without an address.
        m.preparing = false;
        m.play_when_prepared = false;
        // The flags are cleared first, so a handler may call prepare() or play() again.
        fire_error(*m.error);
        return;
    }
    if (!m.session) return;
    // A handler may stop the player or give it a new address: hold the
    // session, and stop when it is no longer the player's.
    std::shared_ptr<Session> held = m.session;
    Session& s = *held;

    std::optional<base::Error> failed;
    bool became_prepared = false;
    {
        std::lock_guard lock(s.mutex);
        // m.error is still empty at the first report, which keeps the same error from being
        // delivered twice.
        if (s.error && !m.error) failed = s.error;
        if (m.preparing && s.prepared) became_prepared = true;
    }
    if (failed) {
        m.error = failed;
        bool was_preparing = m.preparing;
        m.end_session();
        m.preparing = false;
        m.prepared = false;
        m.playing = false;
        m.play_when_prepared = false;
        // A failure during playback is logged; a failed prepare is told by the event and
        // prepare_error().
        if (!was_preparing) base::log_warning(failed->describe());
        fire_error(*failed);
        return;
    }
    if (became_prepared) {
        {
            std::lock_guard lock(s.mutex);
            m.info = s.info;
        }
        m.preparing = false;
        m.prepared = true;
        // A start position chosen before the prepare can be limited now that the length is known.
        m.media_time = clamp_video_time(m.media_time, m.info.length);
        m.texture->width = m.info.width;
        m.texture->height = m.info.height;
        m.texture->format = VideoPixels::Yuv420;
        m.texture->color = VideoColor{};
        // Black until the first picture: no luma, neutral chroma.
        const std::size_t luma = static_cast<std::size_t>(m.info.width) * static_cast<std::size_t>(m.info.height);
        m.texture->pixels.assign(video_frame_bytes(VideoPixels::Yuv420, m.info.width, m.info.height), 128);
        std::fill_n(m.texture->pixels.begin(), luma, std::uint8_t{16});
        m.texture->revision += 1;
        // A silent video gives up its stream, so time runs on the wall clock; the next session
        // creates one again.
        if (!m.info.audio && m.stream) m.stream.reset();
        fire_prepared();
        if (m.session != held) return;
        // Looked at after the event, so a handler that calls pause() cancels the waiting play().
        if (m.play_when_prepared) {
            m.play_when_prepared = false;
            play();
        }
    }
    if (!m.prepared || m.session != held) return;

    // Read once, so the choice of picture and the test for the end use the same moment.
    double now_time = m.current_time();
    bool at_end = false;
    {
        std::lock_guard lock(s.mutex);
        // The picture due now: the latest that starts at or before the clock
        // (the first of a generation shows at once, so a seek or a prepare
        // shows its frame even while paused).
        std::optional<Frame> due;
        while (!s.frames.empty()) {
            Frame& next = s.frames.front();
            if (next.generation != m.generation) {
                Impl::recycle(s, std::move(next.pixels));
                s.frames.pop_front();
                continue;
            }
            bool first = !m.frame_shown && !due;
            // At a clock of 0.10 with pictures at 0.04, 0.08 and 0.12, the first is taken and then
            // recycled, 0.08 is shown and 0.12 stays queued.
            if (!first && next.pts > now_time + 1e-6) break;
            if (due) Impl::recycle(s, std::move(due->pixels));
            due = std::move(next);
            s.frames.pop_front();
        }
        if (due) {
            if (m.texture->pixels.size() == due->pixels.size()) {
                // Swapped rather than copied: the texture gets the new pixels, and its old buffer
                // goes back to the worker through recycle().
                std::swap(m.texture->pixels, due->pixels);
                m.texture->color = due->color;
                m.texture->revision += 1;
                m.frames_shown += 1;
            }
            Impl::recycle(s, std::move(due->pixels));
            m.frame_shown = true;
            m.shown_pts = due->pts;
            // Taking pictures made room, which the worker may be waiting for in push() or
            // wait_for_room().
            s.wake.notify_all();
        }
        // Sound up to a short lead into the output.
        if (m.stream && m.playing) {
            while (!s.audio.empty() && m.stream->queued_seconds() < kAudioLeadSeconds) {
                AudioChunk& chunk = s.audio.front();
                // Subtracted for an outdated chunk too, because the sum covers whatever is in the
                // deque.
                s.audio_pending -= chunk.seconds();
                if (chunk.generation == m.generation) {
                    if (!m.audio_base) {
                        m.rebase();
                        // If the output has played 0.5 seconds and this chunk starts at 3.0, the
                        // base is 2.5; once 0.7 are played the time reads 3.2.
                        m.audio_base = chunk.pts - m.stream->played_seconds();
                    }
                    m.stream->queue(chunk.samples.data(), chunk.samples.size() / static_cast<std::size_t>(chunk.channels),
                                    chunk.channels, chunk.rate);
                }
                s.audio.pop_front();
                s.wake.notify_all();
            }
            // Repeated adding and subtracting of fractions can leave a tiny negative rest.
            if (s.audio_pending < 0.0) s.audio_pending = 0.0;
        }
        double frame_duration = m.info.frame_rate > 0.0 ? 1.0 / m.info.frame_rate : 1.0 / 30.0;
        // The end needs all of this: the worker drained this generation, both queues are empty,
        // the output has nothing left to play, and the last picture has had its time. At 25
        // pictures a second one shown at 9.96 ends at 10.0, or at 9.98 if that is the length.
        at_end = m.playing && s.eof && s.eof_generation == m.generation && s.frames.empty() && s.audio.empty() &&
                 (!m.stream || m.stream->queued_seconds() <= 0.0) &&
                 now_time >= std::min(m.shown_pts + frame_duration, m.info.length > 0.0 ? m.info.length : 1e300);
    }
    // Leaving the audio clock (the sound ran out) continues from where it was.
    if (m.playing && m.audio_base && !m.audio_clock_usable()) {
        // The time is taken while audio_base is still set. Resetting it first would fall back to
        // the old wall clock values and make the time jump.
        m.media_time = m.current_time();
        m.base_wall = m.now();
        m.audio_base.reset();
    }
    if (at_end) {
        if (m.loop) {
            // playing stays true; the new generation makes the worker decode from the start again.
            m.seek(0.0);
            m.base_wall = m.now();
        } else {
            // Leaves time() at the full length; `ended` makes the next play() start from 0.
            m.media_time = m.info.length > 0.0 ? m.info.length : now_time;
            m.playing = false;
            m.ended = true;
            if (m.stream) m.stream->pause();
        }
        // Fired last, when the state is settled, so a handler may play again or stop. A looping
        // video fires it on each round.
        fire_end_reached();
    }
}

}  // namespace platform
