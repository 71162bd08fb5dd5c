/*
 * Decodes a GIF held in memory and composes its images into full RGBA canvases. giflib pulls the
 * bytes through read_from, and DGifSlurp gathers the images before any drawing starts. One canvas
 * then runs through the whole loop: an image is drawn over it, the result is copied out as a
 * frame, and only then is the image's disposal applied for the next one.
 */
#include "core/media/giflib_peer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace gif_test {

namespace {

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int read_from(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    // Near the end of the data fewer bytes than wanted are left: with 3 left and 10 wanted, 3 are
    // copied and returned, which giflib takes as a short read.
    const size_t left = source->bytes->size() - source->at;
    const size_t count = std::min(left, static_cast<size_t>(wanted));
    std::memcpy(into, source->bytes->data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

void rgba_of(const ColorMapObject* map, int index, bool transparent, uint8_t* out) {
    // Alpha 0 doubles as the mark for "do not draw", since a resolved colour gets 255.
    if (transparent || map == nullptr || index >= map->ColorCount) {
        std::memset(out, 0, 4);
        return;
    }
    out[0] = map->Colors[index].Red;
    out[1] = map->Colors[index].Green;
    out[2] = map->Colors[index].Blue;
    out[3] = 255;
}

}  // namespace

std::optional<PeerFrames> giflib_frames(const std::vector<uint8_t>& bytes) {
    Source source{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read_from, &error);
    if (gif == nullptr) return std::nullopt;
    // From here on gif is open, so every way out has to close it.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return std::nullopt;
    }
    PeerFrames result;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    const size_t w = static_cast<size_t>(gif->SWidth);
    const size_t h = static_cast<size_t>(gif->SHeight);
    const size_t canvas_bytes = w * h * 4;
    std::vector<uint8_t> canvas(canvas_bytes, 0);
    uint8_t background[4];
    // Without a global colour map this gives four zero bytes, so clearing then leaves transparent
    // pixels.
    rgba_of(gif->SColorMap, gif->SBackGroundColor, false, background);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // An image without a control block leaves this value standing. Zero would not do, as it is
        // a valid index.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        if (control.DisposalMode == DISPOSE_PREVIOUS && i == 0) {  // refused, as the viewer does
            DGifCloseFile(gif, &error);
            return std::nullopt;
        }
        const GifImageDesc& d = image.ImageDesc;
        // The canvas as it was, for a disposal that puts it back.
        std::vector<uint8_t> before;
        if (control.DisposalMode == DISPOSE_PREVIOUS) before = canvas;
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        uint8_t palette[256][4];
        // All 256 entries are filled, so whatever byte the raster holds has an entry.
        for (int k = 0; k < 256; ++k) rgba_of(map, k, k == control.TransparentColor, palette[k]);
        const auto on_canvas = [&](int col, int row) {
            return static_cast<size_t>(d.Left + col) < w && static_cast<size_t>(d.Top + row) < h;
        };
        const auto at = [&](int col, int row) {
            return (static_cast<size_t>(d.Top + row) * w + static_cast<size_t>(d.Left + col)) * 4;
        };
        // Clips at the right edge: canvas width 10, Left 7 and Width 5 give 3 columns.
        const int columns = static_cast<size_t>(d.Left) < w ? std::min(d.Width, static_cast<int>(w) - d.Left) : 0;
        for (int row = 0; row < d.Height && static_cast<size_t>(d.Top + row) < h; ++row) {
            const GifByteType* indexes = image.RasterBits + static_cast<size_t>(row) * d.Width;
            uint8_t* target = canvas.data() + at(0, row);
            for (int col = 0; col < columns; ++col) {
                const uint8_t* color = palette[indexes[col]];
                if (color[3] != 0) std::memcpy(target + col * 4, color, 4);
            }
        }
        // Copied before disposal, which must show only in later frames.
        result.frames.push_back(canvas);
        result.delays.push_back(control.DelayTime);
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int row = 0; row < d.Height; ++row)
                for (int col = 0; col < d.Width; ++col)
                    if (on_canvas(col, row)) std::memcpy(canvas.data() + at(col, row), background, 4);
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace gif_test
