#version 300 es
// UI draw lists: the command's texture times the vertex colour, straight alpha;
// a vertex of a command without a texture samples opaque white.
precision mediump float;
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
flat in float v_textured;
out vec4 frag_color;

void main() { frag_color = mix(vec4(1.0), texture(u_texture, v_uv), v_textured) * v_color; }
