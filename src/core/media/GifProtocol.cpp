// The decoder's entry (cache, error log) and the composition of decoded
// images into full-canvas frames by each frame's control block. Parsing is in
// gif_parser.cpp, LZW and de-interlacing in gif_lzw.cpp.
#include "core/media/GifProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/log.h"
#include "core/media/gif_byte_reader.h"
#include "core/media/gif_compose.h"
#include "core/media/gif_lzw.h"

namespace GifPlayer {

// Turns GIF bytes into full-canvas sprites with delays. GetFrames looks in the cache, then parses
// and hands the result to compose, which decodes the image of each control block to colour
// indexes, draws them through a palette and moves the canvas into that frame's texture. The
// block's disposal method decides what the next canvas starts from, so frames have to be composed
// in order. One failing image fails the whole list.
const GifProtocol::Color32 GifProtocol::mColorTransparent{0, 0, 0, 0};
std::map<std::string, GifProtocol::FrameList> GifProtocol::mKeyFrames;

namespace {

constexpr size_t kBytesPerPixel = 4;

base::Error too_large(const std::string& reason) { return base::make_error(base::ErrorKind::TooLarge, reason); }

// The 256 possible indexes of one image resolved to colours once, so the
// composer does one table read per pixel.
using Palette = std::array<GifProtocol::Color32, 256>;
// draw_image copies a Color32 straight into the pixel bytes, so any padding in the type would
// spill into the neighbouring pixel.
static_assert(sizeof(GifProtocol::Color32) == kBytesPerPixel, "a colour is one pixel's bytes");

// Fills all 256 entries, also those past the end of the colour table, which become transparent.
// Any index byte can therefore be looked up without a bounds check.
Palette palette_of(const GifProtocol::ImageDescriptor& descriptor, const GifProtocol::GraphicControlExtension& control,
                   const GifProtocol::GraphicsInterchangeFormat& gif) {
    Palette palette;
    for (int k = 0; k < 256; ++k)
        palette[static_cast<size_t>(k)] = GifProtocol::GetColor(descriptor, k, control, gif);
    return palette;
}

// The part of an image's rectangle that lies on the canvas, in canvas
// columns and file rows (top to bottom). Empty when it misses the canvas.
struct Area {
    size_t left = 0;
    size_t top = 0;
    size_t width = 0;
    size_t height = 0;
};

Area area_on_canvas(const GifProtocol::ImageDescriptor& descriptor, size_t canvas_width, size_t canvas_height) {
    Area area;
    area.left = descriptor.MarginLeft;
    area.top = descriptor.MarginTop;
    if (area.left >= canvas_width || area.top >= canvas_height) return Area{};
    area.width = std::min<size_t>(descriptor.Width, canvas_width - area.left);
    area.height = std::min<size_t>(descriptor.Height, canvas_height - area.top);
    return area;
}

// Byte offset of file row `y`, column `x` on the canvas, whose row 0 is the
// bottom row.
size_t canvas_offset(size_t canvas_width, size_t canvas_height, size_t x, size_t y) {
    return ((canvas_height - 1 - y) * canvas_width + x) * kBytesPerPixel;
}

// Writes image rows (top to bottom) onto the canvas. Pixels outside the
// canvas are not written; pixels whose colour is fully transparent (the
// transparent index, or an index no table resolves) leave the canvas as it
// was, so earlier frames show through them.
void draw_image(std::vector<uint8_t>& canvas, size_t canvas_width, size_t canvas_height, const uint8_t* indexes,
                const GifProtocol::ImageDescriptor& descriptor, const Palette& palette) {
    bool has_clear = false;
    for (const GifProtocol::Color32& color : palette) has_clear = has_clear || color.a == 0;
    const Area area = area_on_canvas(descriptor, canvas_width, canvas_height);
    for (size_t row = 0; row < area.height; ++row) {
        const uint8_t* source = indexes + row * descriptor.Width;
        uint8_t* target = canvas.data() + canvas_offset(canvas_width, canvas_height, area.left, area.top + row);
        if (has_clear) {
            for (size_t x = 0; x < area.width; ++x) {
                const GifProtocol::Color32& color = palette[source[x]];
                if (color.a != 0) std::memcpy(target + x * kBytesPerPixel, &color, kBytesPerPixel);
            }
        } else {
            for (size_t x = 0; x < area.width; ++x)
                std::memcpy(target + x * kBytesPerPixel, &palette[source[x]], kBytesPerPixel);
        }
    }
}

// Copies the canvas pixels of `area` into `saved` (row after row), or back
// from it with `restore`.
void copy_area(std::vector<uint8_t>& canvas, size_t canvas_width, size_t canvas_height, const Area& area,
               std::vector<uint8_t>& saved, bool restore) {
    const size_t row_bytes = area.width * kBytesPerPixel;
    if (!restore) saved.resize(row_bytes * area.height);
    for (size_t row = 0; row < area.height; ++row) {
        uint8_t* on_canvas = canvas.data() + canvas_offset(canvas_width, canvas_height, area.left, area.top + row);
        uint8_t* kept = saved.data() + row * row_bytes;
        if (restore)
            std::memcpy(on_canvas, kept, row_bytes);
        else
            std::memcpy(kept, on_canvas, row_bytes);
    }
}

void fill_area(std::vector<uint8_t>& canvas, size_t canvas_width, size_t canvas_height, const Area& area,
               const GifProtocol::Color32& color) {
    for (size_t row = 0; row < area.height; ++row) {
        uint8_t* target = canvas.data() + canvas_offset(canvas_width, canvas_height, area.left, area.top + row);
        for (size_t x = 0; x < area.width; ++x) std::memcpy(target + x * kBytesPerPixel, &color, kBytesPerPixel);
    }
}

// The indexes of `descriptor` into `indexes` (resized to its area), after the
// image's size has been checked against the cap. `source` is the parsed
// bytes when the parse left the image data in them, else nullptr.
base::Status decode_indexes(const GifProtocol::ImageDescriptor& descriptor, const GifLimits& limits,
                            const uint8_t* source, std::vector<uint8_t>& indexes, std::vector<uint8_t>& scratch) {
    // Widened before multiplying, so the limit is compared with the true area and nothing is
    // allocated for an image above it.
    const uint64_t area = uint64_t{descriptor.Width} * descriptor.Height;
    if (area > limits.max_image_pixels)
        return too_large("GIF: an image of " + std::to_string(descriptor.Width) + " x " +
                         std::to_string(descriptor.Height) + " pixels is above the limit of " +
                         std::to_string(limits.max_image_pixels));
    const size_t length = static_cast<size_t>(area);
    // The decoder writes every index (and scratch past the end), so the
    // buffer needs no clearing.
    indexes.resize(length + detail::kLzwSlack);
    const uint8_t* data = descriptor.LzwPixelsBytes.data();
    size_t size = descriptor.LzwPixelsBytes.size();
    // Bytes stored in the descriptor take precedence. The source is used only when they are empty
    // and the parse recorded a size for data left in place.
    if (source != nullptr && descriptor.LzwPixelsBytes.empty() && descriptor.LzwPixelsSize > 0) {
        // Joined into the scratch buffer, which every frame reuses.
        scratch.resize(std::max(descriptor.LzwPixelsSize, length + detail::kLzwSlack));
        detail::join_sub_blocks(source + descriptor.LzwPixelsOffset, scratch.data());
        data = scratch.data();
        size = descriptor.LzwPixelsSize;
    }
    if (base::Status s = detail::decode_lzw_into(data, size, descriptor.LzwCodeSize, indexes.data(), length); !s)
        return s;
    if (descriptor.FlagInterlace && descriptor.Width > 0) {
        // The compressed data in scratch is finished with once decoding succeeded, so the buffer
        // can take the reordered rows. The swap then makes them the result and leaves the old rows
        // as scratch.
        scratch.resize(length + detail::kLzwSlack);
        detail::deinterlace_into(indexes.data(), scratch.data(), descriptor.Width, descriptor.Height);
        indexes.swap(scratch);
    }
    return base::Status::success();
}

engine::TextureHandle make_texture(int number, size_t width, size_t height, std::vector<uint8_t> pixels) {
    auto texture = std::make_shared<engine::Texture>();
    texture->name = "Frame" + std::to_string(number);
    texture->width = static_cast<int>(width);
    texture->height = static_cast<int>(height);
    texture->pixels = std::move(pixels);
    return texture;
}

}  // namespace

float GifProtocol::GraphicControlExtension::DelaySecond() const {
    // The delay is in hundredths of a second: 7 gives 0.07 s. Zero gives 0.1 s, so a frame without
    // a delay still stays visible for a moment.
    return DelayTime > 0 ? static_cast<float>(DelayTime) / 100.0f : 0.1f;
}

GifProtocol::Color32 GifProtocol::GetColor(const GraphicsInterchangeFormat& gif, int index) {
    // The index is tested against both the declared size and the entries really held, so a table
    // shorter than declared gives transparent instead of a read past its end.
    if (gif.FlagGlobalColorTable && index >= 0 && index < gif.GlobalColorTableSize &&
        static_cast<size_t>(index) < gif.GlobalColorTable.size()) {
        const Color24& c = gif.GlobalColorTable[static_cast<size_t>(index)];
        return Color32{c.r, c.g, c.b, 255};
    }
    return mColorTransparent;
}

GifProtocol::Color32 GifProtocol::GetColor(const ImageDescriptor& descriptor, int index,
                                           const GraphicControlExtension& control,
                                           const GraphicsInterchangeFormat& gif) {
    // Tested before either table, so the transparent index wins even where a table has a colour
    // for it.
    if (control.FlagTransparentColor && index == control.TransparentColorIndex) return mColorTransparent;
    // A local table replaces the global one completely: an index outside it is transparent and is
    // not looked up globally.
    if (descriptor.FlagLocalColorTable) {
        if (index >= 0 && index < descriptor.LocalColorTableSize &&
            static_cast<size_t>(index) < descriptor.LocalColorTable.size()) {
            const Color24& c = descriptor.LocalColorTable[static_cast<size_t>(index)];
            return Color32{c.r, c.g, c.b, 255};
        }
        return mColorTransparent;
    }
    return GetColor(gif, index);
}

// Decodes from the descriptor's own bytes, as no source is passed, and cuts off the decoder's
// slack so that exactly width * height indexes remain, top row first.
base::Result<std::vector<uint8_t>> GifProtocol::GetColorIndexs(const ImageDescriptor& descriptor,
                                                               const GifLimits& limits) {
    std::vector<uint8_t> indexes;
    std::vector<uint8_t> scratch;
    if (base::Status s = decode_indexes(descriptor, limits, nullptr, indexes, scratch); !s) return s.error();
    indexes.resize(static_cast<size_t>(descriptor.Width) * descriptor.Height);
    return indexes;
}

namespace detail {

base::Result<GifProtocol::FrameList> compose(const GifProtocol::GraphicsInterchangeFormat& gif,
                                             const GifLimits& limits, const uint8_t* source) {
    using DisposalMethod = GifProtocol::DisposalMethod;
    using GraphicControlExtension = GifProtocol::GraphicControlExtension;
    using ImageDescriptor = GifProtocol::ImageDescriptor;
    using Color32 = GifProtocol::Color32;
    GifProtocol::FrameList frames;
    const size_t count = gif.GraphicControlExtensions.size();
    if (count == 0) return frames;

    const size_t width = gif.Width;
    const size_t height = gif.Height;
    const uint64_t pixels = uint64_t{gif.Width} * gif.Height;
    if (pixels > limits.max_canvas_pixels)
        return too_large("GIF: a logical screen of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels is above the limit of " + std::to_string(limits.max_canvas_pixels));
    if (pixels == 0)
        return base::make_error(base::ErrorKind::Malformed, "GIF: the logical screen has no pixels to show frames on");
    // Every frame and the background are a full canvas each. Divided, not
    // multiplied, so no count of control blocks can overflow the test.
    const uint64_t canvas_bytes = pixels * kBytesPerPixel;
    const uint64_t canvases = uint64_t{count} + 1;
    if (canvases > limits.max_total_bytes / canvas_bytes)
        return too_large("GIF: " + std::to_string(count) + " frames of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels are above the limit of " +
                         std::to_string(limits.max_total_bytes) + " bytes");
    if (gif.ImageDescriptors.size() < count)
        return base::make_error(base::ErrorKind::Malformed,
                                "GIF: graphic control extension " + std::to_string(gif.ImageDescriptors.size() + 1) +
                                    " has no image");

    // One canvas carries over from frame to frame, as GIF89a composes: each
    // image is drawn over what the frames before it left, and after its frame
    // is taken only the image's own rectangle is disposed of. Methods 0, 1 and
    // 4 to 7 leave the canvas as it is; 2 clears the rectangle to the
    // background colour (transparent without a global table); 3 puts back
    // what was under the rectangle before the image was drawn.
    const size_t canvas_size = static_cast<size_t>(canvas_bytes);
    std::vector<uint8_t> canvas(canvas_size, 0);
    std::vector<uint8_t> indexes;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> under;  // the rectangle's pixels before a disposal-3 image
    const Color32 background = GifProtocol::GetColor(gif, gif.BgColorIndex);
    frames.reserve(count);

    for (size_t a = 0; a < count; ++a) {
        const GraphicControlExtension& control = gif.GraphicControlExtensions[a];
        const ImageDescriptor& descriptor = gif.ImageDescriptors[a];
        if (control.DisposalMethod == DisposalMethod::Previous && a == 0)
            return base::make_error(base::ErrorKind::Malformed, "GIF: the first frame asks for the previous frame");
        if (base::Status s = decode_indexes(descriptor, limits, source, indexes, scratch); !s) return s.error();
        const Area area = area_on_canvas(descriptor, width, height);
        const bool last_frame = a + 1 == count;
        const bool restore = control.DisposalMethod == DisposalMethod::Previous && !last_frame;
        if (restore) copy_area(canvas, width, height, area, under, false);
        draw_image(canvas, width, height, indexes.data(), descriptor, palette_of(descriptor, control, gif));

        // The frame takes the canvas; the next starts as a copy of it, then
        // disposed of (after the last frame there is none to make).
        std::vector<uint8_t> next;
        if (!last_frame) {
            next = canvas;
            if (control.DisposalMethod == DisposalMethod::Bg)
                fill_area(next, width, height, area, background);
            else if (restore)
                copy_area(next, width, height, area, under, true);
        }
        engine::TextureHandle texture = make_texture(static_cast<int>(a + 1), width, height, std::move(canvas));
        frames.push_back(GifProtocol::DecodedGifFrame{
            engine::make_sprite(std::move(texture), engine::Vec2{0.0f, 0.0f}), control.DelaySecond()});
        canvas = std::move(next);
    }
    return frames;
}

}  // namespace detail

// For a GIF whose descriptors hold their own image data. It neither caches nor logs; the caller
// gets the error.
base::Result<GifProtocol::FrameList> GifProtocol::GetFrames(const GraphicsInterchangeFormat& gif,
                                                            const GifLimits& limits) {
    return detail::compose(gif, limits, nullptr);
}

base::Result<GifProtocol::FrameList> GifProtocol::GetFrames(const std::vector<uint8_t>& bytes,
                                                            const std::string& cacheKey, const GifLimits& limits) {
    // A hit returns before the bytes or limits are looked at, so a key has to stand for one GIF.
    // An empty key bypasses the cache both here and when storing.
    if (!cacheKey.empty())
        if (auto found = mKeyFrames.find(cacheKey); found != mKeyFrames.end()) return found->second;
    if (bytes.empty()) {
        base::log_error(std::string(kLogTitle) + "\n" + kLogEmpty);
        return base::make_error(base::ErrorKind::InvalidArgument, "GIF: the bytes are empty");
    }
    // The image data stays in `bytes` while they are composed.
    base::Result<GraphicsInterchangeFormat> gif =
        GraphicsInterchangeFormat::Parse(bytes.data(), bytes.size(), limits, false);
    // Parse and compose errors meet in one result, so either is logged once below.
    base::Result<FrameList> frames =
        gif ? detail::compose(*gif, limits, bytes.data()) : base::Result<FrameList>(gif.error());
    if (!frames) {
        base::log_error(std::string(kLogTitle) + "\n" + kLogInvalid + "\n" + frames.error().reason);
        return frames.error();
    }
    // Reached only on success, so a failed GIF is tried again at the next call with its key.
    if (!cacheKey.empty()) mKeyFrames.emplace(cacheKey, *frames);
    return frames;
}

}  // namespace GifPlayer
