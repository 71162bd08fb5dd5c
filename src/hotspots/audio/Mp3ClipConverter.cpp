/*
 * Turns MP3 bytes into a clip by way of a WAV file in memory: the decoded samples are written out
 * as WAV, read back by the WAV reader, and its left channel becomes the clip. A failure at any
 * step is logged at debug level and gives null, so callers must test the result.
 */
#include "hotspots/audio/Mp3ClipConverter.h"

#include "base/log.h"
#include "hotspots/audio/WAV.h"
#include "platform/mp3/mp3_decoder.h"
#include "platform/mp3/wav_writer.h"

platform::AudioClipHandle Mp3ClipConverter::FromMp3Data(std::span<const std::uint8_t> data) {
    auto pcm = platform::decode_mp3(data);
    if (!pcm) {
        base::log_debug("MP3 clip not made: " + pcm.error().describe());
        return nullptr;
    }
    auto bytes = AudioMemStream(*pcm);
    if (!bytes) {
        base::log_debug("MP3 clip not made: " + bytes.error().describe());
        return nullptr;
    }
    WAV wav(*bytes);
    if (!wav.ok()) {
        base::log_debug("MP3 clip not made: " + wav.error()->describe());
        return nullptr;
    }
    // A clip of no samples or no rate would later divide by its 0 length.
    if (wav.SampleCount <= 0 || wav.Frequency <= 0) {
        base::log_debug("MP3 clip not made: " + wav.ToString());
        return nullptr;
    }
    // The clip has one channel, so the right channel of a stereo MP3 is dropped here. Its name is
    // the same for all data.
    auto clip = platform::make_audio_clip("testSound", 1, wav.Frequency, std::move(wav.LeftChannel));
    if (!clip) {
        base::log_debug("MP3 clip not made: " + clip.error().describe());
        return nullptr;
    }
    return std::move(clip.value());
}

base::Result<std::vector<std::uint8_t>> Mp3ClipConverter::AudioMemStream(const platform::PcmAudio& waveStream) {
    platform::WavWriter writer;
    // The header takes the channel count and rate from the decoded audio; the first step to fail
    // ends the writing with its error.
    if (auto status = writer.write_header(waveStream.channels, waveStream.sample_rate); !status) return status.error();
    if (auto status = writer.write_samples(waveStream.samples); !status) return status.error();
    return writer.finish();
}
