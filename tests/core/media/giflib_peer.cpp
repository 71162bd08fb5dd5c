/*
 * Replays the images of an in-memory GIF onto one RGBA canvas and keeps a full copy after each
 * image. giflib pulls its input through a read callback that moves a cursor over the caller's
 * vector, so the bytes are never copied as a whole. What an image leaves behind is settled only
 * after its copy is taken: its disposal mode rewrites the canvas and decides whether transparent
 * pixels of the next image let it show through. Every return after a successful open closes the
 * giflib handle first.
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

// With 4 bytes left, a request for 10 copies 4 and returns 4, and the next request returns 0;
// giflib sees the end of the input as a short read.
int read_from(GifFileType* gif, GifByteType* into, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    const size_t left = source->bytes->size() - source->at;
    const size_t count = std::min(left, static_cast<size_t>(wanted));
    std::memcpy(into, source->bytes->data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

void rgba_of(const ColorMapObject* map, int index, bool transparent, uint8_t* out) {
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
    bool keep = false;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // An image without a control block leaves this struct as it is, so the default must be set
        // before the call. A zero here would make index 0 transparent.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        uint8_t palette[256][4];
        // All 256 entries are filled, so a raster byte beyond a short color map still finds an
        // entry, four zero bytes.
        for (int k = 0; k < 256; ++k) rgba_of(map, k, k == control.TransparentColor, palette[k]);
        const GifImageDesc& d = image.ImageDesc;
        for (int row = 0; row < d.Height; ++row) {
            const size_t y = static_cast<size_t>(d.Top + row);
            if (y >= h) break;
            for (int col = 0; col < d.Width; ++col) {
                const size_t x = static_cast<size_t>(d.Left + col);
                if (x >= w) break;
                const uint8_t* color = palette[image.RasterBits[row * d.Width + col]];
                // With keep off, transparent pixels are written too and erase what lies beneath
                // them.
                if (keep && color[3] == 0) continue;
                std::memcpy(canvas.data() + (y * w + x) * 4, color, 4);
            }
        }
        result.frames.push_back(canvas);
        result.delays.push_back(control.DelayTime);
        switch (control.DisposalMode) {
            case DISPOSE_DO_NOT: keep = true; break;
            case DISPOSE_BACKGROUND: {
                uint8_t color[4];
                rgba_of(gif->SColorMap, gif->SBackGroundColor, false, color);
                for (size_t p = 0; p < canvas_bytes; p += 4) std::memcpy(canvas.data() + p, color, 4);
                keep = false;
                break;
            }
            case DISPOSE_PREVIOUS:
                // The current frame is already pushed, so the one before it is at size - 2: after
                // the second image that is frames[0]. The first image has none and leaves the
                // canvas empty, which ends the decoding below.
                canvas = result.frames.size() >= 2 ? result.frames[result.frames.size() - 2] : std::vector<uint8_t>();
                keep = true;
                break;
            default:
                std::fill(canvas.begin(), canvas.end(), 0);
                keep = false;
                break;
        }
        if (canvas.empty()) {  // the first frame asked for the one before it
            DGifCloseFile(gif, &error);
            return std::nullopt;
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace gif_test
