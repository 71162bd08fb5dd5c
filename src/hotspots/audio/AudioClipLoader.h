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

// One decoded clip per file: requests for a file whose clip is alive (or
// being decoded) share it, so a clip named by several hotspots is held once.
// The clips alive from one loader together stay within a byte budget; a
// clip that would go past it is refused (TooLarge) rather than decoded.
class FileAudioClipLoader : public AudioClipLoader {
public:
    // Files above this are refused before they are read.
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} * 1024 * 1024;
    // Samples of the clips alive at once (a 30-minute stereo clip at 48 kHz
    // is 660 MB).
    static constexpr std::size_t kMaxLiveClipBytes = std::size_t{1} << 30;

    explicit FileAudioClipLoader(std::size_t max_live_clip_bytes = kMaxLiveClipBytes);
    ~FileAudioClipLoader() override;

    std::shared_ptr<AudioClipRequest> Request(const std::string& address, const std::string& clip_name) override;

    // Bytes of samples of the clips from this loader alive now.
    std::size_t live_clip_bytes() const;

    struct Cache;

private:
    std::shared_ptr<Cache> cache_;
};

// The clip of a whole MP3 or 16-bit WAV file's bytes (kept in stereo when
// the file is); an error for anything else.
base::Result<platform::AudioClipHandle> decode_audio_clip(std::span<const std::uint8_t> bytes, const std::string& name);
