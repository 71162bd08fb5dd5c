// The GL ES 3.0 adapter behind Renderer: programs from the embedded shaders,
// GPU copies of textures and meshes keyed by their engine objects, and the
// frame's draws. The only file of the renderer that calls GL.
#include "render/renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/log.h"
#include "base/text.h"
#include "engine/camera.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "render/mat4.h"
#include "render/shader_sources.h"
#include "render/split_layout.h"

namespace render {

// Linear scan of the embedded table. An unknown name gives an empty view rather than an error, so
// the caller has to notice it.
std::string_view shader_source(std::string_view name) {
    for (int i = 0; i < kShaderSourceCount; ++i)
        if (name == kShaderSources[i].name) return kShaderSources[i].text;
    return {};
}

namespace {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kUvAttribute = 1;
constexpr GLuint kColorAttribute = 2;
constexpr GLuint kTexturedAttribute = 3;
// Uploads and sampler changes bind on this unit, so they never disturb the
// units a draw has already bound (ES 3.0 guarantees 32 combined units).
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 31;

// The two names are keys for shader_source(), not paths on disk. The flag ends up in Program,
// where it decides whether bind_material() sets the tile and grid uniforms and whether a draw may
// take more than one pass.
struct ShaderFiles {
    const char* vertex;
    const char* fragment;
    bool split_main_texture;  // samples the main texture through u_tile0..15
};

// The shaders materials find by name.
const std::map<std::string, ShaderFiles, std::less<>>& shader_table() {
    static const std::map<std::string, ShaderFiles, std::less<>> table = {
        {"Unlit/Texture", {"mesh.vert", "unlit_texture.frag", true}},
        {"Unlit/Color", {"mesh.vert", "unlit_color.frag", false}},
        {"Unlit/ZarnShader", {"mesh.vert", "zarn_band.frag", false}},
    };
    return table;
}

// Returns a shader the caller must delete, or 0 after logging the driver's message. The length is
// passed explicitly, so the source view does not have to end in a null character.
GLuint compile(GLenum kind, std::string_view source, const std::string& name) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.data();
    GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        base::log_error("renderer: shader " + name + " does not compile: " + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

struct Uniform {
    std::string name;
    GLenum type = 0;
    GLint location = -1;
};

// The list and the map hold the same active uniforms: bind_material() walks the list to find what
// the material must supply, while the renderer's own uniforms are looked up by name in the map.
struct Program {
    GLuint id = 0;
    bool split_main_texture = false;
    std::vector<Uniform> uniforms;
    std::unordered_map<std::string, GLint> locations;

    GLint location(const std::string& name) const {
        auto it = locations.find(name);
        // GL silently ignores a glUniform call on location -1, so a shader that leaves out one of
        // the renderer's uniforms needs no special case at the call sites.
        return it == locations.end() ? -1 : it->second;
    }
};

// Fills `program` only once linking has succeeded; on failure its id stays 0 and the GL objects
// made here are deleted. Both stages are compiled before either result is checked, so one run logs
// the errors of both.
bool link(Program& program, const std::string& name, const char* vertex_file, const char* fragment_file) {
    GLuint vs = compile(GL_VERTEX_SHADER, shader_source(vertex_file), vertex_file);
    GLuint fs = compile(GL_FRAGMENT_SHADER, shader_source(fragment_file), fragment_file);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    // Locations take effect at link time, so they must be bound before glLinkProgram. Fixing them
    // lets a vertex array set up once for a mesh work with whichever program draws it.
    glBindAttribLocation(id, kPositionAttribute, "a_position");
    glBindAttribLocation(id, kUvAttribute, "a_uv");
    glBindAttribLocation(id, kColorAttribute, "a_color");
    glLinkProgram(id);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        base::log_error("renderer: shader " + name + " does not link: " + log);
        glDeleteProgram(id);
        return false;
    }
    program.id = id;
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // Only active uniforms are listed: one that the shader declares but does not use is absent,
    // and location() then answers -1 for it.
    for (GLint i = 0; i < count; ++i) {
        char uniform_name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof uniform_name, nullptr, &size, &type, uniform_name);
        Uniform u{uniform_name, type, glGetUniformLocation(id, uniform_name)};
        program.locations[u.name] = u.location;
        program.uniforms.push_back(std::move(u));
    }
    return true;
}

// The planes of a Yuv420 texture bind here while they are converted, apart
// from the units draws use.
constexpr GLenum kYuvUnits[3] = {GL_TEXTURE0 + 28, GL_TEXTURE0 + 29, GL_TEXTURE0 + 30};

// (Y, U, V) in 0..1, minus `offset`, times `matrix` (column-major) = RGB.
struct YuvToRgb {
    float offset[3];
    float matrix[9];
};

YuvToRgb yuv_to_rgb(const engine::YuvColor& color) {
    const float kr = color.bt709 ? 0.2126f : 0.299f;
    const float kb = color.bt709 ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    const float luma_scale = color.full_range ? 1.0f : 255.0f / 219.0f;
    const float chroma_scale = color.full_range ? 1.0f : 255.0f / 224.0f;
    const float luma_offset = color.full_range ? 0.0f : 16.0f / 255.0f;
    const float chroma_offset = 128.0f / 255.0f;
    return YuvToRgb{{luma_offset, chroma_offset, chroma_offset},
                    {luma_scale, luma_scale, luma_scale,                                                       // Y
                     0.0f, -2.0f * kb * (1.0f - kb) / kg * chroma_scale, 2.0f * (1.0f - kb) * chroma_scale,    // U
                     2.0f * (1.0f - kr) * chroma_scale, -2.0f * kr * (1.0f - kr) / kg * chroma_scale, 0.0f}};  // V
}

struct GpuTexture {
    std::weak_ptr<engine::Texture> source;
    bool uploaded = false;
    bool valid = false;  // false: pixels missing or the size is refused; the fallback is drawn
    // Every texel's alpha is 1 (RGB, video, or RGBA with no lower alpha): a
    // sample hides what is under it, whatever the filter. Set at upload.
    bool opaque = false;
    std::uint64_t revision = 0;
    int width = 0;
    int height = 0;
    engine::TextureFormat format = engine::TextureFormat::Rgba8;
    bool mipmaps = false;
    engine::FilterMode filter = engine::FilterMode::Bilinear;
    engine::WrapMode wrap = engine::WrapMode::Clamp;
    SplitLayout layout;
    std::vector<GLuint> tiles;
    std::uint64_t bytes = 0;
    // Yuv420: the planes as uploaded and the target the conversion pass
    // draws the single RGBA tile through.
    GLuint planes[3] = {0, 0, 0};
    GLuint framebuffer = 0;
};

// All sub-meshes share one vertex and one index buffer. A Range counts indices, not bytes or
// triangles: sub-meshes of 6 and 12 indices become {0, 6} and {6, 12}.
struct GpuMesh {
    std::weak_ptr<engine::Mesh> source;
    std::uint64_t revision = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    std::vector<Range> sub_meshes;  // a sub-mesh with an index past the vertices is left empty
};

// Sets the filter and wrap of every tile from the fields of `t`, without touching texels. It
// leaves the scratch unit active, so code that binds afterwards must choose its unit again.
void apply_sampler(const GpuTexture& t) {
    bool split = t.layout.split();
    GLint min_filter = GL_LINEAR;
    GLint mag_filter = t.filter == engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    if (t.mipmaps) {
        switch (t.filter) {
            case engine::FilterMode::Point: min_filter = GL_NEAREST_MIPMAP_NEAREST; break;
            case engine::FilterMode::Bilinear: min_filter = GL_LINEAR_MIPMAP_NEAREST; break;
            case engine::FilterMode::Trilinear: min_filter = GL_LINEAR_MIPMAP_LINEAR; break;
        }
    } else {
        // Without mipmaps a mipmap filter would make the texture incomplete, and it would sample
        // as black. Trilinear therefore falls back to plain linear here.
        min_filter = mag_filter;
    }
    // A split texture is a panorama: repeating a tile would wrap inside the
    // image, so its tiles are always clamped.
    GLint wrap = (t.wrap == engine::WrapMode::Repeat && !split) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glActiveTexture(kScratchUnit);
    for (GLuint tile : t.tiles) {
        glBindTexture(GL_TEXTURE_2D, tile);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
}

void release(GpuTexture& t) {
    if (!t.tiles.empty()) glDeleteTextures(static_cast<GLsizei>(t.tiles.size()), t.tiles.data());
    t.tiles.clear();
    if (t.planes[0]) glDeleteTextures(3, t.planes);
    t.planes[0] = t.planes[1] = t.planes[2] = 0;
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    t.framebuffer = 0;
    t.bytes = 0;
}

void release(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    // mesh() reads a zero vertex array as "not on the GPU yet", so the names must be reset and not
    // just deleted.
    m.vao = m.vbo = m.ibo = 0;
}

// What one frame's picture depends on, as plain words: two frames with the
// same key into the same place draw the same pixels (objects are keyed by
// address, which the renderer's weak handles keep from being mistaken for a
// dead object's successor: see Impl::release_dead).
class FrameKey {
public:
    void clear() { words_.clear(); }
    void add(std::uint32_t value) { words_.push_back(value); }
    void add(std::uint64_t value) {
        words_.push_back(static_cast<std::uint32_t>(value));
        words_.push_back(static_cast<std::uint32_t>(value >> 32));
    }
    void add(int value) { add(static_cast<std::uint32_t>(value)); }
    void add(bool value) { add(static_cast<std::uint32_t>(value)); }
    void add(float value) { add(std::bit_cast<std::uint32_t>(value)); }
    void add(const void* pointer) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer))); }
    void add(engine::Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    // `bytes` of plain floats and integers (a multiple of four bytes).
    void add_words(const void* data, std::size_t bytes) {
        const std::size_t at = words_.size();
        words_.resize(at + bytes / sizeof(std::uint32_t));
        if (bytes > 0) std::memcpy(words_.data() + at, data, bytes);
    }
    bool operator==(const FrameKey&) const = default;

private:
    std::vector<std::uint32_t> words_;
};

void add_texture_key(FrameKey& key, const engine::Texture* texture) {
    key.add(texture);
    if (!texture) return;
    key.add(texture->revision);
    key.add(texture->width);
    key.add(texture->height);
    key.add(static_cast<int>(texture->format));
    key.add(texture->mipmaps);
    key.add(static_cast<int>(texture->filter));
    key.add(static_cast<int>(texture->wrap));
}

// One sub-mesh to draw in the current frame. The pointers are borrowed: the mesh lives in the
// `meshes` map, whose elements stay in place when others are added, and dead entries are removed
// only at the start of a frame, before items are collected.
struct DrawItem {
    const GpuMesh* mesh = nullptr;
    int sub_mesh = 0;
    const engine::Material* material = nullptr;
    Mat4 model;
    engine::Vec3 position;
    int queue = 0;
    std::size_t order = 0;  // collection order, for a stable sort
};

}  // namespace

struct Renderer::Impl final : engine::RowUploader {
    RendererOptions options;
    int gpu_max_texture_size = 0;
    std::map<std::string, Program, std::less<>> programs;
    std::set<std::string, std::less<>> broken_programs;
    std::set<std::string, std::less<>> reported;  // one log line per problem
    Program ui_program;
    std::unordered_map<const engine::Texture*, GpuTexture> textures;
    std::unordered_map<const engine::Mesh*, GpuMesh> meshes;
    GLuint white = 0;
    GLuint black = 0;
    std::vector<std::uint8_t> staging;  // RGB rows widened for upload
    // Storage of large textures whose object is gone, kept a few frames for
    // the next texture of the same size: a scene change frees the last
    // panorama just before the next one of the same size comes, and filling
    // fresh storage of that size (the driver clears it, the kernel maps it
    // page by page) costs about as much as the upload itself.
    struct SpareTile {
        GLuint name = 0;
        int width = 0;
        int height = 0;
        // Counts calls of frame(), not time: drawing to a window and a RenderTarget in the same
        // tick uses up two.
        int frames_left = 0;
    };
    static constexpr std::int64_t kMinSpareTexels = 1024 * 1024;
    static constexpr std::size_t kMaxSpareTiles = 4;
    static constexpr int kSpareFrames = 120;  // about two seconds
    std::vector<SpareTile> spares;
    // A texture of this size is coming (0 x 0: none); its storage is made
    // once the textures of a scene that went are spare, a frame after the
    // one that asked, so that a new scene's first frame is not held up.
    int wanted_width = 0;
    int wanted_height = 0;
    int wanted_frames_to_wait = 0;
    std::vector<std::weak_ptr<engine::RowSource>> row_sources;  // fed at each frame's start
    int tile_unit = 0;                  // the unit of u_tile0 in the draw being set up
    GLuint ui_vao = 0;
    Program yuv_program;
    bool yuv_linked = false;
    GLuint yuv_vao = 0;
    GLuint ui_vbo = 0;
    GLuint ui_ibo = 0;

    // The screen overlay goes over the whole scene, and most of a busy one
    // (pictures, panels, a closed curtain) hides what is under it. So when
    // some of it is opaque the overlay is drawn in two passes around the
    // cameras: its opaque runs first, writing a depth nearer than anything a
    // camera draws (the cameras draw into the depth range behind theirs), so
    // the scene's fragments under them fail the early depth test and are
    // never shaded; then, after the cameras, its blended runs. Each run's
    // depth stands for its place in drawing order, later runs nearer, and
    // the blended runs are tested against the opaque ones' depths: a later
    // opaque run stays over an earlier blended one and the picture is the
    // one drawing everything in order gives, as an opaque sample blended
    // over anything is that sample.
    struct OverlayRun {
        std::size_t buffers = 0;  // index into overlay_buffers: the run's list
        GLuint texture = 0;
        std::uint32_t first_index = 0;
        std::uint32_t index_count = 0;
        bool opaque = false;  // texture and vertex alphas all 1: it hides what is under it
    };
    struct OverlayBuffers {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        bool filled = false;  // holds a list (a frame with fewer lists empties the rest)
    };
    static constexpr std::size_t kSeparateUiTriangles = 1000;
    static constexpr std::size_t kMaxLayeredRuns = 1023;  // (1023 + 1) * 4 units of a 16-bit buffer: 1/16
    enum class OverlayPass {
        All,                 // every run, in one pass
        Opaque,              // the opaque runs
        BlendedUnderOpaque,  // the blended runs before the last opaque one
        BlendedOverAll,      // the blended runs after it
    };
    std::vector<OverlayBuffers> overlay_buffers;  // one per screen list, kept from frame to frame
    std::vector<OverlayRun> overlay_runs;         // this frame's, in drawing order
    bool overlay_layered = false;                 // drawn in two passes this frame
    float overlay_step = 0.0f;                    // window depth between neighbouring runs
    float world_near_depth = 0.0f;                // where the cameras' depth range starts this frame
    std::size_t last_opaque_run = 0;              // with overlay_layered: the index of the last opaque run
    GLuint ui_textured_vbo = 0;              // per vertex: samples its texture (1) or white (0)
    std::vector<float> ui_textured;         // its contents for the list being drawn
    FrameKey last_key;  // the frame drawn last
    FrameKey key;       // the frame being judged (kept to reuse its storage)

    // The key alone decides whether the line is new, so a later message with the same key is
    // dropped even if its text differs. Prefixes such as "shader:" and "pixels:" keep different
    // problems with the same name apart.
    void report_once(const std::string& key, const std::string& text) {
        if (reported.insert(key).second) base::log_warning("renderer: " + text);
    }

    // The smaller of the GPU's limit and the option, where an option of 0 or less sets no limit: a
    // GPU limit of 4096 with an option of 1024 gives 1024. 2048 stands in if GL reported nothing,
    // and an option of 1 is raised to 2.
    int max_texture_size() const {
        int limit = gpu_max_texture_size > 0 ? gpu_max_texture_size : 2048;
        if (options.max_texture_size > 0) limit = std::min(limit, options.max_texture_size);
        return std::max(limit, 2);
    }

    static GLuint solid_texture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        std::uint8_t pixel[4] = {r, g, b, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return id;
    }

    // Builds a program on first use and returns nullptr for one that cannot be drawn. The returned
    // pointer stays good while other shaders are added, because map elements do not move.
    const Program* program(const std::string& shader) {
        if (auto it = programs.find(shader); it != programs.end()) return &it->second;
        if (broken_programs.count(shader)) return nullptr;
        auto files = shader_table().find(shader);
        if (files == shader_table().end()) {
            report_once("shader:" + shader, "no shader named \"" + shader + "\"; its draws are skipped");
            broken_programs.insert(shader);
            return nullptr;
        }
        Program made;
        made.split_main_texture = files->second.split_main_texture;
        if (!link(made, shader, files->second.vertex, files->second.fragment)) {
            broken_programs.insert(shader);
            return nullptr;
        }
        return &programs.emplace(shader, std::move(made)).first->second;
    }

    // Drops the GPU copies whose engine object is gone; the storage of large
    // ones waits among the spares for a while. True when one was dropped: a
    // new object may then live at a dead one's address.
    bool release_dead() {
        bool released = false;
        for (auto it = spares.begin(); it != spares.end();) {
            if (--it->frames_left <= 0) {
                glDeleteTextures(1, &it->name);
                it = spares.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.source.expired()) {
                keep_spare_tiles(it->second);
                release(it->second);
                it = textures.erase(it);
                released = true;
            } else {
                ++it;
            }
        }
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired()) {
                release(it->second);
                it = meshes.erase(it);
                released = true;
            } else {
                ++it;
            }
        }
        return released;
    }

    // Moves the single-level RGBA8 tiles of `t` that are worth keeping to
    // the spares (the oldest spare goes when there are too many).
    void keep_spare_tiles(GpuTexture& t) {
        if (!t.valid || t.mipmaps || t.format == engine::TextureFormat::Yuv420) return;
        for (int ty = 0; ty < t.layout.y.count; ++ty) {
            for (int tx = 0; tx < t.layout.x.count; ++tx) {
                const std::size_t i = static_cast<std::size_t>(ty * t.layout.x.count + tx);
                const int w = t.layout.x.size(tx), h = t.layout.y.size(ty);
                if (i >= t.tiles.size() || static_cast<std::int64_t>(w) * h < kMinSpareTexels) continue;
                if (spares.size() == kMaxSpareTiles) {
                    glDeleteTextures(1, &spares.front().name);
                    spares.erase(spares.begin());
                }
                spares.push_back({t.tiles[i], w, h, kSpareFrames});
                t.tiles[i] = 0;
            }
        }
        t.tiles.erase(std::remove(t.tiles.begin(), t.tiles.end(), 0u), t.tiles.end());
    }

    // Makes spare storage for the tiles of the wanted texture that are large
    // enough to be kept and have no spare of their size yet, so that its
    // upload only replaces texels. Allocating is what is slow about fresh
    // storage (the driver clears it, the kernel maps it page by page: for a
    // panorama as long as the upload itself), and it is better done while
    // the scene waits for its image than while the image is waited for.
    void make_wanted_storage() {
        if (wanted_frames_to_wait > 0) {
            --wanted_frames_to_wait;
            return;
        }
        const int width = wanted_width, height = wanted_height;
        wanted_width = wanted_height = 0;
        if (width <= 0 || height <= 0) return;
        const SplitLayout layout = split_layout(width, height, max_texture_size());
        if (layout.tiles() > kMaxSplitTiles) return;
        std::vector<std::pair<int, int>> sizes;
        for (int ty = 0; ty < layout.y.count; ++ty)
            for (int tx = 0; tx < layout.x.count; ++tx)
                if (static_cast<std::int64_t>(layout.x.size(tx)) * layout.y.size(ty) >= kMinSpareTexels)
                    sizes.emplace_back(layout.x.size(tx), layout.y.size(ty));
        // More tiles than spares are kept: they would push each other out.
        if (sizes.empty() || sizes.size() > kMaxSpareTiles) return;
        std::vector<bool> taken(spares.size(), false);
        glActiveTexture(kScratchUnit);
        for (auto [w, h] : sizes) {
            bool have = false;
            for (std::size_t i = 0; i < spares.size() && !have; ++i) {
                if (!taken[i] && spares[i].width == w && spares[i].height == h) {
                    taken[i] = true;
                    spares[i].frames_left = kSpareFrames;
                    have = true;
                }
            }
            if (have) continue;
            if (spares.size() == kMaxSpareTiles) {
                // The oldest spare not already counted for this texture goes.
                auto oldest = std::find(taken.begin(), taken.end(), false);
                if (oldest == taken.end()) return;
                const auto index = static_cast<std::size_t>(oldest - taken.begin());
                glDeleteTextures(1, &spares[index].name);
                spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(index));
                taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(index));
            }
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            spares.push_back({name, w, h, kSpareFrames});
            taken.push_back(true);
        }
    }

    // A spare of exactly w x h texels, taken out of the spares; 0 when none.
    GLuint take_spare(int w, int h) {
        for (auto it = spares.begin(); it != spares.end(); ++it) {
            if (it->width == w && it->height == h) {
                // The name is copied first because erase() invalidates the iterator. From here on
                // the caller owns the texture.
                const GLuint name = it->name;
                spares.erase(it);
                return name;
            }
        }
        return 0;
    }

    void upload(GpuTexture& t, const engine::Texture& source) {
        release(t);
        t.uploaded = true;
        t.valid = false;
        t.opaque = false;
        t.revision = source.revision;
        t.width = source.width;
        t.height = source.height;
        t.format = source.format;
        t.mipmaps = source.mipmaps;
        t.filter = source.filter;
        t.wrap = source.wrap;
        const std::size_t expected = engine::texture_bytes(source.format, source.width, source.height);
        if (source.width <= 0 || source.height <= 0 || source.pixels.size() != expected) {
            if (!source.pixels.empty())
                report_once("pixels:" + source.name, "texture \"" + source.name + "\" has " +
                                                         base::format_int(static_cast<std::int64_t>(source.pixels.size())) +
                                                         " bytes for its size; it is not drawn");
            return;
        }
        t.layout = split_layout(source.width, source.height, max_texture_size());
        if (source.format == engine::TextureFormat::Yuv420) {
            upload_yuv(t, source);
            return;
        }
        if (t.layout.tiles() > kMaxSplitTiles) {
            report_once("split:" + source.name, "texture \"" + source.name + "\" needs more than " +
                                                    base::format_int(kMaxSplitTiles) + " tiles; it is not drawn");
            return;
        }
        glActiveTexture(kScratchUnit);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        t.tiles.assign(static_cast<std::size_t>(t.layout.tiles()), 0);
        for (int ty = 0; ty < t.layout.y.count; ++ty) {
            for (int tx = 0; tx < t.layout.x.count; ++tx) {
                GLuint& name = t.tiles[static_cast<std::size_t>(ty * t.layout.x.count + tx)];
                const GLuint spare = source.mipmaps ? 0 : take_spare(t.layout.x.size(tx), t.layout.y.size(ty));
                name = spare;
                if (name == 0) glGenTextures(1, &name);
                glBindTexture(GL_TEXTURE_2D, name);
                upload_tile(source, t.layout.x.start(tx), t.layout.y.start(ty), t.layout.x.size(tx),
                            t.layout.y.size(ty), spare != 0);
                if (source.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
                // Four bytes a texel: RGB is stored as RGBA on the GPU.
                std::uint64_t bytes = static_cast<std::uint64_t>(t.layout.x.size(tx)) *
                                      static_cast<std::uint64_t>(t.layout.y.size(ty)) * 4;
                t.bytes += source.mipmaps ? bytes * 4 / 3 : bytes;
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        apply_sampler(t);
        t.valid = true;
        t.opaque = source.format != engine::TextureFormat::Rgba8 || all_alpha_opaque(source.pixels);
    }

    // Textures uploaded a band at a time while they decode (engine::RowUploader):
    // the storage is made at once, the rows replaced as they come, and the
    // texture is drawn only once every row came.
    void feed_each_frame(std::weak_ptr<engine::RowSource> source) override { row_sources.push_back(std::move(source)); }

    // The sources still decoding get their frame's turn; those gone are dropped.
    void feed_row_sources() {
        for (std::size_t i = 0; i < row_sources.size();) {
            if (std::shared_ptr<engine::RowSource> source = row_sources[i].lock()) {
                source->feed(*this);
                ++i;
            } else {
                row_sources.erase(row_sources.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    bool begin_rows(const engine::TextureHandle& handle) override {
        if (!handle || handle->mipmaps || handle->width <= 0 || handle->height <= 0 ||
            (handle->format != engine::TextureFormat::Rgb8 && handle->format != engine::TextureFormat::Rgba8))
            return false;
        const SplitLayout layout = split_layout(handle->width, handle->height, max_texture_size());
        if (layout.tiles() > kMaxSplitTiles) return false;
        // The storage asked for ahead is for this texture: made here, once.
        if (wanted_width == handle->width && wanted_height == handle->height) wanted_width = wanted_height = 0;
        GpuTexture& t = textures[handle.get()];
        release(t);
        t = GpuTexture{};
        t.source = handle;
        t.uploaded = true;
        t.revision = handle->revision;
        t.width = handle->width;
        t.height = handle->height;
        t.format = handle->format;
        t.filter = handle->filter;
        t.wrap = handle->wrap;
        t.layout = layout;
        glActiveTexture(kScratchUnit);
        t.tiles.assign(static_cast<std::size_t>(layout.tiles()), 0);
        for (int ty = 0; ty < layout.y.count; ++ty) {
            for (int tx = 0; tx < layout.x.count; ++tx) {
                const int w = layout.x.size(tx), h = layout.y.size(ty);
                GLuint& name = t.tiles[static_cast<std::size_t>(ty * layout.x.count + tx)];
                const GLuint spare = take_spare(w, h);
                name = spare;
                if (name == 0) glGenTextures(1, &name);
                glBindTexture(GL_TEXTURE_2D, name);
                if (spare == 0) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                t.bytes += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
            }
        }
        return true;
    }

    void upload_rows(const engine::TextureHandle& handle, int y, int count, const std::uint8_t* rows) override {
        auto found = handle ? textures.find(handle.get()) : textures.end();
        if (found == textures.end() || found->second.valid || found->second.tiles.empty() || rows == nullptr) return;
        GpuTexture& t = found->second;
        const int first = std::max(y, 0), last = std::min(y + count, t.height);
        if (first >= last) return;
        const std::size_t source_row = static_cast<std::size_t>(t.width) * 4;
        glActiveTexture(kScratchUnit);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int ty = 0; ty < t.layout.y.count; ++ty) {
            const int tile_y = t.layout.y.start(ty), tile_h = t.layout.y.size(ty);
            const int from = std::max(first, tile_y), to = std::min(last, tile_y + tile_h);
            if (from >= to) continue;
            for (int tx = 0; tx < t.layout.x.count; ++tx) {
                const int x0 = t.layout.x.start(tx), w = t.layout.x.size(tx);
                glBindTexture(GL_TEXTURE_2D, t.tiles[static_cast<std::size_t>(ty * t.layout.x.count + tx)]);
                const std::uint8_t* band = rows + static_cast<std::size_t>(from - y) * source_row;
                upload_band(band, t.width, 4, x0, w, from - tile_y, to - from);
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }

    void end_rows(const engine::TextureHandle& handle, bool complete) override {
        auto found = handle ? textures.find(handle.get()) : textures.end();
        if (found == textures.end()) return;
        GpuTexture& t = found->second;
        if (!complete || t.tiles.empty() || t.width != handle->width || t.height != handle->height) {
            release(t);
            textures.erase(found);
            return;
        }
        t.revision = handle->revision;
        apply_sampler(t);
        t.valid = true;
        // Rows of an RGBA texture were not kept to look at: taken as blended.
        t.opaque = t.format == engine::TextureFormat::Rgb8;
    }

    // `count` rows of `source` (`width` texels of `channels` bytes a row,
    // from column x0, `w` wide) into the bound texture's rows from `to_y`, as
    // RGBA8; RGB is widened a strip at a time.
    void upload_band(const std::uint8_t* source, int width, int channels, int x0, int w, int to_y, int count) {
        if (channels == 4) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, to_y, w, count, GL_RGBA, GL_UNSIGNED_BYTE, source);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            return;
        }
        constexpr int kStripRows = 64;
        staging.resize(static_cast<std::size_t>(w) * kStripRows * 4);
        const std::size_t source_row = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < count; y += kStripRows) {
            const int rows = std::min(kStripRows, count - y);
            for (int r = 0; r < rows; ++r)
                widen_rgb_row(source + static_cast<std::size_t>(y + r) * source_row + static_cast<std::size_t>(x0) * 3,
                              staging.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w) * 4, w);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, to_y + y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
        }
    }

    // True when no RGBA8 texel of `pixels` has an alpha below 255.
    static bool all_alpha_opaque(const std::vector<std::uint8_t>& pixels) {
        std::uint8_t all = 255;
        for (std::size_t i = 3; i < pixels.size(); i += 4) all &= pixels[i];
        return all == 255;
    }

    // The w x h texels from (x0, y0) of `source` into the bound texture, as
    // RGBA8 (the GPU pads RGB to four bytes anyway); `has_storage`: the bound
    // texture is a spare of exactly that size, only its texels are replaced.
    // RGB rows are widened on the CPU a strip at a time, so the staging
    // memory stays small next to an 8K panorama.
    void upload_tile(const engine::Texture& source, int x0, int y0, int w, int h, bool has_storage) {
        if (source.format == engine::TextureFormat::Rgba8) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, source.width);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, y0);
            if (has_storage)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, source.pixels.data());
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, source.pixels.data());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            return;
        }
        if (!has_storage) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        upload_band(source.pixels.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(source.width) * 3,
                    source.width, 3, x0, w, 0, h);
    }

    // `count` RGB texels to RGBA with opaque alpha. Each texel but the last is
    // read as four bytes (its own three and the next texel's first), which
    // then only needs its top byte set.
    static void widen_rgb_row(const std::uint8_t* in, std::uint8_t* out, int count) {
        static_assert(std::endian::native == std::endian::little, "texels are widened as little-endian words");
        int x = 0;
        // Stops one texel early, because a four-byte read of the last one could run past the end
        // of the pixels. With 3 texels the words cover bytes 0-3 and 3-6, and bytes 6-8 are copied
        // singly. memcpy is used since a step of 3 leaves the reads unaligned.
        for (; x + 1 < count; ++x, in += 3, out += 4) {
            std::uint32_t texel;
            std::memcpy(&texel, in, 4);
            texel |= 0xff000000u;
            std::memcpy(out, &texel, 4);
        }
        for (; x < count; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }

    // A Yuv420 texture: R8 planes, one RGBA8 tile the size of the picture and
    // a framebuffer on it, then the first conversion. A picture above the
    // GPU's texture size is not drawn (the video size cap keeps to 8192).
    void upload_yuv(GpuTexture& t, const engine::Texture& source) {
        if (t.layout.split()) {
            report_once("yuv:" + source.name, "video picture \"" + source.name + "\" is larger than the GPU's " +
                                                  base::format_int(max_texture_size()) + " texels; it is not drawn");
            return;
        }
        const int sizes[3][2] = {{source.width, source.height},
                                 {(source.width + 1) / 2, (source.height + 1) / 2},
                                 {(source.width + 1) / 2, (source.height + 1) / 2}};
        glActiveTexture(kScratchUnit);
        glGenTextures(3, t.planes);
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, t.planes[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, sizes[i][0], sizes[i][1], 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        GLuint tile = 0;
        glGenTextures(1, &tile);
        t.tiles.assign(1, tile);
        glBindTexture(GL_TEXTURE_2D, tile);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source.width, source.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGenFramebuffers(1, &t.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tile, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        if (!complete) {
            report_once("yuv-target", "no target for the video conversion; video pictures are not drawn");
            release(t);
            return;
        }
        const std::uint64_t texels =
            static_cast<std::uint64_t>(source.width) * static_cast<std::uint64_t>(source.height);
        t.bytes =
            texels * (source.mipmaps ? 16 : 12) / 3 + engine::texture_bytes(source.format, source.width, source.height);
        apply_sampler(t);
        t.valid = convert_yuv(t, source);
        t.opaque = t.valid;
        if (!t.valid) release(t);
    }

    // New samples into the planes of `t`, and the conversion pass over its
    // tile. Keeps the GL state the draw in progress has set up.
    bool convert_yuv(GpuTexture& t, const engine::Texture& source) {
        if (!yuv_linked) {
            yuv_linked = true;
            if (!link(yuv_program, "YUV", "yuv.vert", "yuv.frag")) yuv_program = Program{};
            glGenVertexArrays(1, &yuv_vao);
        }
        if (!yuv_program.id) return false;
        const int w = source.width, h = source.height;
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        const std::uint8_t* samples[3] = {
            source.pixels.data(), source.pixels.data() + static_cast<std::size_t>(w) * h,
            source.pixels.data() + static_cast<std::size_t>(w) * h + static_cast<std::size_t>(cw) * ch};
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(kYuvUnits[i]);
            glBindTexture(GL_TEXTURE_2D, t.planes[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, i == 0 ? w : cw, i == 0 ? h : ch, GL_RED, GL_UNSIGNED_BYTE,
                            samples[i]);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

        GLint framebuffer = 0, program_id = 0, vao = 0, viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_id);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const GLenum switches[4] = {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE};
        GLboolean enabled[4];
        for (int i = 0; i < 4; ++i) {
            enabled[i] = glIsEnabled(switches[i]);
            glDisable(switches[i]);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glViewport(0, 0, w, h);
        glUseProgram(yuv_program.id);
        for (int i = 0; i < 3; ++i)
            glUniform1i(yuv_program.location(i == 0   ? "u_y"
                                             : i == 1 ? "u_u"
                                                      : "u_v"),
                        static_cast<GLint>(kYuvUnits[i] - GL_TEXTURE0));
        glUniform2f(yuv_program.location("u_chroma_scale"), static_cast<float>(w) / static_cast<float>(2 * cw),
                    static_cast<float>(h) / static_cast<float>(2 * ch));
        const YuvToRgb conversion = yuv_to_rgb(source.yuv);
        glUniform3fv(yuv_program.location("u_offset"), 1, conversion.offset);
        glUniformMatrix3fv(yuv_program.location("u_matrix"), 1, GL_FALSE, conversion.matrix);
        glBindVertexArray(yuv_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);

        glBindVertexArray(static_cast<GLuint>(vao));
        glUseProgram(static_cast<GLuint>(program_id));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        for (int i = 0; i < 4; ++i)
            if (enabled[i]) glEnable(switches[i]);
        glActiveTexture(kScratchUnit);
        if (source.mipmaps) {
            glBindTexture(GL_TEXTURE_2D, t.tiles.front());
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        return true;
    }

    // The GPU copy of `handle`, uploaded or updated as needed; nullptr when
    // there is nothing to draw from it.
    const GpuTexture* texture(const engine::TextureHandle& handle) {
        if (!handle) return nullptr;
        GpuTexture& t = textures[handle.get()];
        if (t.source.expired()) {  // a new object at the address of a dead one
            release(t);
            t = GpuTexture{};
        }
        t.source = handle;
        const bool same_shape = t.uploaded && t.width == handle->width && t.height == handle->height &&
                                t.format == handle->format && t.mipmaps == handle->mipmaps;
        if (same_shape && t.valid && t.revision != handle->revision && t.format == engine::TextureFormat::Yuv420 &&
            handle->pixels.size() == engine::texture_bytes(handle->format, handle->width, handle->height)) {
            // A video's next picture: the same planes and target, new samples.
            t.revision = handle->revision;
            convert_yuv(t, *handle);
        } else if (!same_shape || t.revision != handle->revision) {
            upload(t, *handle);
            if (t.valid && handle->free_pixels_after_upload) std::vector<std::uint8_t>().swap(handle->pixels);
        } else if (t.filter != handle->filter || t.wrap != handle->wrap) {
            t.filter = handle->filter;
            t.wrap = handle->wrap;
            apply_sampler(t);
        }
        return t.valid ? &t : nullptr;
    }

    // Gives the GPU copy of the mesh, rebuilt in full when its revision has changed. Like
    // texture(), it resets the entry when the address belonged to an object that is gone.
    const GpuMesh* mesh(const engine::MeshHandle& handle) {
        if (!handle) return nullptr;
        GpuMesh& m = meshes[handle.get()];
        if (m.source.expired()) {
            release(m);
            m = GpuMesh{};
        }
        // The revision alone cannot tell: a new entry starts at revision 0, which could equal the
        // mesh's own. Having no vertex array is the sure sign that nothing was uploaded.
        bool fresh = m.vao == 0;
        m.source = handle;
        if (!fresh && m.revision == handle->revision()) return &m;
        release(m);
        m.revision = handle->revision();
        m.sub_meshes.clear();
        const auto& vertices = handle->vertices();
        const auto& uv = handle->uv();
        std::vector<float> interleaved;
        interleaved.reserve(vertices.size() * 5);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            // Vertices beyond the end of the uv list get the default Vec2, so a mesh with few or
            // no uvs still fills all five floats per vertex.
            engine::Vec2 t = i < uv.size() ? uv[i] : engine::Vec2{};
            interleaved.insert(interleaved.end(), {vertices[i].x, vertices[i].y, vertices[i].z, t.x, t.y});
        }
        std::vector<std::uint32_t> indices;
        for (int s = 0; s < handle->sub_mesh_count(); ++s) {
            const auto& tris = handle->triangles(s);
            // One bad index empties the whole sub-mesh. Its range is still pushed with count 0, so
            // that the sub-meshes after it keep their numbers and with them their materials.
            bool in_range = std::all_of(tris.begin(), tris.end(), [&](std::uint32_t i) { return i < vertices.size(); });
            GpuMesh::Range range{static_cast<std::uint32_t>(indices.size()), 0};
            if (in_range) {
                indices.insert(indices.end(), tris.begin(), tris.end());
                range.count = static_cast<std::uint32_t>(tris.size());
            }
            m.sub_meshes.push_back(range);
        }
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &m.ibo);
        // The index buffer binding is recorded in the bound vertex array, so this must happen
        // while m.vao is bound. Drawing then needs only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(kPositionAttribute);
        // Each vertex takes 20 bytes: the position at byte 0 and the uv at byte 12.
        glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(kUvAttribute);
        glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        // Unbound so that a later index buffer or attribute call cannot alter this mesh's vertex
        // array.
        glBindVertexArray(0);
        return &m;
    }

    void bind_unit(int unit, GLuint texture) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
    }

    // Sets the material's properties on the program's uniforms; unset ones
    // get neutral values (white colour, a black texture, a white main
    // texture). Returns the passes the draw takes (see bind_tile_pass).
    int bind_material(const Program& program, const engine::Material& material) {
        // Samplers get units 0, 1, 2 and so on, in the order of the program's uniforms. The calls
        // act on the program in use, so the caller must have selected it before.
        int unit = 0;
        for (const Uniform& u : program.uniforms) {
            // The u_ prefix marks uniforms the renderer sets itself; the other names are looked up
            // in the material.
            if (u.name == "u_mvp" || u.name.rfind("u_", 0) == 0) continue;
            switch (u.type) {
                case GL_INT: glUniform1i(u.location, material.get_int(u.name).value_or(0)); break;
                case GL_FLOAT: glUniform1f(u.location, material.get_float(u.name).value_or(0.0f)); break;
                case GL_FLOAT_VEC4: {
                    engine::Color c = material.get_color(u.name).value_or(engine::Color::white());
                    glUniform4f(u.location, c.r, c.g, c.b, c.a);
                    break;
                }
                case GL_SAMPLER_2D: {
                    // This may upload in the middle of setting up a draw. It binds on the scratch
                    // unit, so the units filled earlier in this loop keep their textures.
                    const GpuTexture* t = texture(material.get_texture(u.name));
                    if (t && t->layout.split())
                        report_once("slot:" + u.name, "a texture above the size limit in \"" + u.name +
                                                          "\" shows its first tile only");
                    bind_unit(unit, t ? t->tiles.front() : black);
                    glUniform1i(u.location, unit);
                    ++unit;
                    break;
                }
                default: break;
            }
        }
        if (!program.split_main_texture) return 1;
        const GpuTexture* main = texture(material.main_texture());
        // Without a usable main texture the draw goes ahead as a 1 x 1 image, and bind_tile_pass()
        // fills its tiles with white.
        SplitLayout layout = main ? main->layout : split_layout(1, 1, 2);
        // The tiles follow the material's own samplers: after two of them, u_tile0 is on unit 2.
        // The value is kept because later passes bind their tiles to the same units.
        tile_unit = unit;
        bind_tile_pass(program, main, 0);
        glUniform2i(program.location("u_grid"), layout.x.count, layout.y.count);
        float width = main ? static_cast<float>(main->width) : 1.0f;
        float height = main ? static_cast<float>(main->height) : 1.0f;
        glUniform2f(program.location("u_size"), width, height);
        glUniform2f(program.location("u_tile_size"), static_cast<float>(layout.x.tile), static_cast<float>(layout.y.tile));
        glUniform2f(program.location("u_last_size"), static_cast<float>(layout.x.last), static_cast<float>(layout.y.last));
        glUniform2f(program.location("u_stride"), static_cast<float>(layout.x.stride),
                    static_cast<float>(layout.y.stride));
        int tiles = main ? static_cast<int>(main->tiles.size()) : 1;
        // Rounds up: with 16 tiles to a pass, 16 tiles take one pass and 20 take (20 + 15) / 16 =
        // 2.
        return (tiles + kTilesPerPass - 1) / kTilesPerPass;
    }

    // Binds tiles pass * 16 .. + 15 of `main` to u_tile0..15 (white past its end).
    void bind_tile_pass(const Program& program, const GpuTexture* main, int pass) {
        // Pass 1 starts at tile 16. The same number goes to u_first_tile, so the shader can tell
        // which part of the grid its sixteen samplers hold.
        int first = pass * kTilesPerPass;
        for (int i = 0; i < kTilesPerPass; ++i) {
            GLint location = program.location("u_tile" + base::format_int(i));
            if (location < 0) continue;
            GLuint id = white;
            std::size_t index = static_cast<std::size_t>(first + i);
            if (main && index < main->tiles.size()) id = main->tiles[index];
            bind_unit(tile_unit + i, id);
            glUniform1i(location, tile_unit + i);
        }
        glUniform1i(program.location("u_first_tile"), first);
    }

    std::vector<DrawItem> collect(const engine::World& world) {
        std::vector<DrawItem> items;
        for (engine::MeshRenderer* renderer : world.find_mesh_renderers()) {
            if (!renderer->is_active_and_enabled()) continue;
            engine::MeshFilter* filter = renderer->object().get_component<engine::MeshFilter>();
            if (!filter || !filter->mesh) continue;
            const GpuMesh* gpu = mesh(filter->mesh);
            if (!gpu) continue;
            const engine::Transform& t = renderer->transform();
            // The full matrix through the parent chain, as the colliders map rays.
            Mat4 model = Mat4::from_axes(t.transform_vector(engine::Vec3::right()), t.transform_vector(engine::Vec3::up()),
                                         t.transform_vector(engine::Vec3::forward()), t.position());
            for (std::size_t s = 0; s < gpu->sub_meshes.size() && s < renderer->materials.size(); ++s) {
                const engine::MaterialHandle& material = renderer->materials[s];
                if (!material || gpu->sub_meshes[s].count == 0) continue;
                items.push_back(DrawItem{gpu, static_cast<int>(s), material.get(), model, t.position(),
                                         material->render_queue, items.size()});
            }
        }
        return items;
    }

    void draw_items(std::vector<DrawItem>& items, const Mat4& view_projection, engine::Vec3 eye) {
        // Lower queues come first. Within a transparent queue the farther item is drawn first so
        // that nearer ones blend over it: distances 2 and 5 compare as 4 and 25, and 25 goes
        // first. The list is sorted again in place for each eye, so ties go back to collection
        // order instead of the previous eye's result.
        std::stable_sort(items.begin(), items.end(), [eye](const DrawItem& a, const DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.queue >= engine::kTransparentQueue) {
                float da = (a.position - eye).sqr_magnitude();
                float db = (b.position - eye).sqr_magnitude();
                if (da != db) return da > db;
            }
            return a.order < b.order;
        });
        for (const DrawItem& item : items) {
            const Program* p = program(item.material->shader());
            if (!p) continue;
            // Transparent items are still tested against the depth of what is already drawn, but
            // do not write their own, so they cannot hide each other.
            bool transparent = item.queue >= engine::kTransparentQueue;
            if (transparent) {
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            glUseProgram(p->id);
            Mat4 mvp = view_projection * item.model;
            // No transposing: Mat4 stores its columns one after another, as GL expects.
            glUniformMatrix4fv(p->location("u_mvp"), 1, GL_FALSE, mvp.m.data());
            int passes = bind_material(*p, *item.material);
            const GpuMesh::Range& range = item.mesh->sub_meshes[static_cast<std::size_t>(item.sub_mesh)];
            glBindVertexArray(item.mesh->vao);
            for (int pass = 0; pass < passes; ++pass) {
                // Pass 0 was bound by bind_material(). Later passes change only the tiles and
                // u_first_tile; the other uniforms stay as set, and the same triangles are drawn
                // again.
                if (pass > 0) bind_tile_pass(*p, texture(item.material->main_texture()), pass);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(static_cast<std::uintptr_t>(range.first) *
                                                             sizeof(std::uint32_t)));
            }
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    // Which of the list's vertices sample their command's texture (1) and
    // which stand for a command without one (0: opaque white), so that runs
    // of commands alternating between one texture and none (a plain panel
    // behind each icon) go in one draw. False when a vertex serves both kinds.
    bool mark_textured(const UiDrawList& list) {
        constexpr float kUnset = -1.0f;
        ui_textured.assign(list.vertices.size(), kUnset);
        for (const UiDrawCommand& command : list.commands) {
            const float flag = command.texture ? 1.0f : 0.0f;
            const std::uint64_t end = static_cast<std::uint64_t>(command.first_index) + command.index_count;
            if (command.index_count == 0 || end > list.indices.size()) continue;
            for (std::uint64_t i = command.first_index; i < end; ++i) {
                float& mark = ui_textured[list.indices[i]];
                if (mark != kUnset && mark != flag) return false;
                mark = flag;
            }
        }
        return true;
    }

    void draw_ui(const UiDrawList& list, const Mat4& mvp) {
        if (list.vertices.empty() || list.indices.empty()) return;
        for (std::uint32_t index : list.indices) {
            if (index >= list.vertices.size()) {
                report_once("ui-index", "a UI list holds an index past its vertices; the list is skipped");
                return;
            }
        }
        if (!ui_program.id) return;
        glUseProgram(ui_program.id);
        glUniformMatrix4fv(ui_program.location("u_mvp"), 1, GL_FALSE, mvp.m.data());
        glUniform1i(ui_program.location("u_texture"), 0);
        glBindVertexArray(ui_vao);
        glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                     list.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                     list.indices.data(), GL_STREAM_DRAW);
        const bool merge = mark_textured(list);
        if (!merge) std::fill(ui_textured.begin(), ui_textured.end(), 1.0f);
        glBindBuffer(GL_ARRAY_BUFFER, ui_textured_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_textured.size() * sizeof(float)), ui_textured.data(),
                     GL_STREAM_DRAW);

        // Commands draw in list order. A run of consecutive index ranges
        // whose commands name one texture or none is one draw: the vertices
        // of those without sample as white, as their own draw would.
        GLuint bound = 0;
        std::uint32_t first = 0, count = 0;
        auto flush = [&] {
            if (count == 0) return;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, bound ? bound : white);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
            bound = 0;
            count = 0;
        };
        for (const UiDrawCommand& command : list.commands) {
            std::uint64_t end = static_cast<std::uint64_t>(command.first_index) + command.index_count;
            if (command.index_count == 0 || end > list.indices.size()) continue;
            const GpuTexture* t = texture(command.texture);
            // A texture that did not upload samples white, as a missing one.
            const GLuint name = t ? t->tiles.front() : 0;
            const GLuint wanted = command.texture ? (name ? name : white) : 0;
            const bool joins = merge && count > 0 && command.first_index == first + count &&
                               (wanted == 0 || bound == 0 || wanted == bound);
            if (!joins) {
                flush();
                first = command.first_index;
            }
            if (wanted != 0) bound = wanted;
            count += command.index_count;
        }
        flush();
        glBindVertexArray(0);
    }

    // This frame's overlay runs of `screen_lists` (in drawing order), their
    // lists in the overlay buffers and their textures uploaded; decides
    // whether the overlay is drawn in two passes.
    void prepare_overlay(const std::vector<const UiDrawList*>& screen_lists) {
        overlay_runs.clear();
        overlay_layered = false;
        world_near_depth = 0.0f;
        last_opaque_run = 0;
        if (!ui_program.id) return;
        std::size_t used = 0;
        bool any_opaque = false;
        for (const UiDrawList* list : screen_lists) {
            if (list->vertices.empty() || list->indices.empty()) continue;
            const std::size_t vertex_count = list->vertices.size();
            if (std::any_of(list->indices.begin(), list->indices.end(),
                            [vertex_count](std::uint32_t index) { return index >= vertex_count; })) {
                report_once("ui-index", "a UI list holds an index past its vertices; the list is skipped");
                continue;
            }
            if (used == overlay_buffers.size()) overlay_buffers.push_back(make_ui_buffers());
            OverlayBuffers& buffers = overlay_buffers[used];
            buffers.filled = true;
            glBindVertexArray(buffers.vao);  // the index buffer binding is the vertex array's
            glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->vertices.size() * sizeof(UiVertex)),
                         list->vertices.data(), GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(list->indices.size() * sizeof(std::uint32_t)), list->indices.data(),
                         GL_STREAM_DRAW);
            glBindVertexArray(0);
            for (const UiDrawCommand& command : list->commands) {
                const std::uint64_t end = static_cast<std::uint64_t>(command.first_index) + command.index_count;
                if (command.index_count == 0 || end > list->indices.size()) continue;
                const GpuTexture* t = texture(command.texture);
                const GLuint name = t ? t->tiles.front() : white;
                auto add = [&](std::uint32_t first, std::uint32_t count, bool opaque) {
                    OverlayRun* last = overlay_runs.empty() ? nullptr : &overlay_runs.back();
                    if (last && last->buffers == used && last->texture == name && last->opaque == opaque &&
                        last->first_index + last->index_count == first) {
                        last->index_count += count;
                    } else {
                        overlay_runs.push_back({used, name, first, count, opaque});
                    }
                    any_opaque = any_opaque || opaque;
                };
                if (t && !t->opaque) {
                    add(command.first_index, command.index_count, false);
                    continue;
                }
                // The texture hides what is under it: each triangle does where
                // its vertices' alphas are all 1 (a run per change).
                for (std::uint32_t i = command.first_index; i + 3 <= end; i += 3) {
                    const std::uint32_t* corner = list->indices.data() + i;
                    const bool opaque = list->vertices[corner[0]].color.a >= 1.0f &&
                                        list->vertices[corner[1]].color.a >= 1.0f &&
                                        list->vertices[corner[2]].color.a >= 1.0f;
                    add(i, 3, opaque);
                }
            }
            ++used;
        }
        for (std::size_t i = used; i < overlay_buffers.size(); ++i) {
            if (!overlay_buffers[i].filled) continue;
            glBindBuffer(GL_ARRAY_BUFFER, overlay_buffers[i].vbo);
            glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
            glBindVertexArray(overlay_buffers[i].vao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlay_buffers[i].ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
            glBindVertexArray(0);
            overlay_buffers[i].filled = false;
        }
        GLint depth_bits = 0;
        if (any_opaque && overlay_runs.size() <= kMaxLayeredRuns) glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
        if (depth_bits < 16) {
            // One pass over the scene, each command one draw again: nothing
            // is opaque, the depth buffer is too shallow to order the runs,
            // or there are so many runs that their draws cost more than the
            // scene's fill they save.
            std::vector<OverlayRun> merged;
            for (const OverlayRun& run : overlay_runs) {
                if (!merged.empty() && merged.back().buffers == run.buffers && merged.back().texture == run.texture &&
                    merged.back().first_index + merged.back().index_count == run.first_index) {
                    merged.back().index_count += run.index_count;
                } else {
                    merged.push_back(run);
                }
            }
            overlay_runs.swap(merged);
            return;
        }
        // Runs stand four depth units apart at the near end of the depth
        // range (at most a sixteenth of it); the cameras keep the rest.
        overlay_step = std::ldexp(1.0f, 2 - std::min(depth_bits, 24));
        overlay_layered = true;
        world_near_depth = static_cast<float>(overlay_runs.size() + 1) * overlay_step;
        for (std::size_t k = 0; k < overlay_runs.size(); ++k)
            if (overlay_runs[k].opaque) last_opaque_run = k;
    }

    OverlayBuffers make_ui_buffers() {
        OverlayBuffers b;
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        set_ui_attributes();
        glBindVertexArray(0);
        return b;
    }

    // The UI vertex layout on the bound vertex array and array buffer.
    static void set_ui_attributes() {
        glEnableVertexAttribArray(kPositionAttribute);
        glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<const void*>(offsetof(UiVertex, position)));
        glEnableVertexAttribArray(kUvAttribute);
        glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
        glEnableVertexAttribArray(kColorAttribute);
        glVertexAttribPointer(kColorAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    }

    // The overlay runs of `pass` in drawing order over the whole target of
    // `width` x `height` pixels (the caller sets blending, depth and scissor).
    void draw_overlay(OverlayPass pass, int width, int height) {
        if (overlay_runs.empty()) return;
        glUseProgram(ui_program.id);
        // The overlay's vertex arrays carry no per-vertex texture flag: each
        // run binds a texture (white for none), so every vertex samples it.
        glVertexAttrib1f(kTexturedAttribute, 1.0f);
        glUniform1i(ui_program.location("u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        const GLint mvp_location = ui_program.location("u_mvp");
        Mat4 mvp = Mat4::pixels(static_cast<float>(width), static_cast<float>(height));
        if (!overlay_layered) glUniformMatrix4fv(mvp_location, 1, GL_FALSE, mvp.m.data());
        const std::size_t count = overlay_runs.size();
        std::size_t bound_buffers = count;  // none yet
        GLuint bound_texture = 0;
        bool texture_bound = false;  // the draws before may have left any texture on unit 0
        for (std::size_t k = 0; k < count; ++k) {
            const OverlayRun& run = overlay_runs[k];
            const bool in_pass = pass == OverlayPass::All ||
                                 (pass == OverlayPass::Opaque && run.opaque) ||
                                 (pass == OverlayPass::BlendedUnderOpaque && !run.opaque && k < last_opaque_run) ||
                                 (pass == OverlayPass::BlendedOverAll && !run.opaque && k > last_opaque_run);
            if (!in_pass) continue;
            if (overlay_layered) {
                // Every vertex of run k at window depth (count - k) steps.
                const float depth = static_cast<float>(count - k) * overlay_step;
                mvp.at(2, 3) = 2.0f * depth - 1.0f;
                glUniformMatrix4fv(mvp_location, 1, GL_FALSE, mvp.m.data());
            }
            if (run.buffers != bound_buffers) {
                glBindVertexArray(overlay_buffers[run.buffers].vao);
                bound_buffers = run.buffers;
            }
            if (!texture_bound || run.texture != bound_texture) {
                glBindTexture(GL_TEXTURE_2D, run.texture);
                bound_texture = run.texture;
                texture_bound = true;
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.index_count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(run.first_index) *
                                                         sizeof(std::uint32_t)));
        }
        glBindVertexArray(0);
    }

    // The opaque overlay runs into the `x`, `w` columns of the target, colour
    // and depth, after the depth there was cleared.
    void draw_opaque_overlay(int x, int w, int width, int height) {
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, 0, w, height);
        glDepthRangef(0.0f, 1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);  // equal: later triangles of one run over earlier ones
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        draw_overlay(OverlayPass::Opaque, width, height);
        glDisable(GL_SCISSOR_TEST);
    }

    // The key of a frame of `items` and `ui_lists` through the cameras into
    // `framebuffer`. False when a camera draws per eye: a headset's view is
    // drawn every frame whatever it shows.
    bool make_key(const engine::World& world, const std::vector<DrawItem>& items,
                  const std::vector<UiDrawList>& ui_lists, GLuint framebuffer, int width, int height,
                  StereoView stereo) {
        static_assert(sizeof(UiVertex) == 9 * sizeof(float), "UI vertices are keyed as plain floats");
        key.clear();
        key.add(static_cast<std::uint32_t>(framebuffer));
        key.add(width);
        key.add(height);
        key.add(stereo.enabled);
        key.add(stereo.eye_separation);
        for (const engine::Camera* camera : world.cameras()) {
            if (stereo.enabled && camera->target_eye != engine::TargetEye::None) return false;
            const engine::Transform& t = camera->transform();
            const engine::Quat rotation = t.rotation();
            key.add(t.position());
            key.add(rotation.x);
            key.add(rotation.y);
            key.add(rotation.z);
            key.add(rotation.w);
            key.add(camera->field_of_view);
            key.add(camera->near_clip);
            key.add(camera->far_clip);
            key.add(static_cast<int>(camera->target_eye));
        }
        key.add(static_cast<std::uint64_t>(items.size()));
        for (const DrawItem& item : items) {
            key.add(item.mesh);
            key.add(item.mesh->revision);
            key.add(item.sub_mesh);
            key.add_words(item.model.m.data(), sizeof(float) * item.model.m.size());
            key.add(item.queue);
            key.add(item.material);
            key.add(item.material->revision());
            for (const auto& [name, texture] : item.material->textures()) add_texture_key(key, texture.get());
        }
        key.add(static_cast<std::uint64_t>(ui_lists.size()));
        for (const UiDrawList& list : ui_lists) {
            key.add(static_cast<int>(list.space));
            key.add(list.sorting_order);
            key.add(static_cast<std::uint64_t>(list.vertices.size()));
            key.add_words(list.vertices.data(), list.vertices.size() * sizeof(UiVertex));
            key.add(static_cast<std::uint64_t>(list.indices.size()));
            key.add_words(list.indices.data(), list.indices.size() * sizeof(std::uint32_t));
            key.add(static_cast<std::uint64_t>(list.commands.size()));
            for (const UiDrawCommand& command : list.commands) {
                add_texture_key(key, command.texture.get());
                key.add(command.first_index);
                key.add(command.index_count);
            }
        }
        return true;
    }

    // Draws the frame; with `only_if_changed`, only when it would differ from
    // the frame drawn last (true when it was drawn).
    bool frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists, GLuint framebuffer, int width,
               int height, StereoView stereo, bool only_if_changed) {
        const bool released = release_dead();
        feed_row_sources();
        make_wanted_storage();
        std::vector<DrawItem> items = collect(world);
        const bool keyed = make_key(world, items, ui_lists, framebuffer, width, height, stereo);
        // Only a frame drawn when changed needs the comparison (a drawn frame
        // in the viewer differs early: its camera or its UI moved).
        const bool unchanged = only_if_changed && keyed && !released && key == last_key;
        std::swap(key, last_key);
        if (!keyed) last_key.clear();
        if (only_if_changed && unchanged) return false;

        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        std::vector<const UiDrawList*> world_lists;
        std::vector<const UiDrawList*> screen_lists;
        for (const UiDrawList& list : ui_lists)
            (list.space == UiSpace::World ? world_lists : screen_lists).push_back(&list);
        auto by_order = [](const UiDrawList* a, const UiDrawList* b) { return a->sorting_order < b->sorting_order; };
        std::stable_sort(world_lists.begin(), world_lists.end(), by_order);
        std::stable_sort(screen_lists.begin(), screen_lists.end(), by_order);
        prepare_overlay(screen_lists);
        std::size_t ui_triangles_after_scene = 0;
        for (const UiDrawList* list : world_lists) ui_triangles_after_scene += list->indices.size() / 3;
        for (const OverlayRun& run : overlay_runs)
            if (!overlay_layered || !run.opaque) ui_triangles_after_scene += run.index_count / 3;
        // Which halves of the target some camera drew (and so put the opaque
        // overlay in): the rest gets it after the cameras.
        const int half = width / 2;
        bool left_drawn = false, right_drawn = false;

        for (engine::Camera* camera : world.cameras()) {
            struct Eye {
                int x, w;
                float offset;
            };
            std::vector<Eye> eyes;
            float s = stereo.eye_separation * 0.5f;
            bool split = stereo.enabled && camera->target_eye != engine::TargetEye::None;
            if (!split) {
                eyes.push_back({0, width, 0.0f});
            } else {
                if (camera->target_eye != engine::TargetEye::Right) eyes.push_back({0, half, -s});
                if (camera->target_eye != engine::TargetEye::Left) eyes.push_back({half, width - half, s});
            }
            const engine::Transform& t = camera->transform();
            for (const Eye& eye : eyes) {
                if (eye.w <= 0 || height <= 0) continue;
                glViewport(eye.x, 0, eye.w, height);
                glEnable(GL_SCISSOR_TEST);
                glScissor(eye.x, 0, eye.w, height);
                glClear(GL_DEPTH_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
                if (overlay_layered) {
                    draw_opaque_overlay(eye.x, eye.w, width, height);
                    glViewport(eye.x, 0, eye.w, height);
                    glDepthRangef(world_near_depth, 1.0f);
                }
                left_drawn = left_drawn || eye.x == 0;
                right_drawn = right_drawn || eye.x + eye.w == width;
                engine::Vec3 position = t.position() + t.right() * eye.offset;
                Mat4 projection = Mat4::perspective(camera->field_of_view,
                                                    static_cast<float>(eye.w) / static_cast<float>(height),
                                                    camera->near_clip, camera->far_clip);
                Mat4 view_projection = projection * Mat4::view(position, t.rotation());
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LESS);
                draw_items(items, view_projection, position);
                // A busy UI's triangles go to the GPU in a batch of their
                // own, so the scene is drawn while they are set up: on a
                // software rasteriser setting up a triangle takes about
                // 0.15 us of this thread, and a split batch costs its drawing
                // threads some 1.5 ms of CPU between them (0.1 ms each), so
                // it pays from some 1,000 triangles.
                if (ui_triangles_after_scene >= kSeparateUiTriangles) glFlush();
                glDepthFunc(GL_LEQUAL);
                glDepthMask(GL_FALSE);
                glEnable(GL_BLEND);
                for (const UiDrawList* list : world_lists) draw_ui(*list, view_projection);
                glDepthMask(GL_TRUE);
            }
        }
        glViewport(0, 0, width, height);
        if (overlay_layered) {
            glDepthRangef(0.0f, 1.0f);
            if (!left_drawn && !right_drawn) draw_opaque_overlay(0, width, width, height);
            else if (!left_drawn) draw_opaque_overlay(0, half, width, height);
            else if (!right_drawn) draw_opaque_overlay(half, width - half, width, height);
            // A blended run under a later opaque one is hidden there; the
            // runs after the last opaque one have nothing over them and skip
            // the depth test.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            draw_overlay(OverlayPass::BlendedUnderOpaque, width, height);
            glDisable(GL_DEPTH_TEST);
            draw_overlay(OverlayPass::BlendedOverAll, width, height);
            glDepthMask(GL_TRUE);
        } else {
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            draw_overlay(OverlayPass::All, width, height);
        }
        glDisable(GL_BLEND);
        // Nothing presents an off-screen frame: hand its commands over now.
        if (framebuffer != 0) glFlush();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
};

Renderer::Renderer(RendererOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    engine::set_row_uploader(impl_.get());
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &impl_->gpu_max_texture_size);
    impl_->white = Impl::solid_texture(255, 255, 255);
    impl_->black = Impl::solid_texture(0, 0, 0);
    if (!link(impl_->ui_program, "UI", "ui.vert", "ui.frag")) impl_->ui_program = Program{};
    glGenVertexArrays(1, &impl_->ui_vao);
    glGenBuffers(1, &impl_->ui_vbo);
    glGenBuffers(1, &impl_->ui_ibo);
    glBindVertexArray(impl_->ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->ui_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->ui_ibo);
    Impl::set_ui_attributes();
    glGenBuffers(1, &impl_->ui_textured_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->ui_textured_vbo);
    glEnableVertexAttribArray(kTexturedAttribute);
    glVertexAttribPointer(kTexturedAttribute, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    engine::clear_row_uploader(impl_.get());
    for (auto& [key, t] : impl_->textures) release(t);
    for (const Impl::SpareTile& spare : impl_->spares) glDeleteTextures(1, &spare.name);
    for (auto& [key, m] : impl_->meshes) release(m);
    for (auto& [name, p] : impl_->programs) glDeleteProgram(p.id);
    if (impl_->ui_program.id) glDeleteProgram(impl_->ui_program.id);
    glDeleteTextures(1, &impl_->white);
    glDeleteTextures(1, &impl_->black);
    glDeleteVertexArrays(1, &impl_->ui_vao);
    for (const Impl::OverlayBuffers& b : impl_->overlay_buffers) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
    }
    if (impl_->yuv_program.id) glDeleteProgram(impl_->yuv_program.id);
    if (impl_->yuv_vao) glDeleteVertexArrays(1, &impl_->yuv_vao);
    glDeleteBuffers(1, &impl_->ui_vbo);
    glDeleteBuffers(1, &impl_->ui_ibo);
    glDeleteBuffers(1, &impl_->ui_textured_vbo);
}

int Renderer::max_texture_size() const { return impl_->max_texture_size(); }

void Renderer::render_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists, int width,
                            int height) {
    impl_->frame(world, ui_lists, 0, width, height, stereo_, false);
}

void Renderer::render_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists,
                            RenderTarget& target) {
    impl_->frame(world, ui_lists, target.framebuffer(), target.width(), target.height(), stereo_, false);
}

bool Renderer::render_changed_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists, int width,
                                    int height) {
    return impl_->frame(world, ui_lists, 0, width, height, stereo_, true);
}

bool Renderer::render_changed_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists,
                                    RenderTarget& target) {
    return impl_->frame(world, ui_lists, target.framebuffer(), target.width(), target.height(), stereo_, true);
}

void Renderer::invalidate_frame() { impl_->last_key.clear(); }

// A split texture counts once, however many tiles it has. Refused textures have an entry but no
// tiles and count as 0; spares and the two solid textures are left out.
int Renderer::gpu_texture_count() const {
    int count = 0;
    for (const auto& [key, t] : impl_->textures) count += t.tiles.empty() ? 0 : 1;
    return count;
}

// An estimate at four bytes a texel plus mipmaps, not a figure from the driver. Spare tiles still
// take memory but are not included.
std::uint64_t Renderer::gpu_texture_bytes() const {
    std::uint64_t bytes = 0;
    for (const auto& [key, t] : impl_->textures) bytes += t.bytes;
    return bytes;
}

// A mesh whose object is gone is still counted until the next frame clears it out.
int Renderer::gpu_mesh_count() const { return static_cast<int>(impl_->meshes.size()); }

int Renderer::gpu_spare_count() const { return static_cast<int>(impl_->spares.size()); }

void Renderer::reserve_texture_storage(int width, int height) {
    impl_->wanted_width = width;
    impl_->wanted_height = height;
    impl_->wanted_frames_to_wait = 1;
}

// Sizes below 1 are raised to 1, because an attachment without area would make the framebuffer
// incomplete.
RenderTarget::RenderTarget(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // An incomplete target is only logged; the object is still constructed and keeps its GL names.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        base::log_error("renderer: the off-screen target is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

// Copies the colour buffer to the CPU, which waits for the drawing to finish. The first row is the
// bottom one, as GL counts from the lower left.
engine::Texture RenderTarget::read_pixels() const {
    engine::Texture out;
    out.name = "render target";
    out.width = width_;
    out.height = height_;
    out.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

engine::Texture read_window_pixels(int width, int height) {
    engine::Texture out;
    out.name = "window";
    out.width = std::max(width, 0);
    out.height = std::max(height, 0);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    if (out.pixels.empty()) return out;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    return out;
}

engine::Color RenderTarget::read_pixel(int x, int y) const {
    std::uint8_t p[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Coordinates outside the target read the nearest edge pixel: on a 100 x 100 target (-5, 200)
    // reads (0, 99), at the top left.
    glReadPixels(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return engine::Color::from_bytes(p[0], p[1], p[2], p[3]);
}

}  // namespace render
