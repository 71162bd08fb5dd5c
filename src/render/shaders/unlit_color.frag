#version 300 es
// "Unlit/Color": one flat colour.
precision highp float;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 frag_color;

void main() { frag_color = _Color; }
