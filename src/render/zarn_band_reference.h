// The CPU reference of the "Unlit/ZarnShader" band shader (shaders/zarn_band.frag)
// and of the renderer's texture sampling, for tests that hold the GPU result
// against it. Band `_step` draws only where the texture row floor(8 v),
// lowered to 7 from above, equals `_step`; there it shows tile c = floor(16 u)
// (clamped to 0..15) of `_ClipTexture0..15`, stretched over its sixteenth of
// u and its eighth of v. A missing tile reads opaque black. So that no pixel
// on a band edge is dropped by every band, a band also draws what lies within
// kZarnBandEdge rows below its lower edge.
#pragma once

#include <array>
#include <optional>

#include "engine/color.h"
#include "engine/resources.h"
#include "engine/vec.h"

namespace render {

inline constexpr float kZarnBandEdge = 1.0e-3f;

struct ZarnBandTexel {
    int position = 0;  // the tile c
    engine::Vec2 local;  // texture coordinates inside tile c
};

// Where band `step` samples at `uv`; nullopt where it draws nothing.
std::optional<ZarnBandTexel> zarn_band_texel(int step, engine::Vec2 uv);

// The colour band `step` shows at `uv`, nullopt where it draws nothing.
std::optional<engine::Color> zarn_band_reference(int step, const std::array<engine::TextureHandle, 16>& tiles,
                                                 engine::Vec2 uv);

// The texture at `uv` as the GPU samples its top mip level: clamped or
// repeated per `wrap`, nearest for Point, else bilinear between texel
// centres. A texture without pixels reads `fallback`.
engine::Color sample_texture(const engine::Texture& texture, engine::Vec2 uv,
                             engine::Color fallback = engine::Color::black());

}  // namespace render
