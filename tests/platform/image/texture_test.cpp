/*
 * Checks the pixel container by itself: creation with its size limits, reading and writing single
 * pixels, cloning, and access outside the image. Failures of create are told apart by error kind,
 * while bad coordinates never fail: reads clamp and writes do nothing.
 */
#include <gtest/gtest.h>

#include "platform/image/texture.h"

namespace {

using platform::Color32;
using platform::PixelFormat;
using platform::Texture;

TEST(Texture, CreateIsZeroedAndPixelsRoundTrip) {
    Texture rgba = Texture::create(3, 2, PixelFormat::Rgba8).value();
    EXPECT_EQ(rgba.width(), 3);
    EXPECT_EQ(rgba.height(), 2);
    EXPECT_EQ(rgba.size_bytes(), 24u);
    EXPECT_EQ(rgba.get_pixel(2, 1), (Color32{0, 0, 0, 0}));
    rgba.set_pixel(2, 1, {10, 20, 30, 40});
    EXPECT_EQ(rgba.get_pixel(2, 1), (Color32{10, 20, 30, 40}));
    // Row 1 is the top row; pixel (2, 1) is its last one.
    EXPECT_EQ(rgba.row(1)[8], 10);

    Texture rgb = Texture::create(2, 2, PixelFormat::Rgb8).value();
    // The alpha of 4 has nowhere to go in a three-channel texture, so reading it back gives 255.
    rgb.set_pixel(0, 0, {1, 2, 3, 4});
    EXPECT_EQ(rgb.get_pixel(0, 0), (Color32{1, 2, 3, 255}));  // no alpha stored
    EXPECT_EQ(rgb.channels(), 3);

    Texture copy = rgba.clone().value();
    // The source is changed after cloning; the copy keeps its pixel only if it has storage of its
    // own.
    rgba.set_pixel(2, 1, {});
    EXPECT_EQ(copy.get_pixel(2, 1), (Color32{10, 20, 30, 40}));
}

TEST(Texture, OutOfRangeReadsClampAndWritesAreDropped) {
    Texture texture = Texture::create(2, 2, PixelFormat::Rgba8).value();
    texture.set_pixel(1, 1, {9, 9, 9, 9});
    // Each coordinate clamps separately, so (5, 7) reads the corner (1, 1).
    EXPECT_EQ(texture.get_pixel(5, 7), (Color32{9, 9, 9, 9}));
    EXPECT_EQ(texture.get_pixel(-3, -3), texture.get_pixel(0, 0));
    // The last pair would overflow an int if the byte offset were computed first, so the range
    // check has to come before it.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {1 << 30, 1 << 30}})
        texture.set_pixel(x, y, {1, 1, 1, 1});
    EXPECT_EQ(texture.get_pixel(0, 0), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(Texture().get_pixel(0, 0), (Color32{0, 0, 0, 0}));
    Texture().set_pixel(0, 0, {});  // harmless on an empty texture
}

TEST(Texture, SizesAreCheckedBeforeAllocating) {
    // Zero and negative sizes are reported as different kinds, and callers can tell them apart.
    EXPECT_EQ(Texture::create(0, 5, PixelFormat::Rgb8).error().kind, base::ErrorKind::Malformed);
    EXPECT_EQ(Texture::create(-1, 5, PixelFormat::Rgb8).error().kind, base::ErrorKind::InvalidArgument);
    // The cap counts pixels and is inclusive: 100 x 100 is 10000, refused at 9999 and accepted at
    // 10000.
    EXPECT_EQ(Texture::create(100, 100, PixelFormat::Rgb8, 9999).error().kind, base::ErrorKind::TooLarge);
    EXPECT_TRUE(Texture::create(100, 100, PixelFormat::Rgb8, 10000).ok());
    // 65535 x 65535 RGBA would be 16 GiB: refused by the default cap, not by the allocator.
    EXPECT_EQ(Texture::create(65535, 65535, PixelFormat::Rgba8).error().kind, base::ErrorKind::TooLarge);
    // Only 70000 pixels in all, so this is refused for the length of one side.
    EXPECT_EQ(Texture::create(70000, 1, PixelFormat::Rgba8).error().kind, base::ErrorKind::TooLarge);
}

}  // namespace
