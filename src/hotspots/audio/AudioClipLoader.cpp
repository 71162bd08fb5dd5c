/*
 * Loads audio files on a worker thread and turns their bytes into clips. A request starts its
 * thread at once and is then polled: the worker stores a clip or an error under the mutex and
 * raises the done flag last, so a caller that sees it done finds the result in place. Decoding
 * goes by the content and not by the file's extension, and can also be called directly on bytes in
 * memory.
 */
#include "hotspots/audio/AudioClipLoader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "hotspots/audio/WAV.h"
#include "platform/mp3/mp3_decoder.h"

namespace {

class FileRequest : public AudioClipRequest {
public:
    // The thread starts in the body, when all members exist, and owns its copies of the strings.
    // Dropping the request early blocks until the load has ended.
    FileRequest(std::string path, std::string name) {
        worker_ = std::jthread([this, path = std::move(path), name = std::move(name)] {
            // Loading runs outside the lock, so clip() and error() don't wait for the disk or the
            // decoder.
            auto loaded = load(path, name);
            std::lock_guard lock(mutex_);
            if (loaded) clip_ = std::move(loaded.value());
            else error_ = loaded.error();
            done_ = true;
        });
    }
    ~FileRequest() override = default;  // the jthread joins before the members go

    bool isDone() const override { return done_.load(); }
    platform::AudioClipHandle clip() const override {
        std::lock_guard lock(mutex_);
        return clip_;
    }
    std::optional<base::Error> error() const override {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    static base::Result<platform::AudioClipHandle> load(const std::string& path, const std::string& name) {
        std::error_code failed;
        if (!std::filesystem::is_regular_file(path, failed))
            return base::make_error(base::ErrorKind::NotFound, "no audio file " + path);
        auto size = std::filesystem::file_size(path, failed);
        if (failed) return base::make_error(base::ErrorKind::Io, "audio file " + path + ": " + failed.message());
        // Checked before the buffer is allocated; a file of exactly the cap still passes.
        if (size > FileAudioClipLoader::kMaxFileBytes)
            return base::make_error(base::ErrorKind::TooLarge, "audio file " + path + " above the cap");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::ifstream in(path, std::ios::binary);
        // This also catches a file that did not open or has shrunk since its size was taken. An
        // empty file passes and is left to the decoder.
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return base::make_error(base::ErrorKind::Io, "audio file " + path + " not read");
        return decode_audio_clip(bytes, name);
    }

    mutable std::mutex mutex_;
    platform::AudioClipHandle clip_;
    std::optional<base::Error> error_;
    std::atomic<bool> done_{false};
    std::jthread worker_;  // last: joined first
};

}  // namespace

std::shared_ptr<AudioClipRequest> FileAudioClipLoader::Request(const std::string& address, const std::string& clip_name) {
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    return std::make_shared<FileRequest>(std::move(path), clip_name);
}

base::Result<platform::AudioClipHandle> decode_audio_clip(std::span<const std::uint8_t> bytes, const std::string& name) {
    // The length test comes first so that neither comparison reads past the end. Bytes without
    // both marks are tried as MP3.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        WAV wav(bytes);
        if (!wav.ok()) return *wav.error();
        if (!wav.RightChannel)
            return platform::make_audio_clip(name, 1, wav.Frequency, std::move(wav.LeftChannel));
        // Samples alternate left, right: frame 3 fills places 6 and 7. The right channel must be
        // at least as long as the left, whose length drives the loop.
        std::vector<float> interleaved(wav.LeftChannel.size() * 2);
        for (std::size_t i = 0; i < wav.LeftChannel.size(); ++i) {
            interleaved[2 * i] = wav.LeftChannel[i];
            interleaved[2 * i + 1] = (*wav.RightChannel)[i];
        }
        return platform::make_audio_clip(name, 2, wav.Frequency, std::move(interleaved));
    }
    auto pcm = platform::decode_mp3(bytes);
    if (!pcm) return pcm.error();
    std::vector<float> samples(pcm->samples.size());
    // Brings samples to the range from -1 to just under 1: -32768 gives -1, 16384 gives 0.5.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(pcm->samples[i]) / 32768.0f;
    return platform::make_audio_clip(name, pcm->channels, pcm->sample_rate, std::move(samples));
}
