// OpenAL Soft adapter. One source plays one buffer queue, so a source's
// one-shots each get a voice of their own (a transient AL source), capped;
// clips become AL buffers once, cached while the clip lives.
#include "platform/audio/openal_audio_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "platform/audio/null_audio_output.h"

namespace platform {

namespace {

// One-shots mixing on one source at once; the oldest ends for a new one.
constexpr std::size_t kMaxVoicesPerSource = 16;
// Buffers a stream keeps for reuse.
constexpr std::size_t kMaxSpareStreamBuffers = 64;

// Scales by 32768 and then clamps to the 16-bit range, because full positive scale would otherwise
// overflow: 1.0 becomes 32768 and is held at 32767, -1.0 becomes exactly -32768, and 0.5 becomes
// 16384.
std::int16_t to_pcm16(float value) {
    // NaN is the one value unequal to itself. It has to go before the clamps, which would let it
    // through to an integer cast with no defined result.
    if (!(value == value)) return 0;  // NaN
    float scaled = std::clamp(value, -1.0f, 1.0f) * 32768.0f;
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Any count other than 2 maps to mono, so callers must already have limited channels to 1 or 2, as
// queue() does.
ALenum pcm16_format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// ALSA's own reports (a machine without a sound card gets about ten of them
// from OpenAL's probe) become debug lines instead of going to stderr.
void alsa_report_to_debug_log(const char* file, int line, const char* function, int error, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Bounded by the buffer: a report longer than 511 characters is cut, and the text still ends
    // in a null.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    base::log_debug(std::string("ALSA: ") + (function ? function : "") + ": " + text +
                    (error ? std::string(": ") + snd_strerror(error) : std::string()) + " (" + (file ? file : "") +
                    ":" + std::to_string(line) + ")");
}

// Before the first OpenAL call, which reads the log level: the sound
// libraries print nothing of their own; the caller reports a missing device
// once. ALSOFT_LOGLEVEL set by the user is kept.
void quiet_sound_libraries() {
    // The environment variable and ALSA's handler belong to the whole process, so opening several
    // outputs installs them once.
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The handler is a plain function with no captured state, so it can still be called after
        // the output that installed it is gone.
        snd_lib_error_set_handler(&alsa_report_to_debug_log);
    });
}

}  // namespace

// Owns the AL device, its context and the clip buffers. The output, its sources and its streams
// each hold a shared_ptr to it, so the context stays open until the last of them is gone.
struct OpenAlAudioOutput::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    // Set by open_loopback() alone; render() checks the loopback flag before calling through it.
    LPALCRENDERSAMPLESSOFT render_samples = nullptr;

    // The weak_ptr lets the cache notice a clip's death without keeping its samples in memory.
    struct CachedBuffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };
    // Keyed by the clip's address, which the allocator may hand out again after the clip dies. An
    // entry therefore counts only while its weak_ptr is alive.
    std::map<const AudioClip*, CachedBuffer> buffers;

    // Also cleans up a half-opened device: without a context it just closes the device, and with
    // neither it does nothing. This is what lets the open functions return early on failure.
    ~Device() {
        if (context) {
            alcMakeContextCurrent(context);
            // Sources share ownership of this object, so by now they have deleted their AL sources
            // and no buffer here is still attached to one.
            for (auto& [key, cached] : buffers) alDeleteBuffers(1, &cached.buffer);
            // The context is released as current before it is destroyed, and the device is closed
            // last because the context belongs to it.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // AL calls act on whichever context is current, so each method that touches AL goes through
    // here first. Comparing first saves a switch when a single output is in use.
    void make_current() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // The AL buffer of `clip`, made on first use; 0 when AL refuses it.
    ALuint buffer_for(const AudioClipHandle& clip) {
        // One buffer serves every source and one-shot that plays the same clip, so the conversion
        // to 16 bits is paid once per clip.
        auto found = buffers.find(clip.get());
        if (found != buffers.end()) {
            if (!found->second.clip.expired()) return found->second.buffer;
            alDeleteBuffers(1, &found->second.buffer);  // an earlier clip at the same address
            buffers.erase(found);
        }
        std::vector<std::int16_t> pcm(clip->samples.size());
        std::transform(clip->samples.begin(), clip->samples.end(), pcm.begin(), to_pcm16);
        // AL keeps the first error until it is read. Clearing it here stops an older failure
        // elsewhere from being blamed on the calls below.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return 0;
        alBufferData(buffer, pcm16_format(clip->channels), pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip->frequency);
        if (alGetError() != AL_NO_ERROR) {
            // Nothing has been cached yet, so the refused buffer is freed here and the next
            // request for this clip tries again.
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers[clip.get()] = CachedBuffer{clip, buffer};
        return buffer;
    }

    // Buffers of clips that died, once no source holds them any more (a
    // source holds its clip's handle, so an expired clip is detached).
    void release_unused_buffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

using Device = OpenAlAudioOutput::Device;

// Returns 0 when AL has no source left to give. Callers keep that 0 and treat it as a silent
// source instead of failing.
ALuint new_source(const Device& device) {
    device.make_current();
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    return source;
}

// Pushes the whole placement and gain each time, so callers need not track which value changed.
void apply_placement(ALuint source, const AudioPlacement& placement, float gain) {
    if (!source) return;
    alSourcef(source, AL_GAIN, std::max(0.0f, gain));
    alSourcef(source, AL_REFERENCE_DISTANCE, std::max(0.001f, placement.reference_distance));
    // Keeps the maximum from falling below the reference distance: a reference of 5 with a maximum
    // of 2 is sent as 5 and 5.
    alSourcef(source, AL_MAX_DISTANCE, std::max(placement.reference_distance, placement.max_distance));
    if (placement.spatial) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(source, AL_POSITION, placement.position.x, placement.position.y, placement.position.z);
    } else {
        // Relative to the listener at its own position: heard without direction.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // Distance 0 lies inside the reference distance, so the clamped model set in
        // make_context() leaves the gain unattenuated.
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
}

// A source of 0 reads as stopped, so pause(), unpause() and is_playing() need no check of their
// own for one that could not be made.
ALint source_state(ALuint source) {
    if (!source) return AL_STOPPED;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Plays the clip on one long-lived AL source and each one-shot on a short-lived voice. Gain and
// placement are kept here as well as in AL, because new voices start from them and existing ones
// are recomputed from them.
class OpenAlSource : public AudioSource {
public:
    explicit OpenAlSource(std::shared_ptr<Device> device) : device_(std::move(device)), source_(new_source(*device_)) {
        apply_placement(source_, placement_, gain_);
    }
    ~OpenAlSource() override {
        device_->make_current();
        // Voices and the main source are deleted while device_ is still held, since their AL names
        // mean nothing once the context is gone.
        end_voices();
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
    }

    void set_clip(AudioClipHandle clip) override {
        device_->make_current();
        if (source_) {
            // AL refuses to change the buffer of a playing or paused source, so it is stopped
            // first. Detaching before clip_ is replaced also keeps the rule that a buffer on a
            // source belongs to a clip that is still held.
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
        }
        clip_ = std::move(clip);
        if (clip_ && source_) {
            ALuint buffer = device_->buffer_for(clip_);
            if (buffer) alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
        }
    }
    AudioClipHandle clip() const override { return clip_; }

    void play() override {
        if (!clip_ || !source_) return;
        device_->make_current();
        // Playing a paused source would resume it in the middle; rewinding first makes play()
        // start from the beginning in every state.
        alSourceRewind(source_);
        alSourcePlay(source_);
    }

    void play_one_shot(AudioClipHandle clip, float volume_scale) override {
        if (!clip) return;
        device_->make_current();
        // Finished voices go first, so the cap counts those still sounding or paused and a live
        // one is not cut off needlessly.
        reclaim_voices();
        if (voices_.size() >= kMaxVoicesPerSource) {
            // New voices are added at the back, so the front is the oldest. With 16 still live,
            // the 17th one-shot ends the first.
            end_voice(voices_.front());
            voices_.pop_front();
        }
        ALuint buffer = device_->buffer_for(clip);
        // No AL source is requested when the buffer failed, so the return below has nothing to
        // release.
        ALuint voice = buffer ? new_source(*device_) : 0;
        if (!voice) return;
        apply_placement(voice, placement_, gain_ * std::max(0.0f, volume_scale));
        alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcePlay(voice);
        // The voice holds the clip's handle so that release_unused_buffers() cannot delete the
        // buffer under it. It keeps the scale too, for reapply().
        voices_.push_back(Voice{voice, std::move(clip), std::max(0.0f, volume_scale)});
        // A paused source takes the one-shot paused, so unpause starts it.
        if (paused_) alSourcePause(voice);
    }

    void pause() override {
        device_->make_current();
        // Recorded even when nothing is sounding, because a one-shot started during the pause must
        // be held as well.
        paused_ = true;
        if (source_state(source_) == AL_PLAYING) alSourcePause(source_);
        for (auto& voice : voices_)
            if (source_state(voice.source) == AL_PLAYING) alSourcePause(voice.source);
    }
    void unpause() override {
        device_->make_current();
        paused_ = false;
        // Checks for the paused state because playing a stopped source would start a finished or
        // stopped clip again.
        if (source_state(source_) == AL_PAUSED) alSourcePlay(source_);
        for (auto& voice : voices_)
            if (source_state(voice.source) == AL_PAUSED) alSourcePlay(voice.source);
    }
    void stop() override {
        device_->make_current();
        // Clears the pause too; otherwise the next one-shot would be held by a pause that stop()
        // has ended.
        paused_ = false;
        if (source_) alSourceStop(source_);
        end_voices();
    }
    bool is_playing() const override {
        device_->make_current();
        if (source_state(source_) == AL_PLAYING) return true;
        return std::any_of(voices_.begin(), voices_.end(),
                           [](const Voice& voice) { return source_state(voice.source) == AL_PLAYING; });
    }
    void set_loop(bool loop) override {
        loop_ = loop;
        device_->make_current();
        // Goes to the clip's source alone, so one-shots still end after one pass. Looping is a
        // property of the source, so it survives set_clip().
        if (source_) alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    bool loop() const override { return loop_; }
    void set_gain(float gain) override {
        gain_ = std::max(0.0f, gain);
        reapply();
    }
    void set_placement(const AudioPlacement& placement) override {
        placement_ = placement;
        reapply();
    }
    double time() const override {
        if (!source_) return 0.0;
        device_->make_current();
        ALfloat seconds = 0.0f;
        alGetSourcef(source_, AL_SEC_OFFSET, &seconds);
        return seconds;
    }

private:
    struct Voice {
        ALuint source = 0;
        AudioClipHandle clip;
        float volume_scale = 1.0f;
    };

    // Recomputes each voice from the source's gain and its own scale: a 0.8 one-shot at gain 0.5
    // sounds at 0.4, and raising the gain to 1 brings it to 0.8.
    void reapply() {
        device_->make_current();
        apply_placement(source_, placement_, gain_);
        for (auto& voice : voices_) apply_placement(voice.source, placement_, gain_ * voice.volume_scale);
    }
    static void end_voice(Voice& voice) {
        alSourceStop(voice.source);
        // Detaches the buffer but does not delete it: it belongs to the device's cache and other
        // sources may be playing it.
        alSourcei(voice.source, AL_BUFFER, 0);
        alDeleteSources(1, &voice.source);
        voice.source = 0;
    }
    void end_voices() {
        for (auto& voice : voices_) end_voice(voice);
        voices_.clear();
    }
    void reclaim_voices() {
        for (auto it = voices_.begin(); it != voices_.end();) {
            // Paused voices are kept, since unpause() still has to resume them.
            if (source_state(it->source) == AL_STOPPED) {
                end_voice(*it);
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::shared_ptr<Device> device_;
    ALuint source_ = 0;
    AudioClipHandle clip_;
    std::deque<Voice> voices_;
    AudioPlacement placement_;
    float gain_ = 1.0f;
    bool loop_ = false;
    bool paused_ = false;
};

// Feeds PCM through a queue of AL buffers on one source. queued_ mirrors that queue in the same
// order, and the clock is the time of buffers already taken off plus the position within those
// still on.
class OpenAlStream : public AudioStream {
public:
    explicit OpenAlStream(std::shared_ptr<Device> device) : device_(std::move(device)), source_(new_source(*device_)) {
        apply_placement(source_, placement_, gain_);
    }
    ~OpenAlStream() override {
        device_->make_current();
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            // The source goes before the buffers, because AL will not delete a buffer that is
            // still queued on a source.
            alDeleteSources(1, &source_);
        }
        for (auto& queued : queued_) alDeleteBuffers(1, &queued.buffer);
        if (!spare_.empty()) alDeleteBuffers(static_cast<ALsizei>(spare_.size()), spare_.data());
    }

    bool queue(const std::int16_t* interleaved, std::size_t frames, int channels, int sample_rate) override {
        // The size limit is ten seconds at the highest rate, 3,840,000 frames. In stereo that is
        // 15,360,000 bytes, well within the ALsizei cast below.
        if (!source_ || !interleaved || frames == 0 || (channels != 1 && channels != 2) || sample_rate <= 0 ||
            sample_rate > kMaxAudioFrequency || frames > static_cast<std::size_t>(kMaxAudioFrequency) * 10)
            return false;
        device_->make_current();
        // Taking played buffers off first frees them for reuse. After an underrun it also means
        // the restart below begins with the new data and does not repeat the old.
        unqueue_processed();
        ALuint buffer = 0;
        alGetError();
        if (!spare_.empty()) {
            buffer = spare_.back();
            spare_.pop_back();
        } else {
            alGenBuffers(1, &buffer);
            if (alGetError() != AL_NO_ERROR) return false;
        }
        alBufferData(buffer, pcm16_format(channels), interleaved,
                     static_cast<ALsizei>(frames * static_cast<std::size_t>(channels) * sizeof(std::int16_t)),
                     sample_rate);
        if (alGetError() != AL_NO_ERROR) {
            // A refused upload leaves the buffer itself usable, so it goes back to the spares and
            // neither queue has changed.
            spare_.push_back(buffer);
            return false;
        }
        alSourceQueueBuffers(source_, 1, &buffer);
        queued_.push_back(Queued{buffer, frames, static_cast<double>(frames) / sample_rate, sample_rate});
        queued_total_ += queued_.back().seconds;
        // An underrun stops an AL source; it plays on once data comes again.
        if (playing_ && source_state(source_) != AL_PLAYING) alSourcePlay(source_);
        return true;
    }
    double queued_seconds() const override {
        // The total covers whole buffers, including the part already heard, so the position within
        // them is subtracted. The clamp absorbs small rounding errors.
        double unplayed = queued_total_ - current_offset();
        return std::max(0.0, unplayed);
    }
    double played_seconds() const override { return played_done_ + current_offset(); }
    bool has_clock() const override { return true; }
    void play() override {
        playing_ = true;
        device_->make_current();
        // With nothing queued only the flag is set, and the next queue() sees it and starts the
        // source.
        if (source_ && !queued_.empty()) alSourcePlay(source_);
    }
    void pause() override {
        playing_ = false;
        device_->make_current();
        if (source_state(source_) == AL_PLAYING) alSourcePause(source_);
    }
    void flush() override {
        playing_ = false;
        device_->make_current();
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);  // unqueues everything
        }
        // Buffers can be refilled only once the source has let go of them, so this follows the
        // detach above.
        for (auto& queued : queued_) recycle(queued.buffer);
        queued_.clear();
        queued_total_ = 0.0;
        played_done_ = 0.0;
    }
    bool is_playing() const override { return playing_; }
    void set_gain(float gain) override {
        gain_ = std::max(0.0f, gain);
        device_->make_current();
        apply_placement(source_, placement_, gain_);
    }
    void set_placement(const AudioPlacement& placement) override {
        placement_ = placement;
        device_->make_current();
        apply_placement(source_, placement_, gain_);
    }

private:
    struct Queued {
        ALuint buffer = 0;
        std::size_t frames = 0;
        double seconds = 0.0;
        int rate = 0;
    };

    // Seconds played of the buffers still on the source (played ones stay
    // there until the next queue() takes them off).
    double current_offset() const {
        if (!source_ || queued_.empty()) return 0.0;
        device_->make_current();
        if (source_state(source_) == AL_STOPPED) {
            // Ran dry (or never started): what is processed has played.
            ALint processed = 0;
            alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
            double done = 0.0;
            for (std::size_t i = 0; i < queued_.size() && static_cast<ALint>(i) < processed; ++i) done += queued_[i].seconds;
            return done;
        }
        // The sample offset counts from the head of the source's whole queue,
        // played buffers included: adding those again would run the clock
        // ahead until the next queue().
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        auto left = static_cast<std::size_t>(std::max<ALint>(0, offset));
        double done = 0.0;
        // Walks the queue to turn frames into seconds. With two 480-frame buffers at 48000 Hz and
        // an offset of 600, the first adds 0.01 s and leaves 120 frames, worth 0.0025 s, giving
        // 0.0125 s.
        for (const auto& queued : queued_) {
            if (left < queued.frames) return done + static_cast<double>(left) / queued.rate;
            left -= queued.frames;
            done += queued.seconds;
        }
        return done;
    }
    void unqueue_processed() {
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !queued_.empty()) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            // The buffer's time moves from the offset to the finished total. AL's offset shrinks
            // by the same amount when the buffer leaves, so played_seconds() does not jump.
            played_done_ += queued_.front().seconds;
            queued_total_ -= queued_.front().seconds;
            queued_.pop_front();
            recycle(buffer);
        }
    }
    void recycle(ALuint buffer) {
        if (spare_.size() < kMaxSpareStreamBuffers) spare_.push_back(buffer);
        else alDeleteBuffers(1, &buffer);
    }

    std::shared_ptr<Device> device_;
    ALuint source_ = 0;
    std::deque<Queued> queued_;
    std::vector<ALuint> spare_;
    double queued_total_ = 0.0;  // seconds in queued_
    double played_done_ = 0.0;   // seconds of buffers already unqueued
    AudioPlacement placement_;
    float gain_ = 1.0f;
    bool playing_ = false;
};

// Takes over the device handle, so on failure the last reference is dropped and the device closes
// itself.
base::Result<std::shared_ptr<Device>> make_context(std::shared_ptr<Device> device, const ALCint* attributes) {
    device->context = alcCreateContext(device->device, attributes);
    if (!device->context) return base::make_error(base::ErrorKind::Unsupported, "OpenAL: no context");
    device->make_current();
    // Gain falls as reference over distance, between the reference and maximum distances. With a
    // reference of 1 m and AL's default rolloff, a source 4 m away plays at a quarter of its gain.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return device;
}

}  // namespace

OpenAlAudioOutput::OpenAlAudioOutput(std::shared_ptr<Device> device) : device_(std::move(device)) {}
OpenAlAudioOutput::~OpenAlAudioOutput() = default;

base::Result<std::unique_ptr<OpenAlAudioOutput>> OpenAlAudioOutput::open(const std::string& device_name) {
    // Must come before alcOpenDevice(), because OpenAL reads its log level when it is first used.
    quiet_sound_libraries();
    auto device = std::make_shared<Device>();
    device->device = alcOpenDevice(device_name.empty() ? nullptr : device_name.c_str());
    if (!device->device)
        return base::make_error(base::ErrorKind::Unsupported,
                                "OpenAL: no audio device" + (device_name.empty() ? "" : " \"" + device_name + "\""));
    auto made = make_context(std::move(device), nullptr);
    if (!made) return made.error();
    return std::unique_ptr<OpenAlAudioOutput>(new OpenAlAudioOutput(std::move(made.value())));
}

base::Result<std::unique_ptr<OpenAlAudioOutput>> OpenAlAudioOutput::open_loopback(int sample_rate) {
    quiet_sound_libraries();
    // Asked without a device, since the answer is needed before one can be opened.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return base::make_error(base::ErrorKind::Unsupported, "OpenAL: no loopback device");
    // These are extension functions, so they are looked up at run time and either may come back
    // null.
    auto open_loopback_device =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto device = std::make_shared<Device>();
    device->render_samples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open_loopback_device || !device->render_samples)
        return base::make_error(base::ErrorKind::Unsupported, "OpenAL: no loopback functions");
    device->device = open_loopback_device(nullptr);
    if (!device->device) return base::make_error(base::ErrorKind::Unsupported, "OpenAL: loopback device refused");
    device->loopback = true;
    // Key and value pairs ended by a 0. Stereo 16-bit has to match the buffer render() fills, and
    // HRTF is off so that no head filtering alters the mix.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,            sample_rate,     ALC_HRTF_SOFT,        ALC_FALSE,
                                 0};
    auto made = make_context(std::move(device), attributes);
    if (!made) return made.error();
    return std::unique_ptr<OpenAlAudioOutput>(new OpenAlAudioOutput(std::move(made.value())));
}

std::unique_ptr<AudioSource> OpenAlAudioOutput::create_source() { return std::make_unique<OpenAlSource>(device_); }
std::unique_ptr<AudioStream> OpenAlAudioOutput::create_stream() { return std::make_unique<OpenAlStream>(device_); }

void OpenAlAudioOutput::set_listener(const AudioListenerPose& pose) {
    device_->make_current();
    alListener3f(AL_POSITION, pose.position.x, pose.position.y, pose.position.z);
    // AL expects six floats in a row, the forward vector and then the up vector.
    const ALfloat orientation[] = {pose.forward.x, pose.forward.y, pose.forward.z, pose.up.x, pose.up.y, pose.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, std::max(0.0f, pose.gain));
}

void OpenAlAudioOutput::update() {
    device_->make_current();
    device_->release_unused_buffers();
}

// A loopback device mixes only when asked, so playback advances by exactly the frames requested.
// The caller's buffer must hold two values per frame: 480 frames write 960 samples, or 10 ms at 48
// kHz.
bool OpenAlAudioOutput::render(std::int16_t* interleaved, int frames) {
    if (!device_->loopback || !interleaved || frames <= 0) return false;
    device_->make_current();
    device_->render_samples(device_->device, interleaved, frames);
    return true;
}

// A failed open is logged as a warning and replaced by the null output, so callers can use the
// result without checking it.
std::unique_ptr<AudioOutput> open_audio_output(const AudioOutputOptions& options) {
    auto opened = OpenAlAudioOutput::open(options.device_name);
    if (opened) return std::move(opened.value());
    base::log_warning(opened.error().reason + "; sound is off (null audio output)");
    return std::make_unique<NullAudioOutput>();
}

}  // namespace platform
