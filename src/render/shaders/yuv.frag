#version 300 es
// A video picture's Y, U and V planes (one byte a sample, chroma at half the
// size rounded up, rows bottom-up like every texture here) to opaque RGB.
precision highp float;

uniform sampler2D u_y;
uniform sampler2D u_u;
uniform sampler2D u_v;
// Luma texels over twice the chroma texels, across and up: below 1 on an odd
// size, where the last chroma sample covers one luma row or column.
uniform vec2 u_chroma_scale;
uniform vec3 u_offset;  // subtracted from (Y, U, V) in 0..1
uniform mat3 u_matrix;  // (Y, U, V) minus the offset to RGB, range scale included

in vec2 v_uv;
out vec4 frag_color;

void main() {
    // Chroma rows pair with luma rows from the top of the picture, which is
    // the end of the bottom-up plane.
    vec2 chroma = vec2(v_uv.x * u_chroma_scale.x, 1.0 - (1.0 - v_uv.y) * u_chroma_scale.y);
    vec3 yuv = vec3(texture(u_y, v_uv).r, texture(u_u, chroma).r, texture(u_v, chroma).r);
    frag_color = vec4(clamp(u_matrix * (yuv - u_offset), 0.0, 1.0), 1.0);
}
