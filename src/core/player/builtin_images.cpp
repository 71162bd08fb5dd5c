#include "core/player/builtin_images.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"
#include "platform/image/pixel_memory.h"

namespace player {

namespace {

// A band is about this many bytes (an 8192-wide panorama: 64 of its 4096
// rows): big enough that handing one over costs little, small enough to
// stay in the cache between its decode and its upload and that the last
// one, uploaded after the decode ends, is a small part of the whole.
constexpr size_t kBandBytes = size_t{2} << 20;

// The bands between the decoding worker and the drawing thread.
class BandQueue final : public platform::RowSink {
public:
    struct Band {
        int first = 0;  // the file's row, 0 the top one
        int rows = 0;
        const uint8_t* pixels = nullptr;
    };

    explicit BandQueue(size_t rooms) : rooms_(rooms, nullptr) {}

    int start(int width, int height) noexcept override {
        const size_t row_bytes = static_cast<size_t>(width) * 4;
        const int band_rows = std::min(height, static_cast<int>(std::clamp<size_t>(kBandBytes / row_bytes, 16, 4096)));
        const size_t room_bytes = row_bytes * static_cast<size_t>(band_rows);
        platform::MappedPixels memory(room_bytes * rooms_.size());
        if (memory.empty()) return 0;
        std::lock_guard lock(mutex_);
        memory_ = std::move(memory);
        for (size_t i = 0; i < rooms_.size(); ++i) rooms_[i] = memory_.data() + i * room_bytes;
        width_ = width;
        height_ = height;
        started_ = true;
        for (size_t i = 0; i < rooms_.size(); ++i) free_.push_back(i);
        changed_.notify_all();
        return stopped_ ? 0 : band_rows;
    }
    uint8_t* band(int /*rows*/) noexcept override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
        if (stopped_) return nullptr;
        filling_ = free_.front();
        free_.pop_front();
        return rooms_[filling_];
    }
    void band_done(int first, int rows) noexcept override {
        std::lock_guard lock(mutex_);
        ready_.push_back({first, rows, filling_});
        changed_.notify_all();
    }

    void finished() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    // No more bands are taken: the worker stops at its next band.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    // True once the decode started, with the image's size; `wait`: waits
    // for it to start or to end before it did.
    bool started(int& width, int& height, bool wait) {
        std::unique_lock lock(mutex_);
        if (wait) changed_.wait(lock, [&] { return started_ || finished_; });
        width = width_;
        height = height_;
        return started_;
    }
    // The next band decoded, or one with no rows once the decode ended (or,
    // without `wait`, when none is ready yet).
    Band next(bool wait) {
        std::unique_lock lock(mutex_);
        if (wait) changed_.wait(lock, [&] { return finished_ || !ready_.empty(); });
        if (ready_.empty()) return {};
        const Ready ready = ready_.front();
        ready_.pop_front();
        uploading_ = ready.room;
        return {ready.first, ready.rows, rooms_[ready.room]};
    }
    // The band from next() is uploaded: its room can be filled again.
    void done_with_band() {
        std::lock_guard lock(mutex_);
        free_.push_back(uploading_);
        changed_.notify_all();
    }

private:
    struct Ready {
        int first;
        int rows;
        size_t room;
    };
    platform::MappedPixels memory_;  // the rooms, one after another
    std::vector<uint8_t*> rooms_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<size_t> free_;
    std::deque<Ready> ready_;
    size_t filling_ = 0;    // the worker's
    size_t uploading_ = 0;  // the drawing thread's
    int width_ = 0;
    int height_ = 0;
    bool started_ = false;
    bool finished_ = false;
    bool stopped_ = false;
};

void set_rgb_texture(engine::Texture& texture, const std::string& path, int width, int height) {
    texture.name = path;
    texture.width = width;
    texture.height = height;
    texture.format = engine::TextureFormat::Rgb8;
    texture.mipmaps = false;
    texture.filter = engine::FilterMode::Bilinear;
    texture.wrap = engine::WrapMode::Clamp;
}

// Accepts only relative names whose parts between slashes are neither empty nor dots, so
// "MainMenuBG/high_85" passes and "a/../b" does not.
bool safe_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    // The test includes start == size so that a trailing slash yields one last, empty part and is
    // refused: for "a/" start reaches 2, the length.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

engine::TextureHandle load_rgb_texture_file(const std::string& path, unsigned long long max_pixels,
                                            std::string* reason, bool ahead) {
    platform::DecodeOptions options;
    options.channels = platform::ChannelChoice::Rgb;
    options.max_pixels = max_pixels;
    options.huge_pages = ahead;
    auto texture = std::make_shared<engine::Texture>();
    // Decoded straight into the texture's own storage: no second copy of an
    // 8K panorama's 100 MB.
    base::Result<platform::DecodedSize> decoded = platform::decode_image_file_into(path, texture->pixels, options);
    if (!decoded.ok()) {
        if (reason) *reason = decoded.error().describe();
        return nullptr;
    }
    set_rgb_texture(*texture, path, decoded->width, decoded->height);
    return texture;
}

struct BandedImageLoad::State {
    explicit State(size_t rooms) : bands(rooms) {}
    BandQueue bands;
    base::Status decoded = base::make_error(base::ErrorKind::Internal, "the decode did not run");
    std::jthread worker;  // last: joined before the rest goes
};

std::shared_ptr<BandedImageLoad> BandedImageLoad::start(const std::string& path, unsigned long long max_pixels,
                                                        int bands_in_flight) {
    auto load = std::shared_ptr<BandedImageLoad>(new BandedImageLoad());
    load->path_ = path;
    load->max_pixels_ = max_pixels;
    load->texture_ = std::make_shared<engine::Texture>();
    load->state_ = std::make_unique<State>(static_cast<size_t>(std::max(bands_in_flight, 2)));
    State* state = load->state_.get();
    // Read here, so that its memory comes back to this thread's heap for the
    // next image rather than stay with a worker's arena.
    base::Result<std::vector<uint8_t>> bytes = platform::read_image_file(path);
    if (!bytes.ok()) {
        state->decoded = bytes.error();
        state->bands.finished();
        return load;
    }
    try {
        state->worker = std::jthread([state, path, max_pixels, bytes = std::move(*bytes)] {
            platform::DecodeOptions options;
            options.channels = platform::ChannelChoice::Rgb;
            options.max_pixels = max_pixels;
            base::Status decoded = platform::decode_image_rows(bytes.data(), bytes.size(), state->bands, options);
            if (!decoded.ok())
                decoded = base::make_error(decoded.error().kind, decoded.error().reason + " (" + path + ")");
            state->decoded = std::move(decoded);
            state->bands.finished();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return load;
}

BandedImageLoad::~BandedImageLoad() {
    if (state_) state_->bands.stop();
}

void BandedImageLoad::feed(engine::RowUploader& uploader) {
    // Not at the first frame after the start: that one is not held up by
    // making the storage (it shows the new scene's first frame).
    if (++feeds_ > 1) take(uploader, false);
}

void BandedImageLoad::take(engine::RowUploader& uploader, bool wait) {
    if (finished_) return;
    if (!began_) {
        int width = 0, height = 0;
        if (!state_->bands.started(width, height, wait)) return;
        began_ = true;
        set_rgb_texture(*texture_, path_, width, height);
        uploader_ = &uploader;
        // The GPU storage is made while the first band decodes.
        uploading_ = uploader.begin_rows(texture_);
        if (!uploading_) state_->bands.stop();
    }
    if (!uploading_ || &uploader != uploader_) return;
    for (BandQueue::Band band = state_->bands.next(wait); band.rows > 0; band = state_->bands.next(wait)) {
        // The file's rows [first, first + rows) are the texture's from height - first - rows up.
        uploader.upload_rows(texture_, texture_->height - band.first - band.rows, band.rows, band.pixels);
        rows_uploaded_ += band.rows;
        state_->bands.done_with_band();
    }
}

engine::TextureHandle BandedImageLoad::finish(engine::RowUploader& uploader, std::string* reason) {
    if (finished_) return nullptr;
    take(uploader, true);
    finished_ = true;
    state_->bands.stop();
    state_->worker = {};  // joined
    if (began_ && (!uploading_ || &uploader != uploader_)) {
        // No GPU storage for it here, or begun by another renderer (whose
        // partial copy goes with the texture): decoded whole.
        return load_rgb_texture_file(path_, max_pixels_, reason);
    }
    if (!state_->decoded.ok()) {
        if (uploading_) uploader.end_rows(texture_, false);
        if (reason) *reason = state_->decoded.error().describe();
        return nullptr;
    }
    const bool complete = rows_uploaded_ == texture_->height;
    uploader.end_rows(texture_, complete);
    if (!complete) {
        if (reason) *reason = "the decode gave fewer rows than the image has";
        return nullptr;
    }
    return std::move(texture_);
}

engine::TextureHandle load_rgb_texture_file_uploading(const std::string& path, unsigned long long max_pixels,
                                                      engine::RowUploader& uploader, std::string* reason) {
    std::shared_ptr<BandedImageLoad> load = BandedImageLoad::start(path, max_pixels);
    if (!load) return load_rgb_texture_file(path, max_pixels, reason);  // no thread to spare: decoded here
    return load->finish(uploader, reason);
}

engine::TextureHandle BuiltinImages::load(const std::string& name) const {
    if (folder_.empty() || !safe_name(name)) return nullptr;
    // The first existing file decides the result: .png comes before .jpg, and a decode failure
    // returns null without trying the other.
    for (const char* extension : {".png", ".jpg"}) {
        std::string path = folder_ + "/" + name + extension;
        if (!platform::file_exists(path)) continue;
        engine::TextureHandle texture = load_rgb_texture_file(path, platform::kDefaultMaxPixels);
        if (texture) texture->name = name;
        return texture;
    }
    return nullptr;
}

}  // namespace player
