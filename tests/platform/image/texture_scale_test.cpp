// TextureScale: sizes, the bilinear blend at known points, the nearest-pixel
// pick, one-pixel sources (no read past the edge) and refused sizes.
#include "platform/image/texture_scale.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Red follows x and green follows y, while blue and alpha are constant. The max keeps a side of
// one pixel from dividing by zero; its only coordinate then gives 0.
platform::Texture gradient(int w, int h, platform::PixelFormat format = platform::PixelFormat::Rgba8) {
    platform::Texture t = platform::Texture::create(w, h, format).value();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.set_pixel(x, y,
                        {static_cast<uint8_t>(x * 255 / std::max(1, w - 1)),
                         static_cast<uint8_t>(y * 255 / std::max(1, h - 1)), 7, 255});
    return t;
}

TEST(TextureScale, BilinearResizesInPlaceAndBlendsNeighbours) {
    platform::Texture t = gradient(100, 100);
    ASSERT_TRUE(platform::TextureScale::Bilinear(t, 45, 45).ok());
    EXPECT_EQ(t.width(), 45);
    EXPECT_EQ(t.height(), 45);
    EXPECT_EQ(t.get_pixel(0, 0).r, 0);
    // Column 44 reads source x = 44 * 99 / 45 = 96.8: between 96 and 97.
    const int r = t.get_pixel(44, 0).r;
    // The two source columns hold 96 * 255 / 99 = 247 and 97 * 255 / 99 = 249. With one step
    // allowed for rounding, the result must lie between 246 and 250.
    EXPECT_GE(r, 96 * 255 / 99 - 1);
    EXPECT_LE(r, 97 * 255 / 99 + 1);
    EXPECT_EQ(t.get_pixel(20, 20).b, 7);
}

TEST(TextureScale, PointPicksTheNearestSourcePixel) {
    platform::Texture t = gradient(4, 4, platform::PixelFormat::Rgb8);
    ASSERT_TRUE(platform::TextureScale::Point(t, 2, 2).ok());
    EXPECT_EQ(t.format(), platform::PixelFormat::Rgb8);
    // Column 1 of 2 maps to source column 1 * 4 / 2 = 2, whose red is 170. A blend with a
    // neighbour would give another value.
    EXPECT_EQ(t.get_pixel(1, 1).r, 2 * 255 / 3);  // source (2, 2)
    EXPECT_EQ(t.get_pixel(1, 1).g, 2 * 255 / 3);
}

TEST(TextureScale, OnePixelSourcesRepeatTheirEdgeAndBadSizesAreRefused) {
    platform::Texture line = gradient(1, 60);
    ASSERT_TRUE(platform::TextureScale::Bilinear(line, 45, 45).ok());
    EXPECT_EQ(line.width(), 45);
    // A source one pixel wide has no right neighbour to blend with, so the first and last columns
    // must be equal.
    EXPECT_EQ(line.get_pixel(44, 0).r, line.get_pixel(0, 0).r);

    platform::Texture t = gradient(10, 10);
    // A refused size must leave the texture as it was, which the unchanged width confirms.
    EXPECT_FALSE(platform::TextureScale::Bilinear(t, 0, 5).ok());
    EXPECT_EQ(t.width(), 10);
    platform::Texture empty;
    EXPECT_FALSE(platform::TextureScale::Point(empty, 5, 5).ok());
}

TEST(TextureScale, RowsSplitOverWorkersAreAllFilled) {
    // 200 result rows: every slice (workers' and the caller's) writes its rows.
    platform::Texture tall = gradient(64, 64);
    ASSERT_TRUE(platform::TextureScale::Bilinear(tall, 30, 200).ok());
    for (int y = 0; y < 200; ++y) {
        // The source has blue 7 and alpha 255 everywhere, so a row that no slice wrote would show
        // up as other values.
        EXPECT_EQ(tall.get_pixel(15, y).b, 7) << y;
        EXPECT_EQ(tall.get_pixel(15, y).a, 255) << y;
        if (y > 0) {
            // Green grows with y in the source, so it may never fall from one row to the next. A
            // slice that started from the wrong source row would break this at its border.
            EXPECT_GE(tall.get_pixel(15, y).g, tall.get_pixel(15, y - 1).g) << y;
        }
    }
}

}  // namespace
