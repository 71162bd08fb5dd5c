/*
 * Checks raw clip parameters and, only when each check passes, moves them into a shared AudioClip
 * that callers can read but not change; a refusal returns an error and no clip.
 */
#include "platform/audio/audio_clip.h"

#include <utility>

namespace platform {

base::Result<AudioClipHandle> make_audio_clip(std::string name, int channels, int frequency,
                                              std::vector<float> samples) {
    using base::ErrorKind;
    if (channels != 1 && channels != 2)
        return base::make_error(ErrorKind::Unsupported, "audio clip with " + std::to_string(channels) + " channels");
    if (frequency <= 0 || frequency > kMaxAudioFrequency)
        return base::make_error(ErrorKind::InvalidArgument, "audio clip rate " + std::to_string(frequency));
    if (samples.empty()) return base::make_error(ErrorKind::InvalidArgument, "audio clip without samples");
    // The channel check above has already ruled out 0, so this remainder and the division below
    // are defined; 5 samples in stereo are refused, 6 make 3 frames.
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return base::make_error(ErrorKind::InvalidArgument, "audio clip samples are not whole frames");
    if (static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels)) > kMaxAudioClipFrames)
        return base::make_error(ErrorKind::TooLarge, "audio clip longer than the cap");
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->channels = channels;
    clip->frequency = frequency;
    clip->samples = std::move(samples);
    // Converting to a pointer to const ends the writable phase.
    return AudioClipHandle(std::move(clip));
}

}  // namespace platform
