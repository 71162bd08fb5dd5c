# Writes OUTPUT, a C++ file holding every shader file given in SOURCES (a
# ;-list) as a string, so the renderer carries its shaders without reading
# files at run time. Run by the build: cmake -DOUTPUT=... -DSOURCES=... -P this.
set(text "// Generated from src/render/shaders by embed_shaders.cmake; do not edit.\n")
string(APPEND text "#include \"render/shader_sources.h\"\n\nnamespace render {\n\n")
string(APPEND text "const ShaderSource kShaderSources[] = {\n")
set(count 0)
foreach(source IN LISTS SOURCES)
  file(READ ${source} body)
  get_filename_component(name ${source} NAME)
  string(APPEND text "    {\"${name}\", R\"glsl(${body})glsl\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND text "};\nconst int kShaderSourceCount = ${count};\n\n}  // namespace render\n")
file(WRITE ${OUTPUT} "${text}")
