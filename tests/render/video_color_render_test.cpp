// Video pictures reach the renderer as Yuv420 planes and are turned into RGB
// on the GPU; the picture drawn must match what libswscale makes of the same
// planes on the CPU (the conversion the player used to do itself), within a
// small tolerance: chroma is interpolated rather than repeated per 2x2 block.
extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/render_fixture.h"
#include "render/ui_draw_list.h"

namespace {

using engine::Color;
using render_test::near;
using render_test::pixel;

struct Planes {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;  // top-down, tight
};

// Smooth ramps of luma and chroma with a wave, so every part of the matrix
// matters and repeated against interpolated chroma stays close.
Planes test_picture(int width, int height, int phase) {
    Planes p{width, height, {}, {}, {}};
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.y.push_back(static_cast<std::uint8_t>(30 + (190 * (x + y + phase) / (width + height)) % 200));
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            p.u.push_back(static_cast<std::uint8_t>(128 + 90 * std::sin(0.06 * x + 0.02 * y + phase)));
            p.v.push_back(static_cast<std::uint8_t>(128 + 90 * std::cos(0.02 * x + 0.06 * y + phase)));
        }
    return p;
}

// What swscale makes of the planes: RGBA, top-down.
std::vector<std::uint8_t> cpu_rgba(const Planes& p, engine::YuvColor color) {
    std::uint8_t* in[4] = {};
    int in_lines[4] = {};
    std::uint8_t* out[4] = {};
    int out_lines[4] = {};
    EXPECT_GE(av_image_alloc(in, in_lines, p.width, p.height, AV_PIX_FMT_YUV420P, 32), 0);
    EXPECT_GE(av_image_alloc(out, out_lines, p.width, p.height, AV_PIX_FMT_RGBA, 32), 0);
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    for (int y = 0; y < p.height; ++y)
        std::copy_n(&p.y[static_cast<std::size_t>(y) * p.width], p.width, in[0] + y * in_lines[0]);
    for (int y = 0; y < ch; ++y) {
        std::copy_n(&p.u[static_cast<std::size_t>(y) * cw], cw, in[1] + y * in_lines[1]);
        std::copy_n(&p.v[static_cast<std::size_t>(y) * cw], cw, in[2] + y * in_lines[2]);
    }
    SwsContext* scaler = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, AV_PIX_FMT_RGBA,
                                        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const int* table = sws_getCoefficients(color.bt709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    sws_setColorspaceDetails(scaler, table, color.full_range ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);
    sws_scale(scaler, in, in_lines, 0, p.height, out, out_lines);
    sws_freeContext(scaler);
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < p.height; ++y) rgba.insert(rgba.end(), out[0] + y * out_lines[0], out[0] + y * out_lines[0] + p.width * 4);
    av_freep(&in[0]);
    av_freep(&out[0]);
    return rgba;
}

// The planes as the player hands them over: Y, U, V, rows bottom-up.
void fill_texture(engine::Texture& t, const Planes& p, engine::YuvColor color) {
    t.width = p.width;
    t.height = p.height;
    t.format = engine::TextureFormat::Yuv420;
    t.yuv = color;
    t.pixels.clear();
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    auto bottom_up = [&](const std::vector<std::uint8_t>& plane, int w, int h) {
        for (int y = h - 1; y >= 0; --y)
            t.pixels.insert(t.pixels.end(), plane.begin() + static_cast<std::ptrdiff_t>(y) * w,
                            plane.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
    };
    bottom_up(p.y, p.width, p.height);
    bottom_up(p.u, cw, ch);
    bottom_up(p.v, cw, ch);
    t.revision += 1;
}

void add_rect(render::UiDrawList& list, float x0, float y0, float x1, float y1, Color color,
              engine::TextureHandle texture) {
    auto base = static_cast<std::uint32_t>(list.vertices.size());
    list.vertices.push_back({{x0, y0, 0}, {0, 0}, color});
    list.vertices.push_back({{x1, y0, 0}, {1, 0}, color});
    list.vertices.push_back({{x1, y1, 0}, {1, 1}, color});
    list.vertices.push_back({{x0, y1, 0}, {0, 1}, color});
    auto first = static_cast<std::uint32_t>(list.indices.size());
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    list.commands.push_back({std::move(texture), first, 6});
}

class VideoColorRenderTest : public render_test::RenderTest {};

TEST_F(VideoColorRenderTest, TheGpuConversionMatchesTheCpuConversion) {
    struct Case {
        int width;
        int height;
        engine::YuvColor color;
    };
    for (const Case& c : {Case{64, 32, {false, false}}, Case{37, 21, {false, false}}, Case{48, 30, {true, false}},
                          Case{30, 30, {false, true}}, Case{31, 17, {true, true}}, Case{2, 2, {false, false}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.color.bt709 ? " 709" : " 601") +
                     (c.color.full_range ? " full" : " limited"));
        auto texture = std::make_shared<engine::Texture>();
        texture->name = "video";
        texture->filter = engine::FilterMode::Point;
        // Two pictures under one handle: the second updates the planes in place.
        for (int phase = 0; phase < 2; ++phase) {
            const Planes planes = test_picture(c.width, c.height, phase * 3);
            fill_texture(*texture, planes, c.color);
            const std::vector<std::uint8_t> want = cpu_rgba(planes, c.color);
            // The picture at one texel a pixel, then a green square drawn
            // after it: the conversion pass leaves the draw's state alone.
            engine::World world;
            render::UiDrawList list;
            list.space = render::UiSpace::Screen;
            add_rect(list, 0, 0, static_cast<float>(c.width), static_cast<float>(c.height), Color::white(), texture);
            add_rect(list, static_cast<float>(c.width), 0, static_cast<float>(c.width) + 4, 4, Color::green(), nullptr);
            engine::Texture image = render(world, c.width + 4, std::max(c.height, 4), {list});
            if (c.width == 64 && phase == 0) render_test::keep_screenshot(image, "video_yuv_conversion");
            float worst = 0.0f;
            std::string where;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(c.height - 1 - y) * c.width + x) * 4;
                    const Color cpu = Color::from_bytes(want[at], want[at + 1], want[at + 2]);
                    const Color gpu = pixel(image, x, y);
                    const float d = std::max({std::abs(gpu.r - cpu.r), std::abs(gpu.g - cpu.g), std::abs(gpu.b - cpu.b)});
                    if (d > worst) {
                        worst = d;
                        where = std::to_string(x) + "," + std::to_string(y);
                    }
                }
            EXPECT_LE(worst * 255.0f, 8.0f) << "phase " << phase << " at " << where;
            EXPECT_TRUE(near(pixel(image, c.width + 2, 2), Color::green()));
        }
    }
}

// A picture whose bytes do not fill its planes is not drawn (read past).
TEST_F(VideoColorRenderTest, PlanesShortOfTheirSizeAreNotDrawn) {
    auto texture = std::make_shared<engine::Texture>();
    fill_texture(*texture, test_picture(16, 16, 0), {});
    texture->pixels.resize(texture->pixels.size() - 1);
    engine::World world;
    render::UiDrawList list;
    list.space = render::UiSpace::Screen;
    add_rect(list, 0, 0, 16, 16, Color::white(), texture);
    engine::Texture image = render(world, 16, 16, {list});
    // A texture that is not drawn samples as white in a UI list.
    EXPECT_TRUE(near(pixel(image, 8, 8), Color::white()));
}

}  // namespace
