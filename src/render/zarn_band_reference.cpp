/*
 * Works out on the CPU which colour a band shows at a texture coordinate. The band lookup first
 * decides whether the step covers the coordinate and which tile it falls in; the tile and its
 * local coordinates then go to the sampler, which picks or blends texels under the wrap mode. No
 * state is kept between calls. An empty result means "not drawn", while black is a drawn colour.
 */
#include "render/zarn_band_reference.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace render {

std::optional<ZarnBandTexel> zarn_band_texel(int step, engine::Vec2 uv) {
    int row = std::min(static_cast<int>(std::floor(uv.y * 8.0f)), 7);
    // At 8 v = 2.9995 the row is 2 and the row above is 3, so steps 2 and 3 both draw there.
    int row_above = std::min(static_cast<int>(std::floor(uv.y * 8.0f + kZarnBandEdge)), 7);
    if (row != step && row_above != step) return std::nullopt;
    float cu = uv.x * 16.0f;
    int c = std::clamp(static_cast<int>(std::floor(cu)), 0, 15);
    // The local part is not clamped: u = 1 gives tile 15 with local x 1, and the edge case above
    // gives step 3 a local y of -0.0005.
    return ZarnBandTexel{c, {cu - static_cast<float>(c), uv.y * 8.0f - static_cast<float>(step)}};
}

std::optional<engine::Color> zarn_band_reference(int step, const std::array<engine::TextureHandle, 16>& tiles,
                                                 engine::Vec2 uv) {
    std::optional<ZarnBandTexel> texel = zarn_band_texel(step, uv);
    if (!texel) return std::nullopt;
    const engine::TextureHandle& tile = tiles[static_cast<std::size_t>(texel->position)];
    if (!tile) return engine::Color::black();
    return sample_texture(*tile, texel->local);
}

namespace {

int wrap_index(int i, int size, engine::WrapMode wrap) {
    if (wrap == engine::WrapMode::Repeat) {
        // % keeps the sign of the dividend: with size 4, -1 stays -1 and becomes 3.
        i %= size;
        return i < 0 ? i + size : i;
    }
    return std::clamp(i, 0, size - 1);
}

engine::Color texel_at(const engine::Texture& t, int x, int y) {
    int channels = t.format == engine::TextureFormat::Rgb8 ? 3 : 4;
    std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) *
                         static_cast<std::size_t>(channels);
    const std::uint8_t* p = t.pixels.data() + offset;
    return engine::Color::from_bytes(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
}

}  // namespace

engine::Color sample_texture(const engine::Texture& t, engine::Vec2 uv, engine::Color fallback) {
    int channels = t.format == engine::TextureFormat::Rgb8 ? 3 : 4;
    // texel_at reads without bounds checks and wrap_index needs a positive size, so both rely on
    // this test.
    if (t.width <= 0 || t.height <= 0 ||
        t.pixels.size() < static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) *
                              static_cast<std::size_t>(channels))
        return fallback;
    float x = uv.x * static_cast<float>(t.width);
    float y = uv.y * static_cast<float>(t.height);
    if (t.filter == engine::FilterMode::Point) {
        return texel_at(t, wrap_index(static_cast<int>(std::floor(x)), t.width, t.wrap),
                        wrap_index(static_cast<int>(std::floor(y)), t.height, t.wrap));
    }
    // Texel centres lie at halves: width 4 and u = 0.5 give 1.5, an even blend of texels 1 and 2.
    x -= 0.5f;
    y -= 0.5f;
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0);
    float fy = y - static_cast<float>(y0);
    int xa = wrap_index(x0, t.width, t.wrap), xb = wrap_index(x0 + 1, t.width, t.wrap);
    int ya = wrap_index(y0, t.height, t.wrap), yb = wrap_index(y0 + 1, t.height, t.wrap);
    engine::Color bottom = engine::lerp(texel_at(t, xa, ya), texel_at(t, xb, ya), fx);
    engine::Color top = engine::lerp(texel_at(t, xa, yb), texel_at(t, xb, yb), fx);
    return engine::lerp(bottom, top, fy);
}

}  // namespace render
