// Parsing a GIF's bytes into GraphicsInterchangeFormat: the header and global
// colour table, then the block loop. Each step advances one shared reader;
// nothing here decodes pixels.
#include <string>

#include "core/media/GifProtocol.h"
#include "core/media/gif_byte_reader.h"

namespace GifPlayer {

namespace {

using Gif = GifProtocol::GraphicsInterchangeFormat;
using detail::ByteReader;

// Turns the bytes into one record in a single forward pass. Parse fills the screen fields and the
// global colour table first, then the block loop peeks at the first byte of each block and passes
// the reader to the function for that kind. Such a function consumes its block from the introducer
// to the end of its data and appends one record to the list for its kind. The reader's position is
// what links the steps, so a function that stops short or reads too far makes the loop take a data
// byte for an introducer. The first failed Status ends the parse, and the partly filled record is
// not returned.
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kApplicationLabel = 0xFF;

base::Status read_color_table(ByteReader& reader, int entries, std::vector<GifProtocol::Color24>& table,
                              const char* what) {
    // Three bytes an entry: the callers pass 2 to 256 entries, so 6 to 768 bytes. This one check
    // covers all the unchecked u8() calls in the loop, and it comes before the table is resized.
    const size_t bytes = static_cast<size_t>(entries) * 3;
    if (base::Status s = reader.need(bytes, what); !s) return s;
    table.resize(static_cast<size_t>(entries));
    for (GifProtocol::Color24& color : table) {
        color.r = reader.u8();
        color.g = reader.u8();
        color.b = reader.u8();
    }
    return base::Status::success();
}

base::Status read_blocks(ByteReader& reader, std::vector<GifProtocol::Block>& blocks, const char* what) {
    // Each block is copied with its length, so the record does not depend on the parsed bytes. The
    // zero length byte that ends the chain is consumed but gets no Block.
    return reader.sub_blocks(what, [&](uint8_t length, const uint8_t* bytes) {
        blocks.push_back(GifProtocol::Block{length, std::vector<uint8_t>(bytes, bytes + length)});
    });
}

base::Status SetGlobalProperties(ByteReader& reader, Gif& gif, const GifLimits& limits) {
    // 13 is 3 + 3 for the two texts, 2 + 2 for the sides and three single bytes; the reads down to
    // PixelAspectRatio rely on it.
    if (base::Status s = reader.need(13, "header"); !s) return s;
    gif.Signature = reader.ascii(3);
    gif.Version = reader.ascii(3);
    gif.Width = reader.u16();
    gif.Height = reader.u16();
    // Example: 0xF7 is 1 111 0 111 in bits, which gives a global table, a colour resolution of 7 +
    // 1 = 8, no sort flag and 1 << 8 = 256 entries.
    const uint8_t packed = reader.u8();
    gif.FlagGlobalColorTable = (packed & 0x80) != 0;
    gif.ColorResolution = ((packed >> 4) & 0x07) + 1;
    gif.Flagsort = (packed & 0x08) != 0;
    gif.GlobalColorTableSize = 1 << ((packed & 0x07) + 1);
    gif.BgColorIndex = reader.u8();
    gif.PixelAspectRatio = reader.u8();
    // Both sides are 16-bit, so the product fits 64 bits.
    const uint64_t pixels = uint64_t{gif.Width} * gif.Height;
    // Refused before the colour table or any block is read; a screen of exactly the limit passes.
    if (pixels > limits.max_canvas_pixels)
        return base::make_error(base::ErrorKind::TooLarge,
                                "GIF: a logical screen of " + std::to_string(gif.Width) + " x " +
                                    std::to_string(gif.Height) + " pixels is above the limit of " +
                                    std::to_string(limits.max_canvas_pixels));
    // GlobalColorTableSize is set from the packed bits even when no table follows, so the flag,
    // not the size, tells whether GlobalColorTable was filled.
    if (gif.FlagGlobalColorTable)
        return read_color_table(reader, gif.GlobalColorTableSize, gif.GlobalColorTable, "global colour table");
    return base::Status::success();
}

base::Status GetGraphicControlExtension(ByteReader& reader, Gif& gif) {
    // The eight bytes run from the introducer through the terminator, so this block is taken whole
    // without sub_blocks().
    if (base::Status s = reader.need(8, "graphic control extension"); !s) return s;
    GifProtocol::GraphicControlExtension control;
    control.Introducer = reader.u8();
    control.Label = reader.u8();
    control.Length = reader.u8();
    // Example: 0x09 is 000 010 0 1 in bits, which gives disposal method 2, no user input and a
    // transparent colour.
    const uint8_t packed = reader.u8();
    control.Reserved = (packed >> 5) & 0x07;
    control.DisposalMethod = static_cast<GifProtocol::DisposalMethod>((packed >> 2) & 0x07);
    control.FlagUserInput = (packed & 0x02) != 0;
    control.FlagTransparentColor = (packed & 0x01) != 0;
    control.DelayTime = reader.u16();
    control.TransparentColorIndex = reader.u8();
    control.Terminator = reader.u8();
    gif.GraphicControlExtensions.push_back(std::move(control));
    return base::Status::success();
}

base::Status GetApplicationExtension(ByteReader& reader, Gif& gif) {
    // 14 is three single bytes plus the 8 and 3 characters of the identifier and the code; the
    // sub-blocks after them are checked by read_blocks().
    if (base::Status s = reader.need(14, "application extension"); !s) return s;
    GifProtocol::ApplicationExtension extension;
    extension.Introducer = reader.u8();
    extension.Label = reader.u8();
    extension.BlockSize = reader.u8();
    extension.ApplicationIdentifier = reader.ascii(8);
    extension.ApplicationAuthenticationCode = reader.ascii(3);
    if (base::Status s = read_blocks(reader, extension.Blocks, "application extension"); !s) return s;
    gif.ApplicationExtensions.push_back(std::move(extension));
    return base::Status::success();
}

base::Status GetCommentExtension(ByteReader& reader, Gif& gif) {
    GifProtocol::CommentExtension extension;
    // These two unchecked reads are covered by the need(2) in the block loop, so a new caller must
    // make that check too.
    extension.Introducer = reader.u8();
    extension.Label = reader.u8();
    if (base::Status s = read_blocks(reader, extension.Blocks, "comment extension"); !s) return s;
    gif.CommentExtensions.push_back(std::move(extension));
    return base::Status::success();
}

base::Status GetPlainTextExtension(ByteReader& reader, Gif& gif) {
    if (base::Status s = reader.need(15, "plain text extension"); !s) return s;
    GifProtocol::PlainTextExtension extension;
    extension.Introducer = reader.u8();
    extension.Label = reader.u8();
    extension.BlockSize = reader.u8();
    // The text grid's position and size, the cell size and the two colour indexes are passed over;
    // with the three bytes above they make up the 15 checked.
    reader.skip(12);
    if (base::Status s = read_blocks(reader, extension.Blocks, "plain text extension"); !s) return s;
    gif.PlainTextExtensions.push_back(std::move(extension));
    return base::Status::success();
}

// An extension this decoder has no record for: its sub-block chain is
// skipped, so the images after it still count.
base::Status skip_unknown_extension(ByteReader& reader) {
    // Introducer and label, already covered by the block loop's need(2).
    reader.skip(2);
    return reader.sub_blocks("unknown extension", [](uint8_t, const uint8_t*) {});
}

base::Status GetDescriptor(ByteReader& reader, Gif& gif, bool keep_pixel_bytes) {
    // 10 is the separator, four 16-bit values and the packed byte; the local table and the code
    // size have checks of their own because the table's length is known only after the packed
    // byte.
    if (base::Status s = reader.need(10, "image descriptor"); !s) return s;
    GifProtocol::ImageDescriptor descriptor;
    descriptor.Separator = reader.u8();
    descriptor.MarginLeft = reader.u16();
    descriptor.MarginTop = reader.u16();
    descriptor.Width = reader.u16();
    descriptor.Height = reader.u16();
    // Example: 0xC1 is 1 1 0 00 001 in bits, which gives a local table, interlaced rows, no sort
    // flag and 1 << 2 = 4 entries.
    const uint8_t packed = reader.u8();
    descriptor.FlagLocalColorTable = (packed & 0x80) != 0;
    descriptor.FlagInterlace = (packed & 0x40) != 0;
    descriptor.FlagSort = (packed & 0x20) != 0;
    descriptor.Reserved = (packed >> 3) & 0x03;
    descriptor.LocalColorTableSize = 1 << ((packed & 0x07) + 1);
    if (descriptor.FlagLocalColorTable)
        if (base::Status s = read_color_table(reader, descriptor.LocalColorTableSize, descriptor.LocalColorTable,
                                              "local colour table");
            !s)
            return s;
    if (base::Status s = reader.need(1, "image descriptor"); !s) return s;
    // Stored without a range check; decode_lzw_into() refuses values outside 2..8.
    descriptor.LzwCodeSize = reader.u8();
    // Checked in place first, so the joined copy is made in one allocation.
    descriptor.LzwPixelsOffset = reader.position();
    // The size counts data bytes without the length bytes. A chain of 3 bytes, 2 bytes and the
    // terminator gives size 5 and count 2, and takes 5 + 2 + 1 = 8 bytes of the file from the
    // offset.
    base::Status blocks = reader.sub_blocks("image data", [&](uint8_t length, const uint8_t*) {
        descriptor.LzwPixelsSize += length;
        ++descriptor.LzwPixelsBlockCount;
    });
    if (!blocks) return blocks;
    // join_sub_blocks() checks no bounds, so it may run only after the chain has passed above.
    // Without the copy, the offset is all that leads to the image data, and it counts from the
    // start of the parsed bytes.
    if (keep_pixel_bytes) {
        descriptor.LzwPixelsBytes.resize(descriptor.LzwPixelsSize);
        detail::join_sub_blocks(reader.data() + descriptor.LzwPixelsOffset, descriptor.LzwPixelsBytes.data());
    }
    gif.ImageDescriptors.push_back(std::move(descriptor));
    return base::Status::success();
}

base::Status SetExtensionsAndDescriptors(ByteReader& reader, Gif& gif, bool keep_pixel_bytes) {
    for (;;) {
        // Guards the peek() below, which must not run at the end.
        if (reader.at_end())
            return base::make_error(base::ErrorKind::Malformed,
                                    "GIF: the bytes end without the trailer at offset " +
                                        std::to_string(reader.position()));
        // Only peeked at, because the function for the block reads the introducer itself.
        const uint8_t introducer = reader.peek();
        base::Status step;
        if (introducer == kExtensionIntroducer) {
            // Covers the label read by peek_at(1), and the first two reads of the functions that
            // make no check of their own for them.
            if (base::Status s = reader.need(2, "extension"); !s) return s;
            switch (reader.peek_at(1)) {
                case kPlainTextLabel: step = GetPlainTextExtension(reader, gif); break;
                case kGraphicControlLabel: step = GetGraphicControlExtension(reader, gif); break;
                case kCommentLabel: step = GetCommentExtension(reader, gif); break;
                case kApplicationLabel: step = GetApplicationExtension(reader, gif); break;
                default: step = skip_unknown_extension(reader); break;
            }
        } else if (introducer == kImageSeparator) {
            step = GetDescriptor(reader, gif, keep_pixel_bytes);
        } else if (introducer == kTrailer) {
            reader.skip(1);
            // Set on this path alone; bytes after the trailer are not looked at.
            gif.Trailer = kTrailer;
            return base::Status::success();
        } else {
            // An unknown block byte ends the file here; what was read stands.
            return base::Status::success();
        }
        if (!step) return step;
    }
}

}  // namespace

// With keepPixelBytes false the caller must keep `bytes` for as long as the image data is needed,
// since compose() takes them as its `source`.
base::Result<GifProtocol::GraphicsInterchangeFormat> GifProtocol::GraphicsInterchangeFormat::Parse(
    const uint8_t* bytes, size_t size, const GifLimits& limits, bool keepPixelBytes) {
    GraphicsInterchangeFormat gif;
    ByteReader reader(bytes, size);
    if (base::Status s = SetGlobalProperties(reader, gif, limits); !s) return s.error();
    if (base::Status s = SetExtensionsAndDescriptors(reader, gif, keepPixelBytes); !s) return s.error();
    return gif;
}

}  // namespace GifPlayer
