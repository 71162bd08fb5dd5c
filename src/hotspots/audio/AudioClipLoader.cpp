/*
 * Loads local audio files on worker threads and shares each decoded clip between the requests for
 * its file. A request first looks in a cache keyed by absolute path: it gets the living clip at
 * once, joins a decode under way, or starts a new worker. The worker reads, decodes, checks the
 * memory budget, notes the clip in the cache and raises the done flag last. The cache holds weak
 * pointers, so a clip lives only as long as requests or users hold it. The cache's mutex and a
 * load state's mutex are never held together.
 */
#include "hotspots/audio/AudioClipLoader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "hotspots/audio/WAV.h"
#include "platform/mp3/mp3_decoder.h"

// A decode in progress or done, shared by every request for its file.
struct LoadState {
    // Guards `clip` and `error` once a worker shares the state; `done` is atomic, so polling takes
    // no lock.
    mutable std::mutex mutex;
    platform::AudioClipHandle clip;
    std::optional<base::Error> error;
    std::atomic<bool> done{false};
};

// Owned jointly by the loader and its running workers, so a worker can still finish after the
// loader is gone.
struct FileAudioClipLoader::Cache {
    struct Entry {
        // Size and modification time identify the version of the file that was decoded; a change
        // in either makes the entry a miss.
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::weak_ptr<const platform::AudioClip> clip;
        std::weak_ptr<LoadState> loading;  // while no clip is alive yet
    };
    std::mutex mutex;
    std::size_t max_live_bytes = 0;
    std::map<std::string, Entry> files;  // by absolute path

    // Samples count one float per channel: a second of stereo at 48 kHz is 48000 * 2 * 4 = 384000
    // bytes.
    static std::size_t bytes_of(const platform::AudioClip& clip) { return clip.samples.size() * sizeof(float); }

    // Under `mutex`; drops entries whose clip and decode are both gone.
    std::size_t live_bytes_locked() {
        // A decode still running adds nothing to the sum, but its entry must stay so that its
        // worker can find it by key.
        std::size_t bytes = 0;
        for (auto it = files.begin(); it != files.end();) {
            if (auto clip = it->second.clip.lock()) {
                bytes += bytes_of(*clip);
                ++it;
            } else if (it->second.loading.expired()) {
                // erase returns the following entry, so this branch does not advance the iterator
                // itself.
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        return bytes;
    }
};

namespace {

base::Result<platform::AudioClipHandle> load_file(const std::string& path, const std::string& name) {
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed))
        return base::make_error(base::ErrorKind::NotFound, "no audio file " + path);
    auto size = std::filesystem::file_size(path, failed);
    if (failed) return base::make_error(base::ErrorKind::Io, "audio file " + path + ": " + failed.message());
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > FileAudioClipLoader::kMaxFileBytes)
        return base::make_error(base::ErrorKind::TooLarge, "audio file " + path + " above the cap");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that shrank after its size was taken gives a short read, which fails here instead of
    // leaving zeros at the end.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return base::make_error(base::ErrorKind::Io, "audio file " + path + " not read");
    return decode_audio_clip(bytes, name);
}

class FileRequest : public AudioClipRequest {
public:
    // Wraps a state that is finished or filled by another request's worker. It has no thread of
    // its own, so destroying it does not wait.
    explicit FileRequest(std::shared_ptr<LoadState> state) : state_(std::move(state)) {}

    // The request that decodes: the worker fills the shared state.
    FileRequest(std::shared_ptr<LoadState> state, std::shared_ptr<FileAudioClipLoader::Cache> cache, std::string key,
                std::string path, std::string name)
        : state_(std::move(state)) {
        // The thread captures its own copies and shared pointers, not `this`, so it touches no
        // member of the request.
        worker_ = std::jthread([state = state_, cache = std::move(cache), key = std::move(key), path = std::move(path),
                                name = std::move(name)] {
            auto loaded = load_file(path, name);
            if (loaded) {
                // Weighing the clip and noting it happen under one lock, so a worker finishing at
                // the same moment waits and then counts this clip too. With a cap of 100 and 60
                // alive, a clip of 50 is refused.
                std::lock_guard lock(cache->mutex);
                const std::size_t live = cache->live_bytes_locked();
                const std::size_t bytes = FileAudioClipLoader::Cache::bytes_of(**loaded);
                if (live + bytes > cache->max_live_bytes) {
                    loaded = base::make_error(base::ErrorKind::TooLarge,
                                              "audio file " + path + ": the sounds in memory would pass the cap");
                } else if (auto found = cache->files.find(key); found != cache->files.end()) {
                    found->second.clip = *loaded;
                }
            }
            std::lock_guard lock(state->mutex);
            if (loaded)
                state->clip = std::move(loaded.value());
            else
                state->error = loaded.error();
            // Set after the clip or error is stored, so whoever sees done finds the outcome in
            // place.
            state->done = true;
        });
    }
    ~FileRequest() override = default;  // the jthread joins before the members go

    bool isDone() const override { return state_->done.load(); }
    platform::AudioClipHandle clip() const override {
        std::lock_guard lock(state_->mutex);
        return state_->clip;
    }
    std::optional<base::Error> error() const override {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

private:
    std::shared_ptr<LoadState> state_;
    std::jthread worker_;  // last: joined first
};

}  // namespace

FileAudioClipLoader::FileAudioClipLoader(std::size_t max_live_clip_bytes) : cache_(std::make_shared<Cache>()) {
    cache_->max_live_bytes = max_live_clip_bytes;
}

FileAudioClipLoader::~FileAudioClipLoader() = default;

std::size_t FileAudioClipLoader::live_clip_bytes() const {
    // Counting also erases dead entries, so even this const call changes the shared cache and
    // needs the lock.
    std::lock_guard lock(cache_->mutex);
    return cache_->live_bytes_locked();
}

std::shared_ptr<AudioClipRequest> FileAudioClipLoader::Request(const std::string& address, const std::string& clip_name) {
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    std::error_code failed;
    // Different spellings such as "x/../a.wav" and "a.wav" share one key. The text alone is
    // normalised; symbolic links are not followed.
    std::string key = std::filesystem::absolute(path, failed).lexically_normal().string();
    const std::uintmax_t size = std::filesystem::file_size(path, failed);
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, failed);
    if (failed) key.clear();  // not a readable file: the worker says why
    // Held from the lookup until the new entry is in, so two requests for one file cannot both
    // miss and decode it twice.
    std::lock_guard lock(cache_->mutex);
    if (!key.empty()) {
        auto found = cache_->files.find(key);
        // The same file unchanged: its clip, or the decode under way.
        if (found != cache_->files.end() && found->second.size == size && found->second.modified == modified) {
            // A hit returns a request that is already done. The clip keeps the name given by the
            // request that decoded it.
            if (auto clip = found->second.clip.lock()) {
                auto state = std::make_shared<LoadState>();
                state->clip = std::move(clip);
                state->done = true;
                return std::make_shared<FileRequest>(std::move(state));
            }
            // A decode still under way is joined; one that failed is tried again.
            if (auto loading = found->second.loading.lock(); loading && !loading->done)
                return std::make_shared<FileRequest>(std::move(loading));
        }
    }
    auto state = std::make_shared<LoadState>();
    // Entered before the worker starts, so the worker finds the entry when it stores its clip.
    // With an empty key nothing is cached.
    if (!key.empty()) cache_->files[key] = Cache::Entry{size, modified, {}, state};
    return std::make_shared<FileRequest>(std::move(state), cache_, key, std::move(path), clip_name);
}

base::Result<platform::AudioClipHandle> decode_audio_clip(std::span<const std::uint8_t> bytes, const std::string& name) {
    // The length is tested first because the comparison reads up to byte 11. Bytes 4 to 7 hold the
    // RIFF size and are not compared; anything without both marks is tried as MP3.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        WAV wav(bytes);
        if (!wav.ok()) return *wav.error();
        if (!wav.RightChannel)
            return platform::make_audio_clip(name, 1, wav.Frequency, std::move(wav.LeftChannel));
        // Left {a, b} and right {c, d} become a, c, b, d. The left length drives the loop, so the
        // right channel must be at least as long.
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
    // Scales to [-1, 1): -32768 becomes -1.0 and 16384 becomes 0.5.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(pcm->samples[i]) / 32768.0f;
    return platform::make_audio_clip(name, pcm->channels, pcm->sample_rate, std::move(samples));
}
