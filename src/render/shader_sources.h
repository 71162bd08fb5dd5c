// The GLSL ES 3.00 shader files of src/render/shaders, embedded at build time
// (embed_shaders.cmake writes the table); looked up by file name.
#pragma once

#include <string_view>

namespace render {

struct ShaderSource {
    const char* name;  // file name, e.g. "mesh.vert"
    const char* text;
};

extern const ShaderSource kShaderSources[];
extern const int kShaderSourceCount;

// The text of shader file `name`; empty when there is none.
std::string_view shader_source(std::string_view name);

}  // namespace render
