// The renderer: draws a World's mesh renderers through each enabled camera,
// then the UI draw lists (world-space ones with each camera, screen-space ones
// over the scene), onto the current GL context's window or into a
// RenderTarget. It needs a current OpenGL ES 3.0 context (platform/window)
// for its whole life and uses it from the main thread only. Components never
// see it: they describe the draw (engine/mesh_renderer.h, engine/material.h).
//
// GPU copies follow the engine objects: a texture or mesh is uploaded when
// first drawn and again when its revision changes, and its GPU memory is
// freed at the next frame after the last handle to it is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/color.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "render/ui_draw_list.h"

namespace render {

struct RendererOptions {
    // Caps GL_MAX_TEXTURE_SIZE (0: the GPU's own limit), so tests can force
    // the split of large textures on any GPU.
    int max_texture_size = 0;
};

// Stereo view: each camera drawn once per eye into the left and right half of
// the target, moved along its right axis by half `eye_separation` (world
// units) each way. Cameras that target one eye draw only in that half; those
// that target none draw over the whole target.
struct StereoView {
    bool enabled = false;
    float eye_separation = 0.064f;
};

class RenderTarget;

class Renderer {
public:
    explicit Renderer(RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void set_stereo(StereoView stereo) { stereo_ = stereo; }
    StereoView stereo() const { return stereo_; }
    // The limit the split uses: the smaller of the GPU's and the option.
    int max_texture_size() const;

    // One frame of `world` with `ui_lists` onto the window's framebuffer of
    // `width` x `height` pixels.
    void render_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists, int width, int height);
    // The same into an off-screen target.
    void render_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists, RenderTarget& target);

    // The same, but only when the frame would show something other than the
    // frame drawn last into the same place (a camera, an object, a material,
    // a texture or the UI moved or changed); true when it was drawn. A frame
    // with a camera that draws per eye (the VR view) is always drawn. An idle
    // still scene then costs no drawing; the caller shows only drawn frames.
    bool render_changed_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists, int width,
                              int height);
    bool render_changed_frame(const engine::World& world, const std::vector<UiDrawList>& ui_lists,
                              RenderTarget& target);
    // The next render_changed_frame draws whatever it shows (the window's
    // picture was lost or is to be drawn anew).
    void invalidate_frame();

    // GPU resources alive now (after the last frame's release of dead ones).
    int gpu_texture_count() const;
    std::uint64_t gpu_texture_bytes() const;
    int gpu_mesh_count() const;
    // Storage of freed large textures kept for the next one of their size.
    int gpu_spare_count() const;

    // An RGB or RGBA texture of `width` x `height` texels without mipmaps is
    // coming (a scene's panorama, whose size is known before it is decoded):
    // the frame after next (the next one, a new scene's first, is not held
    // up), once the textures of a scene that went are released, makes the
    // GPU storage of its large tiles that no spare has, and
    // keeps it among the spares, so the texture's first upload does not wait
    // for fresh storage. Storage nothing takes goes like any spare.
    void reserve_texture_storage(int width, int height);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    StereoView stereo_;
};

// An off-screen colour (RGBA8) and depth buffer for tests and screenshots.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels drawn so far, RGBA8 rows bottom-up (as engine::Texture).
    engine::Texture read_pixels() const;
    // One pixel, waiting for the drawing before it to finish (cheap next to
    // a full read-back when only completion matters).
    engine::Color read_pixel(int x, int y) const;

    unsigned framebuffer() const { return framebuffer_; }

private:
    int width_;
    int height_;
    unsigned framebuffer_ = 0;
    unsigned color_ = 0;
    unsigned depth_ = 0;
};

// The window's framebuffer as drawn so far (before it is presented), RGBA8
// rows bottom-up (as engine::Texture), `width` x `height` pixels from the
// lower-left corner: what the user is about to see, for tests and
// screenshots.
engine::Texture read_window_pixels(int width, int height);

}  // namespace render
