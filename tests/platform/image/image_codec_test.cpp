/*
 * Exercises the PNG and JPEG decoders and the PNG encoder with images built in memory by the
 * fixtures. Files store their top row first while a Texture has row 0 at the bottom, so many
 * checks look at corners to catch a flipped image. Valid images are tested first, then broken and
 * oversized ones, which must end in a definite error kind. The last tests cover two other ways out
 * of the decoder, a caller's reused vector and a sink fed in bands, and hold both against a plain
 * whole decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace {

using image_fixtures::make_png;
using image_fixtures::PngHeader;
using image_fixtures::Rows;
using platform::ChannelChoice;
using platform::Color32;
using platform::PixelFormat;
using platform::Texture;

// Top row red and green, bottom row blue and white: tells the row order.
const Rows kRgbRows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}};

// Red rises from left to right and green from top to bottom, rows in file order, so each corner
// has its own colour. Both sides must be at least 2, because the steps divide by width - 1 and
// height - 1.
std::vector<uint8_t> gradient_rgb(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // At width 64 the last column gives 63 * 255 / 63 = 255 and column 32 gives 8160 / 63
            // = 129, rounded down.
            p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = 128;
        }
    return rgb;
}

// JPEG is lossy, so the colours may differ by the tolerance. Alpha has to match exactly.
bool near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           a.a == b.a;
}

TEST(PngCodec, RowZeroIsTheBottomOfTheImage) {
    Texture texture = platform::decode_image(make_png({2, 2, 8, 2}, kRgbRows)).value();
    EXPECT_EQ(texture.format(), PixelFormat::Rgb8);
    // y = 1 is the top row of a two-row image, which holds the red and green written first.
    EXPECT_EQ(texture.get_pixel(0, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(texture.get_pixel(1, 1), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(texture.get_pixel(0, 0), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(texture.get_pixel(1, 0), (Color32{255, 255, 255, 255}));
}

TEST(PngCodec, EveryColourTypeBecomesRgbOrRgba) {
    struct Case {
        const char* name;
        PngHeader header;
        Rows rows;
        std::vector<std::vector<uint8_t>> chunks;
        PixelFormat format;
        Color32 top_left;
        Color32 bottom_right;
    };
    // Two entries of three bytes: index 0 is 10, 20, 30 and index 1 is 200, 100, 50.
    const std::vector<uint8_t> palette = {10, 20, 30, 200, 100, 50};
    // In the 1-bit row 0x80 is binary 10000000: one white pixel, then seven black. The tRNS chunk
    // has one byte, so it makes entry 0 transparent, and entries beyond its length stay opaque.
    // 16-bit samples come down to 8 bits: 0xffff becomes 255 and 0x8000 becomes 128. Gray fills
    // all three colour channels, and the format is Rgba8 exactly where the file carries
    // transparency.
    const Case cases[] = {
        {"gray 1-bit", {8, 1, 1, 0}, {{0x80}}, {}, PixelFormat::Rgb8, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"gray 8", {2, 2, 8, 0}, {{7, 8}, {9, 250}}, {}, PixelFormat::Rgb8, {7, 7, 7, 255}, {250, 250, 250, 255}},
        {"gray alpha", {1, 1, 8, 4}, {{60, 70}}, {}, PixelFormat::Rgba8, {60, 60, 60, 70}, {60, 60, 60, 70}},
        {"palette with transparency", {2, 1, 8, 3}, {{0, 1}},
         {image_fixtures::png_chunk("PLTE", palette), image_fixtures::png_chunk("tRNS", {0})},
         PixelFormat::Rgba8, {10, 20, 30, 0}, {200, 100, 50, 255}},
        {"RGB 16-bit", {1, 1, 16, 2}, {{0xff, 0xff, 0x80, 0x00, 0x00, 0x00}}, {}, PixelFormat::Rgb8,
         {255, 128, 0, 255}, {255, 128, 0, 255}},
        {"RGBA", {1, 1, 8, 6}, {{1, 2, 3, 4}}, {}, PixelFormat::Rgba8, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        base::Result<Texture> decoded = platform::decode_image(make_png(c.header, c.rows, c.chunks));
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error().describe();
        EXPECT_EQ(decoded->format(), c.format) << c.name;
        // The top row is height - 1 and the bottom row is 0, so these are opposite corners of the
        // picture.
        EXPECT_EQ(decoded->get_pixel(0, decoded->height() - 1), c.top_left) << c.name;
        EXPECT_EQ(decoded->get_pixel(decoded->width() - 1, 0), c.bottom_right) << c.name;
    }
}

TEST(PngCodec, ChannelChoiceAddsOrDropsAlpha) {
    const std::vector<uint8_t> rgba = make_png({1, 1, 8, 6}, {{1, 2, 3, 4}});
    // Dropping alpha leaves the colour as stored, 1, 2, 3, without blending it by the alpha of 4;
    // reading the pixel then reports 255.
    Texture rgb = platform::decode_image(rgba, {ChannelChoice::Rgb}).value();
    EXPECT_EQ(rgb.format(), PixelFormat::Rgb8);
    EXPECT_EQ(rgb.get_pixel(0, 0), (Color32{1, 2, 3, 255}));
    // Transparency from a tRNS chunk is dropped the same way, for every colour type that can carry one.
    const std::vector<uint8_t> palette = {10, 20, 30, 200, 100, 50};
    const std::vector<uint8_t> indexed = make_png(
        {2, 1, 8, 3}, {{0, 1}},
        {image_fixtures::png_chunk("PLTE", palette), image_fixtures::png_chunk("tRNS", {0})});
    // For gray and RGB images tRNS names one colour to be transparent, each sample in two bytes
    // with the high one first: 0, 7 means gray level 7, the first pixel here.
    const std::vector<uint8_t> gray_key = make_png({2, 1, 8, 0}, {{7, 9}}, {image_fixtures::png_chunk("tRNS", {0, 7})});
    const std::vector<uint8_t> rgb_key =
        make_png({1, 1, 8, 2}, {{1, 2, 3}}, {image_fixtures::png_chunk("tRNS", {0, 1, 0, 2, 0, 3})});
    for (const auto& [name, png, pixel] : {std::tuple{"palette", indexed, Color32{10, 20, 30, 255}},
                                           std::tuple{"gray", gray_key, Color32{7, 7, 7, 255}},
                                           std::tuple{"rgb", rgb_key, Color32{1, 2, 3, 255}}}) {
        base::Result<Texture> dropped = platform::decode_image(png, {ChannelChoice::Rgb});
        ASSERT_TRUE(dropped.ok()) << name << ": " << dropped.error().describe();
        EXPECT_EQ(dropped->format(), PixelFormat::Rgb8) << name;
        EXPECT_EQ(dropped->get_pixel(0, 0), pixel) << name;
        // The control: with default options the same file gives alpha 0, so there was transparency
        // to drop.
        EXPECT_EQ(platform::decode_image(png).value().get_pixel(0, 0).a, 0) << name;
    }
    Texture opaque = platform::decode_image(make_png({2, 2, 8, 2}, kRgbRows), {ChannelChoice::Rgba}).value();
    EXPECT_EQ(opaque.format(), PixelFormat::Rgba8);
    // Alpha that the file does not have is filled in as 255, and the colour is unchanged.
    EXPECT_EQ(opaque.get_pixel(0, 0), (Color32{0, 0, 255, 255}));
}

TEST(PngCodec, EncodeThenDecodeGivesTheSamePixels) {
    for (PixelFormat format : {PixelFormat::Rgb8, PixelFormat::Rgba8}) {
        // Odd sizes expose padding mistakes: an RGB row is 37 * 3 = 111 bytes, no multiple of 4.
        Texture texture = Texture::create(37, 19, format).value();
        // Each channel follows its own formula, so swapped channels, rows or columns show up. No
        // value wraps: the highest are 36 * 7 = 252 and 18 * 13 = 234, and alpha falls no lower
        // than 219.
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 37; ++x)
                texture.set_pixel(x, y, {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 13),
                                         static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(255 - x)});
        std::vector<uint8_t> png = platform::encode_png(texture).value();
        Texture back = platform::decode_image(png).value();
        ASSERT_EQ(back.format(), format);
        ASSERT_EQ(back.width(), 37);
        ASSERT_EQ(back.height(), 19);
        // PNG is lossless, so the raw bytes are compared without a tolerance.
        EXPECT_EQ(std::vector<uint8_t>(back.data(), back.data() + back.size_bytes()),
                  std::vector<uint8_t>(texture.data(), texture.data() + texture.size_bytes()));
    }
    // A default-made Texture holds no image, and encoding it is an error.
    EXPECT_FALSE(platform::encode_png(Texture()).ok());
}

TEST(JpegCodec, DecodesColourAndGrayWithRowZeroAtTheBottom) {
    const std::vector<uint8_t> rgb = gradient_rgb(64, 32);
    // Baseline and progressive files store the same picture differently and must decode alike.
    for (bool progressive : {false, true}) {
        Texture texture =
            platform::decode_image(image_fixtures::make_jpeg(64, 32, rgb, 100, progressive)).value();
        EXPECT_EQ(texture.format(), PixelFormat::Rgb8);
        EXPECT_EQ(texture.width(), 64);
        EXPECT_EQ(texture.height(), 32);
        // The file's first row (green 0) is the texture's top row.
        EXPECT_TRUE(near(texture.get_pixel(0, 31), {0, 0, 128, 255}, 4));
        // The file's last row and last column, where red and green both reach 255.
        EXPECT_TRUE(near(texture.get_pixel(63, 0), {255, 255, 128, 255}, 4));
    }
    Texture rgba = platform::decode_image(image_fixtures::make_jpeg(64, 32, rgb), {ChannelChoice::Rgba}).value();
    EXPECT_EQ(rgba.format(), PixelFormat::Rgba8);
    EXPECT_EQ(rgba.get_pixel(10, 10).a, 255);
    // A JFIF header of version 2.1 changes no pixel: decoded like 1.1.
    std::vector<uint8_t> jfif2 = image_fixtures::make_jpeg(64, 32, rgb, 100);
    // The identifier ends in a zero byte that a plain literal would lose, so it is appended. Five
    // bytes then make up the tag.
    const std::string jfif = std::string("JFIF") + '\0';
    auto tag = std::search(jfif2.begin(), jfif2.end(), jfif.begin(), jfif.end());
    // Checked before the write below, which would otherwise go past the end of the vector.
    ASSERT_NE(tag, jfif2.end());
    // The byte after the five-byte identifier is the major version.
    tag[5] = 2;
    base::Result<Texture> version2 = platform::decode_image(jfif2);
    ASSERT_TRUE(version2.ok()) << version2.error().describe();
    EXPECT_TRUE(near(version2->get_pixel(63, 0), {255, 255, 128, 255}, 4));
    // A single-channel file still comes out as Rgb8, with the one value in all three channels.
    Texture gray = platform::decode_image(image_fixtures::make_gray_jpeg(8, 8, std::vector<uint8_t>(64, 77))).value();
    EXPECT_EQ(gray.format(), PixelFormat::Rgb8);
    EXPECT_TRUE(near(gray.get_pixel(3, 3), {77, 77, 77, 255}, 2));
}

TEST(ImageInfo, HeadersAreReadWithoutDecoding) {
    // Palette images have no alpha channel; has_alpha is true because of the tRNS chunk.
    auto png = platform::read_image_info(make_png({1, 1, 8, 3}, {{0}}, {image_fixtures::png_chunk("PLTE", {1, 2, 3}),
                                                                      image_fixtures::png_chunk("tRNS", {0})}));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->kind, platform::ImageKind::Png);
    EXPECT_TRUE(png->has_alpha);
    auto jpeg = platform::read_image_info(image_fixtures::make_jpeg(64, 32, gradient_rgb(64, 32)));
    ASSERT_TRUE(jpeg.ok());
    EXPECT_EQ(jpeg->kind, platform::ImageKind::Jpeg);
    EXPECT_EQ(jpeg->width, 64);
    EXPECT_EQ(jpeg->height, 32);
    // The start marker and the first byte of another: no frame header follows, so there is no size
    // to report.
    EXPECT_FALSE(platform::read_image_info(std::vector<uint8_t>{0xff, 0xd8, 0xff}).ok());
}

// Corrupt, cut and hostile files: each one an error of the expected kind.
TEST(ImageCodec, BrokenFilesFailCleanly) {
    // Each row has 48 bytes, 16 pixels of 3.
    const std::vector<uint8_t> png = make_png({16, 16, 8, 2}, Rows(16, std::vector<uint8_t>(48, 90)));
    const std::vector<uint8_t> jpeg = image_fixtures::make_jpeg(64, 32, gradient_rgb(64, 32));
    // Keeps the first bytes; keep must not exceed the size.
    auto cut = [](const std::vector<uint8_t>& bytes, size_t keep) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep));
    };
    // IHDR says 4000 x 4000, the image data holds 2 x 2.
    std::vector<uint8_t> lying = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const auto& part : {image_fixtures::png_ihdr({4000, 4000, 8, 2}),
                             image_fixtures::png_chunk("IDAT", image_fixtures::png_idat_data(kRgbRows)),
                             image_fixtures::png_chunk("IEND", {})})
        lying.insert(lying.end(), part.begin(), part.end());
    std::vector<uint8_t> bad_crc = png;
    // The end chunk takes the last 12 bytes and the checksum of the image data the 4 before it.
    // Index size - 20 is therefore among the last 4 data bytes, and the XOR is sure to change it.
    bad_crc[bad_crc.size() - 20] ^= 0x55;  // inside the image data
    // The palette has one entry, but the second pixel asks for index 9. It is kept out of the
    // table because either outcome is accepted below.
    std::vector<uint8_t> bad_palette_index =
        make_png({2, 1, 8, 3}, {{0, 9}}, {image_fixtures::png_chunk("PLTE", {1, 2, 3})});
    std::vector<uint8_t> jpeg_garbage = jpeg;
    // 0xff introduces a marker in JPEG data, so a run of them breaks the coded stream and does not
    // merely change some pixels. The length of the file stays the same.
    for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 64; ++i) jpeg_garbage[i] = 0xff;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        base::ErrorKind kind;
    };
    // The cuts follow the file layout. 8 bytes are the PNG signature; 20 add the chunk length, the
    // type and the width, but no height. Taking 30 off the end removes the end chunk, the checksum
    // and 14 bytes of image data, while 12 removes the end chunk alone. The last 2 bytes of a JPEG
    // are its end marker, so that case has all of its picture data and must still fail.
    const Case cases[] = {
        {"empty", {}, base::ErrorKind::Malformed},
        {"not an image", {'<', 'h', 't', 'm', 'l', '>'}, base::ErrorKind::Malformed},
        {"PNG signature only", cut(png, 8), base::ErrorKind::Malformed},
        {"PNG cut in its header", cut(png, 20), base::ErrorKind::Malformed},
        {"PNG cut in its image data", cut(png, png.size() - 30), base::ErrorKind::Malformed},
        {"PNG without its end", cut(png, png.size() - 12), base::ErrorKind::Malformed},
        {"PNG with a lying header", lying, base::ErrorKind::Malformed},
        {"PNG with a bad checksum", bad_crc, base::ErrorKind::Malformed},
        {"PNG of zero width", make_png({0, 1, 8, 2}, {{}}), base::ErrorKind::Malformed},
        {"PNG with a bad bit depth", make_png({1, 1, 3, 2}, {{0}}), base::ErrorKind::Malformed},
        {"PNG palette without PLTE", make_png({1, 1, 8, 3}, {{0}}), base::ErrorKind::Malformed},
        {"JPEG start only", cut(jpeg, 3), base::ErrorKind::Malformed},
        {"JPEG cut in its header", cut(jpeg, 200), base::ErrorKind::Malformed},
        {"JPEG cut in its data", cut(jpeg, jpeg.size() / 2), base::ErrorKind::Malformed},
        {"JPEG without its end marker", cut(jpeg, jpeg.size() - 2), base::ErrorKind::Malformed},
        {"JPEG with garbage data", jpeg_garbage, base::ErrorKind::Malformed},
    };
    for (const Case& c : cases) {
        base::Result<Texture> decoded = platform::decode_image(c.bytes);
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.name << ": " << decoded.error().describe();
    }
    // An index past the palette's end is not a crash; libpng maps it to black.
    base::Result<Texture> out_of_palette = platform::decode_image(bad_palette_index);
    // Both an error and a picture are accepted; if there is a picture, it has the width from the
    // header.
    if (out_of_palette.ok()) {
        EXPECT_EQ(out_of_palette->width(), 2);
    }
}

// Headers that claim huge sizes are refused from the header alone. Were the
// pixels allocated, 60000 x 60000 RGBA (14 GB) would abort the test under the
// address sanitizer.
TEST(ImageCodec, OversizedImagesAreRefusedBeforeAllocating) {
    // The image data again holds 2 x 2 pixels. TooLarge can therefore come from the claimed size
    // alone, not from the amount of data.
    std::vector<uint8_t> huge_png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const auto& part : {image_fixtures::png_ihdr({60000, 60000, 8, 6}),
                             image_fixtures::png_chunk("IDAT", image_fixtures::png_idat_data(kRgbRows)),
                             image_fixtures::png_chunk("IEND", {})})
        huge_png.insert(huge_png.end(), part.begin(), part.end());
    base::Result<Texture> png = platform::decode_image(huge_png);
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.error().kind, base::ErrorKind::TooLarge);

    // A real JPEG whose frame header is rewritten to 65000 x 65000.
    std::vector<uint8_t> jpeg = image_fixtures::make_jpeg(64, 32, gradient_rgb(64, 32));
    // Looks for 0xff 0xc0, the baseline frame header. After the marker come two bytes of length
    // and one of precision, then the height at at + 5 and the width at at + 7, high byte first.
    // 0xfde8 is 65000. The search starts behind the 2-byte start marker, and its bound keeps at +
    // 8 inside the file.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xff && jpeg[at + 1] == 0xc0) {
            jpeg[at + 5] = 0xfd, jpeg[at + 6] = 0xe8, jpeg[at + 7] = 0xfd, jpeg[at + 8] = 0xe8;
            break;
        }
    base::Result<Texture> big_jpeg = platform::decode_image(jpeg);
    ASSERT_FALSE(big_jpeg.ok());
    EXPECT_EQ(big_jpeg.error().kind, base::ErrorKind::TooLarge);

    // The cap is the caller's: one pixel over it is refused, at it accepted.
    const std::vector<uint8_t> small = make_png({16, 16, 8, 2}, Rows(16, std::vector<uint8_t>(48, 90)));
    // 16 x 16 is 256 pixels: the cap counts pixels, not bytes, and is inclusive.
    EXPECT_EQ(platform::decode_image(small, {ChannelChoice::Auto, 255}).error().kind, base::ErrorKind::TooLarge);
    EXPECT_TRUE(platform::decode_image(small, {ChannelChoice::Auto, 256}).ok());
    const std::vector<uint8_t> small_jpeg = image_fixtures::make_jpeg(64, 32, gradient_rgb(64, 32));
    // The same for JPEG: 64 x 32 is 2048 pixels, one above this cap.
    EXPECT_EQ(platform::decode_image(small_jpeg, {ChannelChoice::Auto, 2047}).error().kind,
              base::ErrorKind::TooLarge);
}

TEST(ImageCodec, FilesAreDecodedAndMissingFilesReported) {
    test_support::TempFolder folder;
    ASSERT_TRUE(platform::write_bytes_atomic(folder / "icon.png", make_png({2, 2, 8, 2}, kRgbRows)).ok());
    Texture texture = platform::decode_image_file(folder / "icon.png").value();
    EXPECT_EQ(texture.get_pixel(0, 0), (Color32{0, 0, 255, 255}));
    base::Result<Texture> missing = platform::decode_image_file(folder / "none.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, base::ErrorKind::NotFound);
    // A web page saved under an image name: the contents decide, not the extension.
    ASSERT_TRUE(platform::write_text_atomic(folder / "page.jpg", "<html>error</html>").ok());
    base::Result<Texture> html = platform::decode_image_file(folder / "page.jpg");
    ASSERT_FALSE(html.ok());
    // The message names the file, so a caller can tell which of many images was bad.
    EXPECT_NE(html.error().reason.find("page.jpg"), std::string::npos);
}

// Decoding into kept storage gives the same pixels as a fresh Texture, reuses
// the storage when the size matches, and fails like decode_image (the cap
// included) leaving it empty.
TEST(ImageCodec, DecodingIntoKeptStorageMatchesAFreshDecodeAndReusesIt) {
    const std::vector<uint8_t> jpeg = image_fixtures::make_jpeg(64, 32, gradient_rgb(64, 32));
    // The reference picture. Both decodes into the vector have to match it byte for byte.
    const Texture fresh = platform::decode_image(jpeg, {ChannelChoice::Rgb}).value();
    std::vector<uint8_t> pixels;
    base::Result<platform::DecodedSize> first = platform::decode_image_into(jpeg.data(), jpeg.size(), pixels, {ChannelChoice::Rgb});
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_EQ(first->width, 64);
    EXPECT_EQ(first->height, 32);
    EXPECT_EQ(first->format, PixelFormat::Rgb8);
    // The sizes must agree first, because the comparison below reads as many bytes from fresh as
    // pixels has.
    ASSERT_EQ(pixels.size(), fresh.size_bytes());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), fresh.data()));

    const uint8_t* storage = pixels.data();
    // Overwrites the first result, so a second decode that wrote nothing could not pass by the old
    // bytes.
    std::fill(pixels.begin(), pixels.end(), uint8_t{7});
    ASSERT_TRUE(platform::decode_image_into(jpeg.data(), jpeg.size(), pixels, {ChannelChoice::Rgb}).ok());
    // The same address means the vector was not reallocated for an image of equal size.
    EXPECT_EQ(pixels.data(), storage);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), fresh.data()));

    // Another size and format: RGBA of a smaller image, then a PNG.
    const std::vector<uint8_t> small = image_fixtures::make_jpeg(16, 8, gradient_rgb(16, 8));
    base::Result<platform::DecodedSize> rgba = platform::decode_image_into(small.data(), small.size(), pixels, {ChannelChoice::Rgba});
    ASSERT_TRUE(rgba.ok());
    EXPECT_EQ(rgba->format, PixelFormat::Rgba8);
    // The vector shrinks from 64 * 32 * 3 = 6144 bytes to 512: its size is that of the current
    // image, with no old bytes behind it.
    EXPECT_EQ(pixels.size(), 16u * 8u * 4u);
    const std::vector<uint8_t> png = make_png({2, 2, 8, 2}, kRgbRows);
    ASSERT_TRUE(platform::decode_image_into(png.data(), png.size(), pixels).ok());
    // 2 x 2 pixels of 3 bytes, with no padding between the rows.
    ASSERT_EQ(pixels.size(), 12u);
    EXPECT_EQ(pixels[0], 0);  // the bottom row first: blue
    EXPECT_EQ(pixels[2], 255);

    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    EXPECT_EQ(platform::decode_image_into(cut.data(), cut.size(), pixels).error().kind, base::ErrorKind::Malformed);
    // The vector held the 12 bytes of the PNG before the failed call, so the failure is what
    // emptied it.
    EXPECT_TRUE(pixels.empty());
    // Fills the vector again, so the empty check after the capped decode says something about that
    // decode.
    ASSERT_TRUE(platform::decode_image_into(jpeg.data(), jpeg.size(), pixels).ok());
    EXPECT_EQ(platform::decode_image_into(jpeg.data(), jpeg.size(), pixels, {ChannelChoice::Auto, 2047}).error().kind,
              base::ErrorKind::TooLarge);
    EXPECT_TRUE(pixels.empty());

    test_support::TempFolder folder;
    EXPECT_EQ(platform::decode_image_file_into(folder / "none.jpg", pixels).error().kind, base::ErrorKind::NotFound);
}

// Puts a banded decode back together as one bottom-up RGBA image, noting
// whether the bands came top first, each right after the last, with the
// rows asked for; `stop_at_band` (0: at the start) stops the decode there.
class CollectingSink final : public platform::RowSink {
public:
    // With the default of -1 neither stop test below can match, and the decode runs to its end.
    explicit CollectingSink(int band_rows, int stop_at_band = -1) : band_rows_(band_rows), stop_at_(stop_at_band) {}

    // Has to come before band(), which needs the width. The answer is the band height the sink
    // wants, and 0 stops the decode. The image is sized here for four bytes per pixel, even when
    // the caller asks for RGB.
    int start(int width, int height) noexcept override {
        ++starts;
        width_ = width;
        height_ = height;
        image.assign(static_cast<size_t>(width) * height * 4, 0);
        return stop_at_ == 0 ? 0 : band_rows_;
    }
    // Lends the decoder room for the next band, and a null pointer stops it. bands counts finished
    // bands, so a stop at 1 lets the first through and refuses the second. The fill of 0xab makes
    // bytes the decoder leaves unwritten stand out in the comparison. The room is reused, so its
    // contents last until the next call.
    uint8_t* band(int rows) noexcept override {
        if (stop_at_ > 0 && bands == stop_at_) return nullptr;
        asked_ = rows;
        room_.assign(static_cast<size_t>(rows) * width_ * 4, 0xab);
        return room_.data();
    }
    // first counts image rows from the top. The flag stays false after one bad band. A band must
    // begin where the last ended and have the rows band() was asked for, and it may be shorter
    // than the chosen height only if it reaches the last row.
    void band_done(int first, int rows) noexcept override {
        in_order = in_order && first == rows_done && rows == asked_ && (rows == band_rows_ || first + rows == height_);
        const size_t row_bytes = static_cast<size_t>(width_) * 4;
        // Bands arrive top first, but the rows inside each run bottom up. With 37 rows in bands of
        // 7, the first band fills image rows 37 - 0 - 7 = 30 to 36, the top of the picture. The
        // last one, first = 35 with 2 rows, fills rows 0 and 1.
        for (int r = 0; r < rows; ++r)  // the band's row r is the image's row height - first - rows + r
            std::copy_n(room_.data() + r * row_bytes, row_bytes,
                        image.data() + static_cast<size_t>(height_ - first - rows + r) * row_bytes);
        rows_done += rows;
        ++bands;
    }

    // The results the tests read. After a decode that failed, image still has the zeros from
    // start() where no band was delivered.
    std::vector<uint8_t> image;
    int starts = 0;
    int bands = 0;
    int rows_done = 0;
    bool in_order = true;

private:
    int band_rows_;
    int stop_at_;
    int width_ = 0;
    int height_ = 0;
    // Rows of the latest band() call, kept for band_done() to compare with.
    int asked_ = 0;
    std::vector<uint8_t> room_;
};

// Bands of any height, one not dividing the image's, and one band taller
// than it, give the pixels of a whole decode (RGBA, bottom row first).
TEST(ImageCodec, BandedDecodeGivesTheWholeDecodesPixels) {
    test_support::TempFolder folder;
    // 37 is prime, so bands of 7 and 16 both leave a shorter one at the end.
    const std::vector<uint8_t> rgb = gradient_rgb(40, 37);
    for (bool progressive : {false, true}) {
        const std::vector<uint8_t> jpeg = image_fixtures::make_jpeg(40, 37, rgb, 90, progressive);
        const Texture whole = platform::decode_image(jpeg, {ChannelChoice::Rgba}).value();
        for (int band_rows : {1, 7, 16, 37, 100}) {
            SCOPED_TRACE((progressive ? "progressive, bands of " : "baseline, bands of ") + std::to_string(band_rows));
            CollectingSink sink(band_rows);
            base::Status decoded = platform::decode_jpeg_rows(jpeg.data(), jpeg.size(), sink);
            ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
            EXPECT_TRUE(sink.in_order);
            EXPECT_EQ(sink.rows_done, 37);
            // Division rounded up: bands of 7 give 43 / 7 = 6, five full ones and one of 2 rows.
            // Bands of 16 give 3, and a band height of 100 gives a single band of 37 rows.
            EXPECT_EQ(sink.bands, (37 + band_rows - 1) / band_rows);
            // Checked first, since the comparison below reads whole.data() for the length of the
            // sink's image.
            ASSERT_EQ(sink.image.size(), whole.size_bytes());
            EXPECT_TRUE(std::equal(sink.image.begin(), sink.image.end(), whole.data()));
        }
    }
    // A PNG through the file path: its alpha dropped when RGB is asked for.
    ASSERT_TRUE(
        platform::write_bytes_atomic(
            folder / "icon.png", make_png({2, 2, 8, 6}, {{255, 0, 0, 10, 0, 255, 0, 20}, {0, 0, 255, 30, 9, 9, 9, 40}}))
            .ok());
    CollectingSink png(1);
    ASSERT_TRUE(platform::decode_image_file_rows(folder / "icon.png", png, {ChannelChoice::Rgb}).ok());
    EXPECT_TRUE(png.in_order);
    // The alphas 10, 20, 30 and 40 are gone, yet the sink still gets four bytes per pixel with 255
    // in the last. The bottom row comes first, blue and then the dark gray.
    EXPECT_EQ(png.image, (std::vector<uint8_t>{0, 0, 255, 255, 9, 9, 9, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
}

// A banded decode fails as a whole one does; what it gave before the fault
// is no image. The sink can stop it at the start or at any band.
TEST(ImageCodec, BandedDecodeFailsCleanlyPartWay) {
    test_support::TempFolder folder;
    const std::vector<uint8_t> jpeg = image_fixtures::make_jpeg(64, 64, gradient_rgb(64, 64), 95);
    std::vector<uint8_t> oversized = jpeg;
    // Rewrites the frame header to 65000 x 65000, found in the same way as in the test of
    // oversized images.
    for (size_t at = 2; at + 9 < oversized.size(); ++at)
        if (oversized[at] == 0xff && oversized[at + 1] == 0xc0) {
            oversized[at + 5] = 0xfd, oversized[at + 6] = 0xe8, oversized[at + 7] = 0xfd, oversized[at + 8] = 0xe8;
            break;
        }
    std::vector<uint8_t> garbage = jpeg;
    // The damage sits three quarters into the file, beyond the headers, so the sink is started
    // before the decoder meets it. The cut below falls at the same place.
    for (size_t i = jpeg.size() * 3 / 4; i < jpeg.size() * 3 / 4 + 64; ++i) garbage[i] = 0xff;
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4));
    struct Case {
        const char* name;
        // A reference, so the vectors above must outlive the table; the two stopped cases share
        // the undamaged file.
        const std::vector<uint8_t>& bytes;
        int stop_at_band;
        base::ErrorKind kind;
        // Whether start() is called at all. A size above the cap is refused before that, while a
        // stop at band 0 is the answer start() itself gives.
        bool started;
    };
    const Case cases[] = {
        {"cut in its data", cut, -1, base::ErrorKind::Malformed, true},
        {"garbage in its data", garbage, -1, base::ErrorKind::Malformed, true},
        {"above the pixel cap", oversized, -1, base::ErrorKind::TooLarge, false},
        {"stopped at the start", jpeg, 0, base::ErrorKind::Cancelled, true},
        {"stopped at the second band", jpeg, 1, base::ErrorKind::Cancelled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 rows in bands of 8 would make 8 bands. The case that stops at 1 gets through one of
        // them, 8 rows.
        CollectingSink sink(8, c.stop_at_band);
        base::Status decoded = platform::decode_jpeg_rows(c.bytes.data(), c.bytes.size(), sink);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind, c.kind) << decoded.error().describe();
        EXPECT_EQ(sink.starts, c.started ? 1 : 0);
        EXPECT_LT(sink.rows_done, 64);
        // Bands delivered before the fault were still complete and in sequence.
        EXPECT_TRUE(sink.in_order);
    }
    // One sink serves both failures. Its start count is read after the second, so 0 shows that
    // neither a missing file nor a page of text got as far as start().
    CollectingSink missing(8);
    EXPECT_EQ(platform::decode_image_file_rows(folder / "none.jpg", missing).error().kind, base::ErrorKind::NotFound);
    ASSERT_TRUE(platform::write_text_atomic(folder / "page.jpg", "<html>error</html>").ok());
    EXPECT_EQ(platform::decode_image_file_rows(folder / "page.jpg", missing).error().kind, base::ErrorKind::Malformed);
    EXPECT_EQ(missing.starts, 0);
}

}  // namespace
