// Shared set-up of the render tests: one off-screen GL context for the
// process, a renderer per test, probes of read-back pixels, and PNGs of
// chosen renders written to $VIEWER_TEST_SCREENSHOTS (when set) for people
// to look at.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "render/renderer.h"

namespace render_test {

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A renderer over the shared context; `max_texture_size` 0 keeps the GPU's.
    render::Renderer& renderer(int max_texture_size = 0);
    void reset_renderer() { renderer_.reset(); }

    // Renders `world` into a width x height target and reads it back.
    engine::Texture render(const engine::World& world, int width, int height,
                           const std::vector<render::UiDrawList>& ui = {});

    std::unique_ptr<render::Renderer> renderer_;
};

// The pixel at (x, y), rows bottom-up.
engine::Color pixel(const engine::Texture& image, int x, int y);
// Per channel within `tolerance` (0..1) of `want`; prints both when not.
::testing::AssertionResult near(engine::Color got, engine::Color want, float tolerance = 3.0f / 255.0f);
// Writes `image` as <name>.png under $VIEWER_TEST_SCREENSHOTS when it is set.
void keep_screenshot(const engine::Texture& image, const std::string& name);

// A camera at the origin ("Main Camera"), looking along `forward`.
engine::Camera& add_camera(engine::World& world, engine::Vec3 forward, float fov_degrees);

}  // namespace render_test
