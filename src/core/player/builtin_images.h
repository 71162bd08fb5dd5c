// The app's built-in images: image files in a resources folder installed with
// the viewer, loaded by name without extension ("MainMenuBG/high_12"). The
// names are the app's own; anything that could leave the folder is refused.
#pragma once

#include <memory>
#include <string>

#include "engine/resources.h"

namespace player {

class BuiltinImages {
public:
    BuiltinImages() = default;  // no folder: every image is missing
    explicit BuiltinImages(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }

    // The image `name` + ".png" (or ".jpg") decoded as 24-bit RGB, without
    // mipmaps, bilinear, clamped; nullptr when it is missing, does not decode
    // or the name is empty, absolute or climbs out with "..".
    engine::TextureHandle load(const std::string& name) const;

private:
    std::string folder_;
};

// A decoded image file as an engine texture, RGB, without mipmaps, bilinear,
// clamped; nullptr (with the decoder's reason in `reason`) when it cannot be
// read or decoded. Sizes are checked before any pixel is allocated, against
// `max_pixels` (width x height). `ahead`: decoded before it is needed, so
// its storage may ask for huge pages (platform::DecodeOptions::huge_pages).
engine::TextureHandle load_rgb_texture_file(const std::string& path, unsigned long long max_pixels,
                                            std::string* reason = nullptr, bool ahead = false);

// A scene image decoding on a worker a band of rows at a time, the bands
// put on the GPU by the thread that draws as they come: without waiting at
// each frame (the renderer feeds it, engine::RowSource), and all that is
// left when the image is wanted (finish()). The whole image is never in
// memory; at most `bands_in_flight` bands wait for their upload.
class BandedImageLoad final : public engine::RowSource {
public:
    // Starts the decode; nullptr when there is no thread for it.
    static std::shared_ptr<BandedImageLoad> start(const std::string& path, unsigned long long max_pixels,
                                                  int bands_in_flight = 3);
    // Stops the decode at its next band and waits for the worker.
    ~BandedImageLoad() override;

    const std::string& path() const { return path_; }
    void feed(engine::RowUploader& uploader) override;
    // Waits for the rest of the decode and uploads it: the texture, on the
    // GPU with no pixels of its own, or nullptr (with the decoder's reason
    // in `reason`) when the file does not decode, even part-way, and then
    // nothing of it stays on the GPU. Once only: later calls give nullptr.
    engine::TextureHandle finish(engine::RowUploader& uploader, std::string* reason = nullptr);

private:
    BandedImageLoad() = default;
    void take(engine::RowUploader& uploader, bool wait);

    struct State;
    std::string path_;
    unsigned long long max_pixels_ = 0;
    engine::TextureHandle texture_;
    engine::RowUploader* uploader_ = nullptr;  // the one storage was made with
    bool began_ = false;
    bool uploading_ = false;
    bool finished_ = false;
    int rows_uploaded_ = 0;
    int feeds_ = 0;
    std::unique_ptr<State> state_;  // last: the worker is joined first
};

// The same on the thread that draws, with `uploader` (engine::row_uploader()):
// the file decodes on a worker a band of rows at a time while this thread
// puts the finished bands on the GPU, so the upload hides behind the decode
// and the whole image is never in memory. The texture comes back on the GPU
// with no pixels of its own. A decode that fails part-way gives nullptr and
// leaves nothing of it on the GPU.
engine::TextureHandle load_rgb_texture_file_uploading(const std::string& path, unsigned long long max_pixels,
                                                      engine::RowUploader& uploader, std::string* reason = nullptr);

}  // namespace player
