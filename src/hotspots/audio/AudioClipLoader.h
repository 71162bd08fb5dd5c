// Asking for an audio clip by address and polling for it: the seam through
// which AudioTest (and the audio hotspots, which are built elsewhere) load
// clips. FileAudioClipLoader serves local paths and "file://" addresses,
// reading and decoding on a worker thread: MP3 through the platform's MP3
// decoder and 16-bit WAV through the WAV reader, both channels kept.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "base/result.h"
#include "platform/audio/audio_clip.h"

class AudioClipRequest {
public:
    virtual ~AudioClipRequest() = default;
    // The request has finished (with a clip or an error).
    virtual bool isDone() const = 0;
    // Once done: the clip, or null with error() set.
    virtual platform::AudioClipHandle clip() const = 0;
    virtual std::optional<base::Error> error() const = 0;
};

class AudioClipLoader {
public:
    virtual ~AudioClipLoader() = default;
    // Starts loading the clip at `address`, named `clip_name`.
    virtual std::shared_ptr<AudioClipRequest> Request(const std::string& address, const std::string& clip_name) = 0;
};

class FileAudioClipLoader : public AudioClipLoader {
public:
    // Files above this are refused before they are read.
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} * 1024 * 1024;

    std::shared_ptr<AudioClipRequest> Request(const std::string& address, const std::string& clip_name) override;
};

// The clip of a whole MP3 or 16-bit WAV file's bytes (kept in stereo when
// the file is); an error for anything else.
base::Result<platform::AudioClipHandle> decode_audio_clip(std::span<const std::uint8_t> bytes, const std::string& name);
