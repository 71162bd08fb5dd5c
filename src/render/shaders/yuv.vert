#version 300 es
// One triangle over the whole target, no vertex buffer: the YUV conversion
// pass writes every texel of a video picture's RGBA texture.
out vec2 v_uv;

void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    v_uv = (corner + 1.0) * 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
