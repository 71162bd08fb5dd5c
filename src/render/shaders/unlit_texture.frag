#version 300 es
// "Unlit/Texture": the main texture times _Color, no lighting. The main
// texture may come split into a grid of tiles (a panorama larger than the
// GPU's limit); neighbouring tiles share one texel, so picking the tile whose
// texel pair holds the sample gives the same bilinear result as one texture.
// With more than 16 tiles the renderer draws several passes, each pixel in
// the pass that binds its tile.
precision highp float;
precision highp int;

uniform vec4 _Color;
uniform sampler2D u_tile0;
uniform sampler2D u_tile1;
uniform sampler2D u_tile2;
uniform sampler2D u_tile3;
uniform sampler2D u_tile4;
uniform sampler2D u_tile5;
uniform sampler2D u_tile6;
uniform sampler2D u_tile7;
uniform sampler2D u_tile8;
uniform sampler2D u_tile9;
uniform sampler2D u_tile10;
uniform sampler2D u_tile11;
uniform sampler2D u_tile12;
uniform sampler2D u_tile13;
uniform sampler2D u_tile14;
uniform sampler2D u_tile15;
uniform ivec2 u_grid;       // tiles across, up
uniform vec2 u_size;        // the whole texture, texels
uniform vec2 u_tile_size;   // texels of every tile but the last of a row / column
uniform vec2 u_last_size;   // texels of the last tile of a row / column
uniform vec2 u_stride;      // texels between tile starts
uniform int u_first_tile;   // the tile bound to u_tile0: a pass draws u_first_tile .. + 15

in vec2 v_uv;
out vec4 frag_color;

vec4 tile_sample(int i, vec2 uv, vec2 dx, vec2 dy) {
    // Sampler arrays take constant indices only in GLSL ES 3.00.
    if (i == 0) return textureGrad(u_tile0, uv, dx, dy);
    if (i == 1) return textureGrad(u_tile1, uv, dx, dy);
    if (i == 2) return textureGrad(u_tile2, uv, dx, dy);
    if (i == 3) return textureGrad(u_tile3, uv, dx, dy);
    if (i == 4) return textureGrad(u_tile4, uv, dx, dy);
    if (i == 5) return textureGrad(u_tile5, uv, dx, dy);
    if (i == 6) return textureGrad(u_tile6, uv, dx, dy);
    if (i == 7) return textureGrad(u_tile7, uv, dx, dy);
    if (i == 8) return textureGrad(u_tile8, uv, dx, dy);
    if (i == 9) return textureGrad(u_tile9, uv, dx, dy);
    if (i == 10) return textureGrad(u_tile10, uv, dx, dy);
    if (i == 11) return textureGrad(u_tile11, uv, dx, dy);
    if (i == 12) return textureGrad(u_tile12, uv, dx, dy);
    if (i == 13) return textureGrad(u_tile13, uv, dx, dy);
    if (i == 14) return textureGrad(u_tile14, uv, dx, dy);
    return textureGrad(u_tile15, uv, dx, dy);
}

void main() {
    vec2 duv_dx = dFdx(v_uv);
    vec2 duv_dy = dFdy(v_uv);
    vec4 texel;
    if (u_grid == ivec2(1, 1)) {
        texel = textureGrad(u_tile0, v_uv, duv_dx, duv_dy);
    } else {
        vec2 x = v_uv * u_size;
        vec2 t = clamp(floor((x - 0.5) / u_stride), vec2(0.0), vec2(u_grid - 1));
        vec2 last = vec2(equal(t, vec2(u_grid - 1)));
        vec2 tile = mix(u_tile_size, u_last_size, last);
        vec2 local = (x - t * u_stride) / tile;
        vec2 scale = u_size / tile;
        int tile_index = int(t.y) * u_grid.x + int(t.x) - u_first_tile;
        if (tile_index < 0 || tile_index >= 16) discard;
        texel = tile_sample(tile_index, local, duv_dx * scale, duv_dy * scale);
    }
    frag_color = texel * _Color;
}
