#version 300 es
// UI draw lists: world units (with the camera) or pixels (with a pixel ortho).
uniform mat4 u_mvp;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_textured;  // 0: the vertex's command has no texture
out vec2 v_uv;
out vec4 v_color;
flat out float v_textured;

void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_textured = a_textured;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
