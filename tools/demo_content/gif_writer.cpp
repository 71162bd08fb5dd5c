// giflib's encoder: the screen with its palette, the looping extension, then
// per frame a graphic control block (its delay) and the image rows.
#include "gif_writer.h"

#include <gif_lib.h>

namespace demo {

// Steps after the open record a failure in `failed` instead of returning, so each later step is
// skipped while the colour map and the file handle are still released at the end.
std::string write_gif(const std::string& path, int width, int height, const GifPalette& palette, int frames,
                      int delay_cs, const GifFrameSource& draw) {
    if (width <= 0 || height <= 0 || frames <= 0 || palette.colors.empty() || palette.colors.size() > 256)
        return "bad GIF size or palette";
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return std::string("cannot open: ") + GifErrorString(error);
    // A GIF colour table holds a power of two entries, so the palette size is rounded up: 5
    // colours give 3 bits and a table of 8. The count starts at 1 bit, so a single colour still
    // gets 2 entries.
    int bits = 1;
    while ((1 << bits) < static_cast<int>(palette.colors.size())) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < (1 << bits); ++i) {
        // Table slots past the caller's palette repeat colour 0; with 5 colours, slots 5 to 7 do.
        const auto& c = palette.colors[static_cast<std::size_t>(i) < palette.colors.size() ? i : 0];
        map->Colors[i] = GifColorType{c[0], c[1], c[2]};
    }
    std::string failed;
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_ERROR) failed = "screen";
    // NETSCAPE2.0 with a loop count of 0: repeat for ever.
    static const GifByteType kLoop[] = {1, 0, 0};
    if (failed.empty() && (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
                           EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
                           EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR))
        failed = "loop extension";
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int f = 0; f < frames && failed.empty(); ++f) {
        // The buffer is shared by the frames, so it goes back to index 0 before each draw; a
        // source only has to set the pixels that differ from the first colour.
        std::fill(indices.begin(), indices.end(), 0);
        draw(f, indices);
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delay_cs;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_ERROR) {
            failed = "frame header";
            break;
        }
        for (int y = 0; y < height && failed.empty(); ++y)
            if (EGifPutLine(gif, indices.data() + static_cast<std::ptrdiff_t>(y) * width, width) == GIF_ERROR)
                failed = "frame rows";
    }
    // The screen descriptor took its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    // Closing also runs after an earlier failure, whose reason is kept over one from the close.
    if (EGifCloseFile(gif, &error) == GIF_ERROR && failed.empty()) failed = std::string("close: ") + GifErrorString(error);
    return failed;
}

}  // namespace demo
