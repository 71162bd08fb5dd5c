// The story's own GIF decoder: parses GIF87a/GIF89a bytes into their blocks,
// LZW-decodes and de-interlaces each image, and composes full-canvas RGBA
// frames by each frame's graphic control extension. No GIF library is used.
// The bytes are outside data: every read is bounded, and sizes are checked
// against GifLimits before anything is allocated for them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/resources.h"

namespace GifPlayer {

// What one file may ask for. Every frame is a full-canvas RGBA texture, so a
// tiny file could otherwise demand gigabytes (a 65535 x 65535 screen, a huge
// image, or thousands of 8-byte control blocks over a large screen). Going
// over any cap fails the decode with TooLarge, before the memory is taken.
struct GifLimits {
    // Logical screen width x height. 4096 x 4096 is four times the largest
    // animation a story carries (a 2048 x 2048 gallery picture).
    uint64_t max_canvas_pixels = uint64_t{4096} * 4096;
    // One image's width x height: its LZW output is that many indexes, even
    // when the image lies outside the screen.
    uint64_t max_image_pixels = uint64_t{4096} * 4096;
    // Every frame's canvas plus the one being drawn, at 4 bytes a pixel.
    uint64_t max_total_bytes = uint64_t{1} << 30;
};

class GifProtocol {
public:
    // RGBA, 8 bits each, not premultiplied.
    struct Color32 {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;
        friend bool operator==(const Color32&, const Color32&) = default;
    };
    // One colour-table entry as the file holds it.
    struct Color24 {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
    };

    // One data sub-block: its length byte and that many bytes.
    struct Block {
        uint8_t Size = 0;
        std::vector<uint8_t> Bytes;
    };

    // Bits 2 to 4 of the control's packed byte. Values 4 to 7 are kept as
    // read and compose like Normal.
    enum class DisposalMethod : uint8_t { Normal = 0, Last = 1, Bg = 2, Previous = 3 };

    // 8 bytes in the file, whatever its Length byte says.
    struct GraphicControlExtension {
        uint8_t Introducer = 0x21;
        uint8_t Label = 0xF9;
        uint8_t Length = 0;  // stored, never used to step
        int Reserved = 0;
        GifProtocol::DisposalMethod DisposalMethod = GifProtocol::DisposalMethod::Normal;
        bool FlagUserInput = false;
        bool FlagTransparentColor = false;
        uint16_t DelayTime = 0;  // hundredths of a second
        uint8_t TransparentColorIndex = 0;
        uint8_t Terminator = 0;

        // DelayTime / 100 seconds; 0.1 s when DelayTime is 0.
        float DelaySecond() const;
    };

    struct ImageDescriptor {
        uint8_t Separator = 0x2C;
        uint16_t MarginLeft = 0;
        uint16_t MarginTop = 0;
        uint16_t Width = 0;
        uint16_t Height = 0;
        bool FlagLocalColorTable = false;
        bool FlagInterlace = false;
        bool FlagSort = false;
        int Reserved = 0;
        int LocalColorTableSize = 2;  // 2^(bits 0..2 + 1), set even without a table
        std::vector<Color24> LocalColorTable;  // only when FlagLocalColorTable
        uint8_t LzwCodeSize = 0;  // as read; decoding accepts 2..8
        // The image data sub-blocks, kept joined in file order (decoding only
        // ever reads them joined), with how many sub-blocks they came in.
        std::vector<uint8_t> LzwPixelsBytes;
        int LzwPixelsBlockCount = 0;
        // Where the sub-blocks start in the parsed bytes and how many data
        // bytes they hold, for a parse that leaves them in place.
        size_t LzwPixelsOffset = 0;
        size_t LzwPixelsSize = 0;
    };

    struct ApplicationExtension {
        uint8_t Introducer = 0x21;
        uint8_t Label = 0xFF;
        uint8_t BlockSize = 0;
        std::string ApplicationIdentifier;          // 8 ASCII characters
        std::string ApplicationAuthenticationCode;  // 3 ASCII characters
        std::vector<Block> Blocks;                  // empty when there are none
    };

    struct CommentExtension {
        uint8_t Introducer = 0x21;
        uint8_t Label = 0xFE;
        std::vector<Block> Blocks;
    };

    // The 12 bytes of text-grid parameters are skipped unread.
    struct PlainTextExtension {
        uint8_t Introducer = 0x21;
        uint8_t Label = 0x01;
        uint8_t BlockSize = 0;
        std::vector<Block> Blocks;
    };

    // The parsed file. Signature and version are kept, never tested.
    struct GraphicsInterchangeFormat {
        std::string Signature;
        std::string Version;
        uint16_t Width = 0;
        uint16_t Height = 0;
        bool FlagGlobalColorTable = false;
        int ColorResolution = 1;
        bool Flagsort = false;
        int GlobalColorTableSize = 2;  // set even when there is no table
        uint8_t BgColorIndex = 0;
        uint8_t PixelAspectRatio = 0;
        std::vector<Color24> GlobalColorTable;
        std::vector<GraphicControlExtension> GraphicControlExtensions;
        std::vector<ImageDescriptor> ImageDescriptors;
        std::vector<ApplicationExtension> ApplicationExtensions;
        std::vector<CommentExtension> CommentExtensions;
        std::vector<PlainTextExtension> PlainTextExtensions;
        uint8_t Trailer = 0;  // 0x3B once the trailer byte has been read

        // Parses the header and the block loop (SetGlobalProperties, then
        // SetExtensionsAndDescriptors). A screen above the canvas cap is
        // TooLarge; bytes that end early are Malformed. Without
        // `keepPixelBytes` the image data stays in `bytes` (only its offset
        // and size are kept), for a caller that composes while it holds them.
        static base::Result<GraphicsInterchangeFormat> Parse(const uint8_t* bytes, size_t size,
                                                             const GifLimits& limits = {},
                                                             bool keepPixelBytes = true);
    };

    // One output frame: a sprite over the whole logical screen (pivot (0, 0),
    // named like its texture, "Frame1", "Frame2", ...) and how long it shows.
    struct DecodedGifFrame {
        engine::SpriteHandle Sprite;
        float DelaySecond = 0.1f;
        const engine::TextureHandle& texture() const { return Sprite->texture; }
    };
    using FrameList = std::vector<DecodedGifFrame>;

    // The entry. A non-empty key found in the cache returns the cached frames
    // without looking at the bytes. Otherwise parses and composes; a
    // non-empty key then caches the result. Failures are logged with the
    // texts below and returned; nothing is cached for them. A file without
    // graphic control extensions gives an empty list.
    static base::Result<FrameList> GetFrames(const std::vector<uint8_t>& bytes, const std::string& cacheKey,
                                             const GifLimits& limits = {});
    // Composition only, one frame per graphic control extension, control a
    // paired with image a.
    static base::Result<FrameList> GetFrames(const GraphicsInterchangeFormat& gif, const GifLimits& limits = {});

    // ---- Decoding steps ----
    // The image's colour indexes, Width x Height of them, rows in display order.
    static base::Result<std::vector<uint8_t>> GetColorIndexs(const ImageDescriptor& descriptor,
                                                             const GifLimits& limits = {});
    // LZW-decodes `bytes` with minimum code size `lzwCodeSize` (2..8) into
    // exactly `length` indexes; indexes never produced stay 0.
    static base::Result<std::vector<uint8_t>> GetLzwDecodedBytes(const uint8_t* bytes, size_t size, int lzwCodeSize,
                                                                 size_t length);
    // The starting table for minimum code size `power`: 2^power + 2 entries,
    // entry k the one-index sequence k.
    static std::vector<std::vector<uint8_t>> InitLzwDictionary(int power);
    // `length` bits (at most 24) from bit position `start`, least significant
    // first, byte after byte; bits beyond the data read as 0.
    static int ToInt(const uint8_t* bits, size_t size, uint64_t start, int length);
    // Rows of an interlaced image back in display order (the four GIF89a
    // passes). A width of 0 returns the indexes unchanged.
    static std::vector<uint8_t> GetInterlaceDecodedIndexs(const std::vector<uint8_t>& indexes, int width);
    static Color32 GetColor(const GraphicsInterchangeFormat& gif, int index);
    static Color32 GetColor(const ImageDescriptor& descriptor, int index, const GraphicControlExtension& control,
                            const GraphicsInterchangeFormat& gif);

    // The colour of every transparent or unresolvable index.
    static const Color32 mColorTransparent;
    // Decoded lists by cache key. Only grows; main thread only.
    static std::map<std::string, FrameList> mKeyFrames;

    // The error-log texts of the entry.
    static constexpr const char* kLogTitle = "Gif analysed error";
    static constexpr const char* kLogEmpty = "the bytes is empty";
    static constexpr const char* kLogInvalid =
        "Mybe the version invalid , try to convert it by photoshop web format gif";
};

}  // namespace GifPlayer
