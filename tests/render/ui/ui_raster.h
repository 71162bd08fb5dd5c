// A tiny CPU rasteriser of screen-space UI draw lists for tests: textured,
// coloured triangles alpha-blended over a background, with bilinear texture
// sampling, and a PNG dump for looking at the result. Not the renderer's
// reference: only enough to see and probe what the builder made.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/image_codec.h"
#include "render/ui_draw_list.h"

namespace render_test {

// Draws a UI draw list into a float colour buffer and can save the result as a PNG. A test builds
// an image filled with a background, passes it to rasterize, then probes single pixels with at or
// dumps them with write_png. For each pixel centre inside a triangle, rasterize interpolates the
// uv, asks sample for the texel colour and blends it into the buffer. Drawing accumulates in the
// image, so command order decides what ends up on top.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<engine::Color> pixels;  // bottom row first

    RasterImage(int w, int h, engine::Color background)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, background) {}
    // There is no bounds check: x must lie in 0..width-1 and y in 0..height-1.
    engine::Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline engine::Color sample(const engine::Texture* texture, engine::Vec2 uv) {
    // White leaves the vertex colour unchanged when rasterize multiplies the two, so untextured
    // shapes come out in their plain colour.
    if (!texture || texture->width <= 0 || texture->pixels.empty()) return engine::Color::white();
    // Texel centres sit at half coordinates. With width 4, uv.x 0.5 gives fx 1.5, an equal mix of
    // texels 1 and 2.
    const float fx = uv.x * texture->width - 0.5f;
    const float fy = uv.y * texture->height - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0;
    const float ty = fy - y0;
    auto texel = [texture](int x, int y) {
        // Clamping repeats the border texels: uv.x 0 gives x0 = -1, and both neighbours then read
        // column 0.
        x = std::clamp(x, 0, texture->width - 1);
        y = std::clamp(y, 0, texture->height - 1);
        const std::uint8_t* p = &texture->pixels[(static_cast<std::size_t>(y) * texture->width + x) * 4];
        return engine::Color::from_bytes(p[0], p[1], p[2], p[3]);
    };
    auto mix = [](engine::Color a, engine::Color b, float t) {
        return engine::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                             a.a + (b.a - a.a) * t};
    };
    return mix(mix(texel(x0, y0), texel(x0 + 1, y0), tx), mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx), ty);
}

inline void rasterize(const render::UiDrawList& list, RasterImage& image) {
    for (const render::UiDrawCommand& command : list.commands) {
        // Indices left over after the last full triple are skipped.
        for (std::uint32_t i = command.first_index; i + 3 <= command.first_index + command.index_count; i += 3) {
            const render::UiVertex& a = list.vertices[list.indices[i]];
            const render::UiVertex& b = list.vertices[list.indices[i + 1]];
            const render::UiVertex& c = list.vertices[list.indices[i + 2]];
            // Twice the signed area. Dividing the weights by it cancels the sign, so both windings
            // are drawn.
            const float area = (b.position.x - a.position.x) * (c.position.y - a.position.y) -
                               (c.position.x - a.position.x) * (b.position.y - a.position.y);
            if (std::fabs(area) < 1e-9f) continue;
            // Limiting the box to the image keeps pixel writes in range; a triangle wholly outside
            // gives an empty loop.
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.position.x, b.position.x, c.position.x}))));
            const int x1 = std::min(image.width - 1, static_cast<int>(std::ceil(std::max({a.position.x, b.position.x, c.position.x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.position.y, b.position.y, c.position.y}))));
            const int y1 = std::min(image.height - 1, static_cast<int>(std::ceil(std::max({a.position.y, b.position.y, c.position.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    // Barycentric weights at the pixel centre. For a (0,0), b (4,0), c (0,4), the
                    // area value is 16 and pixel (0,0) gets w0 0.75, w1 0.125 and w2 0.125.
                    const float w0 = ((b.position.x - px) * (c.position.y - py) - (c.position.x - px) * (b.position.y - py)) / area;
                    const float w1 = ((c.position.x - px) * (a.position.y - py) - (a.position.x - px) * (c.position.y - py)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const engine::Vec2 uv = a.uv * w0 + b.uv * w1 + c.uv * w2;
                    const engine::Color t = sample(command.texture.get(), uv);
                    // The first vertex's colour tints the whole triangle; only uv is interpolated.
                    const engine::Color s{t.r * a.color.r, t.g * a.color.g, t.b * a.color.b, t.a * a.color.a};
                    engine::Color& d = image.pixels[static_cast<std::size_t>(y) * image.width + x];
                    // Source colour is not premultiplied, so it is scaled by its alpha here. Over
                    // an opaque background the result stays opaque.
                    d = {s.r * s.a + d.r * (1 - s.a), s.g * s.a + d.g * (1 - s.a), s.b * s.a + d.b * (1 - s.a),
                         s.a + d.a * (1 - s.a)};
                }
        }
    }
}

// Writes the image as an RGB PNG; false when encoding or writing failed.
inline bool write_png(const RasterImage& image, const std::string& path) {
    auto texture = platform::Texture::create(image.width, image.height, platform::PixelFormat::Rgb8);
    if (!texture) return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const engine::Color c = image.at(x, y);
            // Clamping comes before the cast so out-of-range values cannot wrap; 0.5 becomes 128.
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            texture.value().set_pixel(x, y, {byte(c.r), byte(c.g), byte(c.b), 255});
        }
    auto bytes = platform::encode_png(texture.value());
    if (!bytes) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.value().data()), static_cast<std::streamsize>(bytes.value().size()));
    // A path that could not be opened leaves the stream failed, which yields false.
    return static_cast<bool>(out);
}

}  // namespace render_test
