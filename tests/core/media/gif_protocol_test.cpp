// The GIF decoder on files written byte by byte in the tests: the format's
// corners, a table of malformed and oversized files, and pixel-by-pixel
// agreement with giflib on what both read the same way.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/media/GifProtocol.h"
#include "core/media/gif_builder.h"
#include "core/media/giflib_peer.h"

namespace {

using GifPlayer::GifLimits;
using GifPlayer::GifProtocol;
using gif_test::GifBuilder;
using gif_test::ImageOptions;
using gif_test::Rgb;
using Color32 = GifProtocol::Color32;

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kWhite{255, 255, 255};
const Color32 kClear{0, 0, 0, 0};

Color32 rgba(Rgb c) { return Color32{c.r, c.g, c.b, 255}; }

// Pixel (x, y) of a frame, y counted from the top as the file does.
Color32 pixel(const GifProtocol::DecodedGifFrame& frame, int x, int y) {
    const engine::Texture& t = *frame.texture();
    const size_t at = (static_cast<size_t>(t.height - 1 - y) * t.width + x) * 4;
    return Color32{t.pixels[at], t.pixels[at + 1], t.pixels[at + 2], t.pixels[at + 3]};
}

GifProtocol::FrameList decode(const std::vector<uint8_t>& bytes) {
    base::Result<GifProtocol::FrameList> frames = GifProtocol::GetFrames(bytes, "");
    EXPECT_TRUE(frames.ok()) << frames.error().describe();
    return frames.ok() ? std::move(frames).value() : GifProtocol::FrameList{};
}

std::vector<uint8_t> solid(size_t count, uint8_t index) { return std::vector<uint8_t>(count, index); }

std::vector<uint8_t> noise(size_t count, int colors, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(count);
    for (uint8_t& v : out) v = static_cast<uint8_t>(random() % static_cast<unsigned>(colors));
    return out;
}

// Every frame equal, pixel for pixel, to giflib's with the same composition.
void expect_same_as_giflib(const std::vector<uint8_t>& bytes) {
    const GifProtocol::FrameList ours = decode(bytes);
    const std::optional<gif_test::PeerFrames> peer = gif_test::giflib_frames(bytes);
    ASSERT_TRUE(peer.has_value()) << "giflib refused the fixture";
    ASSERT_EQ(ours.size(), peer->frames.size());
    for (size_t f = 0; f < ours.size(); ++f) {
        const engine::Texture& t = *ours[f].texture();
        ASSERT_EQ(t.width, peer->width);
        ASSERT_EQ(t.height, peer->height);
        int mismatches = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                const uint8_t* theirs = peer->frames[f].data() + (static_cast<size_t>(y) * t.width + x) * 4;
                const Color32 mine = pixel(ours[f], x, y);
                if (mine != Color32{theirs[0], theirs[1], theirs[2], theirs[3]} && ++mismatches <= 3)
                    ADD_FAILURE() << "frame " << f << " pixel (" << x << ", " << y << ") differs";
            }
        EXPECT_EQ(mismatches, 0) << "frame " << f;
        EXPECT_FLOAT_EQ(ours[f].DelaySecond, peer->delays[f] == 0 ? 0.1f : peer->delays[f] / 100.0f);
    }
}

// A 2 x 2 image written out by hand, minimum code size 2:
//   codes clear(4) 0 1 2 at 3 bits; the table then holds 8 entries, so
//   3 and end(5) follow at 4 bits.
//   bits, least significant first: 001 000 100 010 | 1100 1010
const std::vector<uint8_t> kTwoByTwo = {
    'G', 'I', 'F', '8', '9', 'a',  // signature, version
    0x02, 0x00, 0x02, 0x00,        // logical screen 2 x 2
    0xF1, 0x00, 0x00,              // global table of 4 entries, background 0, aspect 0
    0xFF, 0x00, 0x00,              // 0 red
    0x00, 0xFF, 0x00,              // 1 green
    0x00, 0x00, 0xFF,              // 2 blue
    0xFF, 0xFF, 0xFF,              // 3 white
    0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,  // control: disposal 0, delay 10, no transparency
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00,  // image at (0, 0), 2 x 2, no local table
    0x02,                          // minimum code size
    0x03, 0x44, 0x34, 0x05,        // one sub-block of 3 bytes
    0x00,                          // end of the data
    0x3B,                          // trailer
};

TEST(GifDecoder, HandWrittenFileWithWidthGrowthDecodesAndFlipsRows) {
    const GifProtocol::FrameList frames = decode(kTwoByTwo);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pixel(frames[0], 0, 0), rgba(kRed));
    EXPECT_EQ(pixel(frames[0], 1, 0), rgba(kGreen));
    EXPECT_EQ(pixel(frames[0], 0, 1), rgba(kBlue));
    EXPECT_EQ(pixel(frames[0], 1, 1), rgba(kWhite));
    // Row 0 of the texture is the bottom row: the file's second row.
    const engine::Texture& t = *frames[0].texture();
    EXPECT_EQ(t.pixels[2], 255);  // texture (0, 0): blue
    EXPECT_EQ(t.name, "Frame1");
    EXPECT_EQ(frames[0].Sprite->name, "Frame1");
    EXPECT_EQ(frames[0].Sprite->pivot.x, 0.0f);
    EXPECT_EQ(frames[0].Sprite->pivot.y, 0.0f);
    EXPECT_EQ(frames[0].Sprite->rect.width, 2.0f);
    expect_same_as_giflib(kTwoByTwo);
}

TEST(GifDecoder, DelaysMapToSecondsWithZeroAsATenth) {
    const struct {
        uint16_t delay;
        float seconds;
    } cases[] = {{10, 0.1f}, {0, 0.1f}, {250, 2.5f}, {1, 0.01f}};
    GifBuilder gif(1, 1, {kRed});
    for (const auto& c : cases) gif.control(1, c.delay).image(0, 0, 1, 1, {0});
    const GifProtocol::FrameList frames = decode(gif.trailer().bytes());
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(frames[i].DelaySecond, cases[i].seconds) << cases[i].delay;
    EXPECT_EQ(frames[2].texture()->name, "Frame3");
}

TEST(GifDecoder, StillImageWithoutControlGivesAnEmptyListNotAFailure) {
    const std::vector<uint8_t> still = GifBuilder(2, 1, {kRed, kGreen}, 0, "87a").image(0, 0, 2, 1, {0, 1}).trailer().bytes();
    base::Result<GifProtocol::FrameList> frames = GifProtocol::GetFrames(still, "");
    ASSERT_TRUE(frames.ok());
    EXPECT_TRUE(frames->empty());
}

TEST(GifDecoder, LzwStreamsMatchTheirSourceIndexes) {
    const struct {
        const char* name;
        int code_size;
        std::vector<uint8_t> indexes;
        gif_test::FullTable full;
    } cases[] = {
        // A run of one index: every other code is the one being defined (KwKwK).
        {"kwkwk", 2, solid(300, 1), gif_test::FullTable::Clear},
        // Noise fills the 4096-entry table many times over, each followed by a clear.
        {"full tables cleared", 8, noise(200000, 256, 1), gif_test::FullTable::Clear},
        // The encoder keeps sending 12-bit codes against the full table.
        {"deferred clear", 8, noise(60000, 256, 2), gif_test::FullTable::Defer},
        {"code size 2 noise", 2, noise(5000, 4, 3), gif_test::FullTable::Clear},
        {"code size 3 deferred", 3, noise(40000, 8, 4), gif_test::FullTable::Defer},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> data = gif_test::lzw_encode(c.indexes, c.code_size, c.full);
        base::Result<std::vector<uint8_t>> decoded =
            GifProtocol::GetLzwDecodedBytes(data.data(), data.size(), c.code_size, c.indexes.size());
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error().describe();
        EXPECT_EQ(*decoded, c.indexes) << c.name;
    }
}

TEST(GifDecoder, LzwClearMidStreamShortDataAndBitsPastTheEnd) {
    // clear, 1, clear, 2, 3 at code size 2: a clear mid-stream restarts the table.
    gif_test::BitWriter bits;
    bits.put(4, 3);
    bits.put(1, 3);
    bits.put(4, 3);
    bits.put(2, 3);
    bits.put(3, 3);
    std::vector<uint8_t> data = bits.take();
    base::Result<std::vector<uint8_t>> decoded = GifProtocol::GetLzwDecodedBytes(data.data(), data.size(), 2, 6);
    ASSERT_TRUE(decoded.ok());
    // Short data: the indexes never produced stay 0.
    EXPECT_EQ(*decoded, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0}));

    // Bits past the end read as 0: "clear, 1" in 6 bits leaves a code whose
    // missing high bits are zero: bits 1,1 of the last byte give index 3.
    gif_test::BitWriter tail;
    tail.put(4, 3);
    tail.put(1, 3);
    tail.put(3, 2);  // the top bit of this 3-bit code is past the data
    data = tail.take();
    ASSERT_EQ(data.size(), 1u);
    decoded = GifProtocol::GetLzwDecodedBytes(data.data(), data.size(), 2, 2);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, (std::vector<uint8_t>{1, 3}));

    // Sequences are copied in 8-byte steps: what a last copy leaves past the
    // data's end must still read as 0.
    const std::vector<uint8_t> run = gif_test::lzw_encode({2, 2, 2, 2, 2, 2}, 2);
    decoded = GifProtocol::GetLzwDecodedBytes(run.data(), run.size(), 2, 16);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, (std::vector<uint8_t>{2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    EXPECT_EQ(GifProtocol::ToInt(data.data(), data.size(), 3, 3), 1);
    EXPECT_EQ(GifProtocol::ToInt(data.data(), data.size(), 6, 12), 3);
    EXPECT_EQ(GifProtocol::InitLzwDictionary(2).size(), 6u);
}

TEST(GifDecoder, InterlacedRowsLandInDisplayOrder) {
    // 1 x 10: stored row i holds index i.
    std::vector<uint8_t> stored(10);
    for (int i = 0; i < 10; ++i) stored[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> rows = GifProtocol::GetInterlaceDecodedIndexs(stored, 1);
    const std::vector<uint8_t> expected_source_of_row = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
    // Input rows 0..9 land on output rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int lands[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rows[static_cast<size_t>(lands[i])], i);
    EXPECT_EQ(rows, expected_source_of_row);
    EXPECT_EQ(GifProtocol::GetInterlaceDecodedIndexs(stored, 0), stored);

    // Heights that end inside each pass, checked against giflib.
    for (uint16_t height : {1, 2, 3, 8, 9, 17}) {
        std::vector<uint8_t> indexes(3u * height);
        for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<uint8_t>((i / 3) % 4);
        ImageOptions interlaced;
        interlaced.interlace = true;
        const std::vector<uint8_t> bytes = GifBuilder(3, height, {kRed, kGreen, kBlue, kWhite})
                                               .control(0, 5)
                                               .image(0, 0, 3, height, indexes, interlaced)
                                               .trailer()
                                               .bytes();
        SCOPED_TRACE("height " + std::to_string(height));
        const GifProtocol::FrameList frames = decode(bytes);
        ASSERT_EQ(frames.size(), 1u);
        const Rgb colors[4] = {kRed, kGreen, kBlue, kWhite};
        for (int y = 0; y < height; ++y) EXPECT_EQ(pixel(frames[0], 2, y), rgba(colors[y % 4]));
        expect_same_as_giflib(bytes);
    }
}

TEST(GifDecoder, TransparencyWithEachDisposal) {
    // Frame 1 paints the 2 x 1 screen red; frame 2 paints index 3, the
    // transparent index, at (0, 0) after the first frame's disposal. A
    // transparent pixel never writes: what the disposal left shows through.
    const struct {
        int disposal;
        Color32 expected;
    } cases[] = {
        {1, rgba(kRed)},    // Last: the canvas stays
        {0, rgba(kRed)},    // Normal: the canvas stays too
        {2, rgba(kGreen)},  // Bg: the background colour (index 1) over the first image's rectangle
        {4, rgba(kRed)},    // an undefined method composes like Normal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal));
        const std::vector<uint8_t> bytes = GifBuilder(2, 1, {kRed, kGreen, kBlue, kWhite}, 1)
                                               .control(c.disposal, 10)
                                               .image(0, 0, 2, 1, {0, 0})
                                               .control(0, 10, 3)
                                               .image(0, 0, 1, 1, {3})
                                               .trailer()
                                               .bytes();
        const GifProtocol::FrameList frames = decode(bytes);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(pixel(frames[1], 0, 0), c.expected);
        EXPECT_EQ(pixel(frames[1], 1, 0), c.expected);
        expect_same_as_giflib(bytes);
    }
    // The transparent index on the first frame gives alpha 0.
    const GifProtocol::FrameList first =
        decode(GifBuilder(1, 1, {kRed, kGreen}).control(1, 10, 0).image(0, 0, 1, 1, {0}).trailer().bytes());
    EXPECT_EQ(pixel(first[0], 0, 0), kClear);
}

TEST(GifDecoder, DisposalActsOnTheImagesOwnRectangle) {
    // A 4 x 1 screen, background index 3 (white): frame 1 paints it red,
    // frame 2 paints blue over (1, 0)-(2, 0) with the method under test,
    // frame 3 paints green at (3, 0). Only frame 2's rectangle is disposed of.
    const Color32 r = rgba(kRed), g = rgba(kGreen), b = rgba(kBlue), w = rgba(kWhite);
    const struct {
        int disposal;
        std::vector<Color32> third;
    } cases[] = {
        {0, {r, b, b, g}},  // nothing disposed of
        {1, {r, b, b, g}},
        {2, {r, w, w, g}},  // the rectangle cleared to the background, the rest kept
        {3, {r, r, r, g}},  // what was under the rectangle put back
        {5, {r, b, b, g}},  // an undefined method leaves the canvas too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal));
        const std::vector<uint8_t> bytes = GifBuilder(4, 1, {kRed, kGreen, kBlue, kWhite}, 3)
                                               .control(0, 10)
                                               .image(0, 0, 4, 1, solid(4, 0))
                                               .control(c.disposal, 10)
                                               .image(1, 0, 2, 1, solid(2, 2))
                                               .control(1, 10)
                                               .image(3, 0, 1, 1, {1})
                                               .trailer()
                                               .bytes();
        const GifProtocol::FrameList frames = decode(bytes);
        ASSERT_EQ(frames.size(), 3u);
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE("x " + std::to_string(x));
            EXPECT_EQ(pixel(frames[0], x, 0), r);
            EXPECT_EQ(pixel(frames[1], x, 0), x == 1 || x == 2 ? b : r);
            EXPECT_EQ(pixel(frames[2], x, 0), c.third[static_cast<size_t>(x)]);
        }
        expect_same_as_giflib(bytes);
    }
}

TEST(GifDecoder, SubRectangleAnimationsMatchGiflibWithEachDisposal) {
    // The way encoders write animations: a full first frame, then only the
    // rectangle that changed, often with a transparent index for the pixels
    // that stay. Each run uses one method for every frame (and one mixes
    // them), with rectangles that overlap, touch the edges and run off the
    // screen; every frame must equal the standard decoder's.
    std::vector<Rgb> palette(16);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = Rgb{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9), static_cast<uint8_t>(i * 5)};
    const struct {
        uint16_t left, top, width, height;
    } rects[] = {{5, 4, 20, 12}, {15, 10, 30, 20}, {0, 0, 8, 8}, {40, 25, 20, 15}, {10, 2, 25, 25}, {0, 20, 48, 16}};
    const std::vector<std::vector<int>> runs = {
        {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {1, 3, 3, 3, 3, 3},
        {6, 7, 4, 5, 6, 7}, {1, 2, 3, 0, 3, 2}, {2, 3, 1, 2, 0, 3},
    };
    for (size_t run = 0; run < runs.size(); ++run) {
        for (const bool with_transparency : {false, true}) {
            SCOPED_TRACE("run " + std::to_string(run) + (with_transparency ? " with transparency" : ""));
            GifBuilder gif(48, 36, palette, 9);
            gif.control(runs[run][0], 5).image(0, 0, 48, 36, noise(48 * 36, 16, 40));
            for (size_t f = 0; f < std::size(rects); ++f) {
                const auto& rect = rects[f];
                const std::optional<uint8_t> transparent =
                    with_transparency ? std::optional<uint8_t>(static_cast<uint8_t>(f + 3)) : std::nullopt;
                const int disposal = f + 1 < runs[run].size() ? runs[run][f + 1] : 1;
                gif.control(disposal, 5, transparent)
                    .image(rect.left, rect.top, rect.width, rect.height,
                           noise(size_t{rect.width} * rect.height, 16, static_cast<unsigned>(50 + f)));
            }
            expect_same_as_giflib(gif.trailer().bytes());
        }
    }
}

TEST(GifDecoder, PreviousDisposalRestoresTheFrameBefore) {
    // Frames: red, then blue at (1, 0) with disposal Previous, then nothing
    // new (a transparent pixel): frame 3 starts from frame 1.
    const std::vector<uint8_t> bytes = GifBuilder(2, 1, {kRed, kGreen, kBlue, kWhite})
                                           .control(1, 10)
                                           .image(0, 0, 2, 1, {0, 0})
                                           .control(3, 10)
                                           .image(1, 0, 1, 1, {2})
                                           .control(1, 10, 3)
                                           .image(0, 0, 1, 1, {3})
                                           .trailer()
                                           .bytes();
    const GifProtocol::FrameList frames = decode(bytes);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(pixel(frames[1], 1, 0), rgba(kBlue));
    EXPECT_EQ(pixel(frames[2], 0, 0), rgba(kRed));
    EXPECT_EQ(pixel(frames[2], 1, 0), rgba(kRed));
    expect_same_as_giflib(bytes);
}

TEST(GifDecoder, ColourTablesAndClipping) {
    // A local table wins over the global one; an index past the table is
    // transparent; an image running off the screen writes only what is on it.
    ImageOptions local;
    local.local_table = {kBlue, kWhite};
    const std::vector<uint8_t> bytes = GifBuilder(3, 2, {kRed, kGreen})
                                           .control(1, 10)
                                           .image(0, 0, 3, 2, {0, 1, 0, 1, 0, 1})
                                           .control(1, 10)
                                           .image(1, 1, 1, 1, {1}, local)
                                           .control(1, 10)
                                           .image(2, 1, 4, 3, solid(12, 0), local)
                                           .trailer()
                                           .bytes();
    const GifProtocol::FrameList frames = decode(bytes);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(pixel(frames[0], 1, 0), rgba(kGreen));
    EXPECT_EQ(pixel(frames[1], 1, 1), rgba(kWhite));
    EXPECT_EQ(pixel(frames[2], 2, 1), rgba(kBlue));
    EXPECT_EQ(pixel(frames[2], 1, 1), rgba(kWhite));
    EXPECT_EQ(pixel(frames[2], 2, 0), rgba(kRed));
    expect_same_as_giflib(bytes);

    // Without a global table the background is transparent; index 3 of a
    // 2-entry table (code size 2 carries it) resolves to nothing.
    ImageOptions wide;
    wide.local_table = {kRed, kGreen};
    wide.code_size = 2;
    const GifProtocol::FrameList bare = decode(GifBuilder(2, 1, {})
                                                   .control(2, 10)
                                                   .image(0, 0, 2, 1, {1, 3}, wide)
                                                   .control(0, 10)
                                                   .image(0, 0, 1, 1, {0}, wide)
                                                   .trailer()
                                                   .bytes());
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(pixel(bare[0], 0, 0), rgba(kGreen));
    EXPECT_EQ(pixel(bare[0], 1, 0), kClear);
    EXPECT_EQ(pixel(bare[1], 1, 0), kClear);  // the background after disposal Bg
    EXPECT_EQ(GifProtocol::GetColor(GifProtocol::GraphicsInterchangeFormat{}, 0), kClear);
}

TEST(GifDecoder, UnknownExtensionIsSkippedAndUnknownBlockEndsTheFile) {
    std::vector<uint8_t> bytes = GifBuilder(1, 1, {kRed, kGreen})
                                     .control(0, 10)
                                     .image(0, 0, 1, 1, {0})
                                     .raw({0x21, 0x99, 0x02, 0xAA, 0xBB, 0x00})  // an extension we have no record for
                                     .raw({0x21, 0xFE, 0x02, 'h', 'i', 0x00})    // a comment
                                     .control(0, 20)
                                     .image(0, 0, 1, 1, {1})
                                     .raw({0x42})  // an unknown block: the file ends here
                                     .control(0, 30)
                                     .bytes();
    const GifProtocol::FrameList frames = decode(bytes);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(pixel(frames[1], 0, 0), rgba(kGreen));
    base::Result<GifProtocol::GraphicsInterchangeFormat> gif =
        GifProtocol::GraphicsInterchangeFormat::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(gif.ok());
    ASSERT_EQ(gif->CommentExtensions.size(), 1u);
    EXPECT_EQ(gif->CommentExtensions[0].Blocks[0].Bytes, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(gif->Trailer, 0);
}

TEST(GifDecoder, NetscapeLoopAndPlainTextBlocksParse) {
    const std::vector<uint8_t> bytes =
        GifBuilder(1, 1, {kRed, kGreen})
            .raw({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00})
            .raw({0x21, 0x01, 0x0C, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0x01, 'x', 0x00})
            .control(0, 10)
            .image(0, 0, 1, 1, {1})
            .trailer()
            .bytes();
    base::Result<GifProtocol::GraphicsInterchangeFormat> gif =
        GifProtocol::GraphicsInterchangeFormat::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(gif.ok()) << gif.error().describe();
    ASSERT_EQ(gif->ApplicationExtensions.size(), 1u);
    EXPECT_EQ(gif->ApplicationExtensions[0].ApplicationIdentifier, "NETSCAPE");
    EXPECT_EQ(gif->ApplicationExtensions[0].ApplicationAuthenticationCode, "2.0");
    ASSERT_EQ(gif->PlainTextExtensions.size(), 1u);
    EXPECT_EQ(gif->PlainTextExtensions[0].Blocks[0].Bytes, (std::vector<uint8_t>{'x'}));
    EXPECT_EQ(gif->Trailer, 0x3B);
    expect_same_as_giflib(bytes);
}

std::vector<uint8_t> with_code_size(uint8_t code_size) {
    std::vector<uint8_t> bytes = kTwoByTwo;
    bytes[43] = code_size;  // the byte after the descriptor
    return bytes;
}

TEST(GifDecoder, MalformedAndOversizedFilesFailWithTheirKind) {
    using base::ErrorKind;
    // 10 000 controls of 8 bytes each over a 2000 x 2000 screen ask for 160 GB.
    std::vector<uint8_t> many_controls = GifBuilder(2000, 2000, {kRed, kGreen}).bytes();
    for (int i = 0; i < 10000; ++i) many_controls.insert(many_controls.end(), {0x21, 0xF9, 0x04, 0, 0, 0, 0, 0});
    GifBuilder tail(2000, 2000, {kRed, kGreen});
    tail.image(0, 0, 1, 1, {0}).trailer();
    const std::vector<uint8_t> end = tail.bytes();
    many_controls.insert(many_controls.end(), end.begin() + 19, end.end());

    std::vector<uint8_t> surplus;
    {
        // A 3 x 1 image whose data holds 4 indexes: the last code (0, 1) runs past it.
        GifBuilder b(3, 1, {kRed, kGreen});
        b.control(0, 1).raw({0x2C, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0x02}).data(gif_test::lzw_encode({0, 1, 0, 1}, 2)).trailer();
        surplus = b.bytes();
    }
    std::vector<uint8_t> illegal_code;
    {
        gif_test::BitWriter bits;
        bits.put(4, 3);
        bits.put(0, 3);
        bits.put(7, 3);  // the next free entry is 6
        GifBuilder b(3, 1, {kRed, kGreen});
        b.control(0, 1).raw({0x2C, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0x02}).data(bits.take()).trailer();
        illegal_code = b.bytes();
    }
    std::vector<uint8_t> zero_width_interlaced;
    {
        GifBuilder b(4, 4, {kRed, kGreen});
        b.control(0, 1).raw({0x2C, 0, 0, 0, 0, 0, 0, 4, 0, 0x40, 0x02}).data(gif_test::lzw_encode({1, 1}, 2)).trailer();
        zero_width_interlaced = b.bytes();
    }
    std::vector<uint8_t> sub_block_past_end = kTwoByTwo;
    sub_block_past_end.resize(46);
    sub_block_past_end[44] = 0x40;  // a length of 64 with 1 byte left

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        ErrorKind kind;
        GifLimits limits;
    } cases[] = {
        {"empty", {}, ErrorKind::InvalidArgument, {}},
        {"header cut", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, ErrorKind::Malformed, {}},
        {"global table cut", std::vector<uint8_t>(kTwoByTwo.begin(), kTwoByTwo.begin() + 20), ErrorKind::Malformed, {}},
        {"control cut", std::vector<uint8_t>(kTwoByTwo.begin(), kTwoByTwo.begin() + 29), ErrorKind::Malformed, {}},
        {"descriptor cut", std::vector<uint8_t>(kTwoByTwo.begin(), kTwoByTwo.begin() + 38), ErrorKind::Malformed, {}},
        {"no trailer", std::vector<uint8_t>(kTwoByTwo.begin(), kTwoByTwo.end() - 1), ErrorKind::Malformed, {}},
        {"sub-block past the end", sub_block_past_end, ErrorKind::Malformed, {}},
        {"code size 0", with_code_size(0), ErrorKind::Malformed, {}},
        {"code size 1", with_code_size(1), ErrorKind::Malformed, {}},
        {"code size 9", with_code_size(9), ErrorKind::Malformed, {}},
        {"code size 12", with_code_size(12), ErrorKind::Malformed, {}},
        {"code size 255", with_code_size(255), ErrorKind::Malformed, {}},
        {"code beyond the next free entry", illegal_code, ErrorKind::Malformed, {}},
        {"more indexes than the image", surplus, ErrorKind::Malformed, {}},
        {"zero-width interlaced image", zero_width_interlaced, ErrorKind::Malformed, {}},
        {"control without its image", GifBuilder(1, 1, {kRed}).control(0, 1).trailer().bytes(), ErrorKind::Malformed, {}},
        {"previous on the first frame", GifBuilder(1, 1, {kRed}).control(3, 1).image(0, 0, 1, 1, {0}).trailer().bytes(),
         ErrorKind::Malformed, {}},
        {"huge logical screen", GifBuilder(65535, 65535, {kRed}).control(0, 1).image(0, 0, 1, 1, {0}).trailer().bytes(),
         ErrorKind::TooLarge, {}},
        {"huge image on a small screen",
         GifBuilder(1, 1, {kRed}).control(0, 1).raw({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0}).trailer().bytes(),
         ErrorKind::TooLarge, {}},
        {"10000 controls over a large screen", many_controls, ErrorKind::TooLarge, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::LogCapture log;
        base::Result<GifProtocol::FrameList> frames = GifProtocol::GetFrames(c.bytes, "", c.limits);
        ASSERT_FALSE(frames.ok());
        EXPECT_EQ(frames.error().kind, c.kind) << frames.error().describe();
        const std::string expected = c.bytes.empty()
                                         ? std::string("Gif analysed error\nthe bytes is empty")
                                         : "Gif analysed error\nMybe the version invalid , try to convert it by "
                                           "photoshop web format gif\n" +
                                               frames.error().reason;
        EXPECT_EQ(log.texts(), std::vector<std::string>{expected});
    }
}

TEST(GifDecoder, EveryTruncationFailsAndIsNotCached) {
    const std::vector<uint8_t> whole = GifBuilder(4, 3, {kRed, kGreen, kBlue})
                                           .raw({0x21, 0xFE, 0x01, 'c', 0x00})
                                           .control(1, 10, 2)
                                           .image(0, 0, 4, 3, noise(12, 3, 9))
                                           .control(0, 10)
                                           .image(1, 1, 2, 2, {1, 2, 0, 1})
                                           .trailer()
                                           .bytes();
    ASSERT_TRUE(GifProtocol::GetFrames(whole, "").ok());
    base::LogCapture quiet;
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::string key = "truncated " + std::to_string(length);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_FALSE(GifProtocol::GetFrames(cut, key).ok()) << length;
        EXPECT_EQ(GifProtocol::mKeyFrames.count(key), 0u);
    }
}

TEST(GifDecoder, CacheHitIgnoresTheBytes) {
    const std::vector<uint8_t> red = GifBuilder(1, 1, {kRed}).control(0, 10).image(0, 0, 1, 1, {0}).trailer().bytes();
    base::Result<GifProtocol::FrameList> first = GifProtocol::GetFrames(red, "cache hit key");
    ASSERT_TRUE(first.ok());
    base::Result<GifProtocol::FrameList> again = GifProtocol::GetFrames({0x00, 0x01}, "cache hit key");
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(again->front().texture(), first->front().texture());
    // Without a key nothing is kept.
    const size_t cached = GifProtocol::mKeyFrames.size();
    ASSERT_TRUE(GifProtocol::GetFrames(red, "").ok());
    EXPECT_EQ(GifProtocol::mKeyFrames.size(), cached);
}

TEST(GifDecoder, LargerAnimationsAgreeWithGiflib) {
    // Sub-rectangles, local tables, transparency, interlacing, code sizes 2
    // to 8 and tables that fill and clear, over several frames.
    ImageOptions interlaced_local;
    interlaced_local.interlace = true;
    interlaced_local.local_table = {kBlue, kWhite, kRed, kGreen, kBlue, kWhite, kRed, kGreen};
    std::vector<Rgb> palette(256);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)};
    const std::vector<uint8_t> bytes = GifBuilder(120, 90, palette, 3)
                                           .control(0, 4)
                                           .image(0, 0, 120, 90, noise(120 * 90, 256, 11))
                                           .control(1, 0, 5)
                                           .image(10, 20, 60, 33, noise(60 * 33, 256, 12))
                                           .control(2, 7, 0)
                                           .image(50, 5, 70, 80, noise(70 * 80, 8, 13), interlaced_local)
                                           .control(1, 3)
                                           .image(100, 70, 40, 40, noise(1600, 4, 14))
                                           .control(3, 3, 1)
                                           .image(0, 0, 17, 9, noise(17 * 9, 2, 15))
                                           .control(1, 3, 1)
                                           .image(0, 0, 120, 90, noise(120 * 90, 2, 16))
                                           .trailer()
                                           .bytes();
    expect_same_as_giflib(bytes);
    // Parsing with the image data copied out and composing the record gives
    // the same frames as the entry, which leaves the data in the bytes.
    base::Result<GifProtocol::GraphicsInterchangeFormat> gif =
        GifProtocol::GraphicsInterchangeFormat::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(gif.ok());
    base::Result<GifProtocol::FrameList> from_record = GifProtocol::GetFrames(*gif);
    const GifProtocol::FrameList from_entry = decode(bytes);
    ASSERT_TRUE(from_record.ok());
    ASSERT_EQ(from_record->size(), from_entry.size());
    for (size_t f = 0; f < from_entry.size(); ++f)
        EXPECT_EQ((*from_record)[f].texture()->pixels, from_entry[f].texture()->pixels) << f;
}

}  // namespace
