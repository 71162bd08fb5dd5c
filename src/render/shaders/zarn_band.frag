#version 300 es
// "Unlit/ZarnShader": one band of the tiled sphere. Band _step draws where the
// texture row floor(8 v) (7 at v = 1) is _step, and there shows tile
// c = floor(16 u) stretched over its sixteenth of u and eighth of v. Faces
// that only reach into the band are discarded outside it. A face whose lowest
// corner lies exactly on the band's lower edge is in this band only, yet
// interpolation can put its edge pixels a hair below: the band also takes
// what lies within kEdge (in rows) below its edge, so no pixel is dropped by
// every band. The CPU reference is render/zarn_band_reference.cpp.
precision highp float;
precision highp int;

uniform int _step;
uniform sampler2D _ClipTexture0;
uniform sampler2D _ClipTexture1;
uniform sampler2D _ClipTexture2;
uniform sampler2D _ClipTexture3;
uniform sampler2D _ClipTexture4;
uniform sampler2D _ClipTexture5;
uniform sampler2D _ClipTexture6;
uniform sampler2D _ClipTexture7;
uniform sampler2D _ClipTexture8;
uniform sampler2D _ClipTexture9;
uniform sampler2D _ClipTexture10;
uniform sampler2D _ClipTexture11;
uniform sampler2D _ClipTexture12;
uniform sampler2D _ClipTexture13;
uniform sampler2D _ClipTexture14;
uniform sampler2D _ClipTexture15;

in vec2 v_uv;
out vec4 frag_color;

vec4 clip_sample(int c, vec2 uv, vec2 dx, vec2 dy) {
    if (c == 0) return textureGrad(_ClipTexture0, uv, dx, dy);
    if (c == 1) return textureGrad(_ClipTexture1, uv, dx, dy);
    if (c == 2) return textureGrad(_ClipTexture2, uv, dx, dy);
    if (c == 3) return textureGrad(_ClipTexture3, uv, dx, dy);
    if (c == 4) return textureGrad(_ClipTexture4, uv, dx, dy);
    if (c == 5) return textureGrad(_ClipTexture5, uv, dx, dy);
    if (c == 6) return textureGrad(_ClipTexture6, uv, dx, dy);
    if (c == 7) return textureGrad(_ClipTexture7, uv, dx, dy);
    if (c == 8) return textureGrad(_ClipTexture8, uv, dx, dy);
    if (c == 9) return textureGrad(_ClipTexture9, uv, dx, dy);
    if (c == 10) return textureGrad(_ClipTexture10, uv, dx, dy);
    if (c == 11) return textureGrad(_ClipTexture11, uv, dx, dy);
    if (c == 12) return textureGrad(_ClipTexture12, uv, dx, dy);
    if (c == 13) return textureGrad(_ClipTexture13, uv, dx, dy);
    if (c == 14) return textureGrad(_ClipTexture14, uv, dx, dy);
    return textureGrad(_ClipTexture15, uv, dx, dy);
}

const float kEdge = 1.0e-3;

void main() {
    int row = min(int(floor(v_uv.y * 8.0)), 7);
    int row_above = min(int(floor(v_uv.y * 8.0 + kEdge)), 7);
    if (row != _step && row_above != _step) discard;
    float cu = v_uv.x * 16.0;
    int c = clamp(int(floor(cu)), 0, 15);
    vec2 local = vec2(cu - float(c), v_uv.y * 8.0 - float(_step));
    vec2 scale = vec2(16.0, 8.0);
    frag_color = clip_sample(c, local, dFdx(v_uv) * scale, dFdy(v_uv) * scale);
}
