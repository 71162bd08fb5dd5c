// The split of large textures into tiles that share a texel, and the matrices.
#include <gtest/gtest.h>

#include "render/mat4.h"
#include "render/split_layout.h"

namespace {

TEST(SplitLayout, TilesShareOneTexelAndCoverTheWholeSize) {
    struct Case {
        int size, max, count, last;
    };
    for (Case c : {Case{256, 256, 1, 256}, Case{257, 256, 2, 2}, Case{256, 100, 3, 58}, Case{16384, 8192, 3, 2},
                   Case{16384, 16384, 1, 16384}, Case{8192, 4096, 3, 2}, Case{101, 100, 2, 2}, Case{1, 2, 1, 1}}) {
        render::SplitAxis a = render::split_axis(c.size, c.max);
        EXPECT_EQ(a.count, c.count) << c.size << "/" << c.max;
        EXPECT_EQ(a.last, c.last) << c.size << "/" << c.max;
        // Every tile fits the limit, the last one ends at the edge, and each
        // texel pair (k, k + 1) lies inside one tile.
        for (int i = 0; i < a.count; ++i) EXPECT_LE(a.size(i), c.max);
        EXPECT_EQ(a.start(a.count - 1) + a.last, c.size);
        for (int k = 0; k + 1 < c.size; k += (c.size > 1000 ? 97 : 1)) {
            int t = a.count == 1 ? 0 : std::min(k / a.stride, a.count - 1);
            EXPECT_GE(k, a.start(t));
            EXPECT_LT(k + 1, a.start(t) + a.size(t)) << "texels " << k << "," << k + 1;
        }
    }
}

TEST(Mat4, PerspectiveSendsNearAndFarToTheDepthRangeAndForwardToTheCentre) {
    render::Mat4 p = render::Mat4::perspective(90.0f, 1.0f, 0.5f, 100.0f);
    render::Vec4 n = p * render::Vec4{0, 0, 0.5f, 1};
    render::Vec4 f = p * render::Vec4{0, 0, 100.0f, 1};
    EXPECT_NEAR(n.z / n.w, -1.0f, 1e-5f);
    EXPECT_NEAR(f.z / f.w, 1.0f, 1e-4f);
    render::Vec4 right = p * render::Vec4{1, 0, 1, 1};  // 45 degrees right at fov 90
    EXPECT_NEAR(right.x / right.w, 1.0f, 1e-5f);
    // A camera turned to +x sees a point on +x straight ahead.
    render::Mat4 v = render::Mat4::view({0, 0, 0}, engine::Quat::euler(0, 90, 0));
    render::Vec4 ahead = v * render::Vec4{5, 0, 0, 1};
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, 5.0f, 1e-5f);
}

}  // namespace
