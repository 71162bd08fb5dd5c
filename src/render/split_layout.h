// How a texture larger than the GPU's limit is cut into a grid of textures
// that still sample as one: neighbouring tiles share one texel column (row),
// so a bilinear sample anywhere reads two texels of the same tile and the
// split shows no seam. Used by the renderer and its shader; no GL here.
#pragma once

namespace render {

// The fragment shader binds this many tiles (one sampler each); a texture
// of more tiles is drawn in several passes, each drawing the pixels of its
// own tiles.
inline constexpr int kTilesPerPass = 16;
// Beyond this a texture is refused (16384 x 8192 needs 45 on a 2048 limit).
inline constexpr int kMaxSplitTiles = 256;

struct SplitAxis {
    int count = 1;        // tiles along the axis
    int tile = 0;         // texels of every tile but the last
    int stride = 0;       // texels from one tile's start to the next (tile - 1)
    int last = 0;         // texels of the last tile (2..tile; the whole size when count is 1)
    int start(int index) const { return index * stride; }
    int size(int index) const { return index == count - 1 ? last : tile; }
};

struct SplitLayout {
    SplitAxis x;
    SplitAxis y;
    int tiles() const { return x.count * y.count; }
    bool split() const { return tiles() > 1; }
};

// The layout of a `width` x `height` texture under `max_size` texels a side
// (max_size of 2 or more; sizes of 1 or more).
SplitAxis split_axis(int size, int max_size);
SplitLayout split_layout(int width, int height, int max_size);

}  // namespace render
