/*
 * Runs a test's drawing from GL context to checked pixels: the suite set-up makes the context,
 * each test makes it current, and render() draws a world into a temporary target and hands back
 * its pixels for pixel() and near() to judge. The renderer is built on first use and dropped in
 * TearDown, so renderer settings last only for one test.
 */
#include "render_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/camera.h"
#include "engine/object.h"
#include "platform/window/offscreen_gl_context.h"
#include "render/screenshot.h"

namespace render_test {

namespace {
std::unique_ptr<platform::OffscreenGlContext> g_context;
}

void RenderTest::SetUpTestSuite() {
    // Runs once per suite, so later suites reuse the context. If creation fails it stays null, and
    // SetUp then fails each test.
    if (g_context) return;
    auto made = platform::OffscreenGlContext::create();
    ASSERT_TRUE(made.ok()) << made.error().describe();
    g_context = std::move(*made);
}

void RenderTest::SetUp() { ASSERT_TRUE(g_context && g_context->make_current()); }

void RenderTest::TearDown() { renderer_.reset(); }

render::Renderer& RenderTest::renderer(int max_texture_size) {
    // The size limit counts only when the renderer is built; later calls ignore theirs until
    // reset_renderer().
    if (!renderer_) renderer_ = std::make_unique<render::Renderer>(render::RendererOptions{max_texture_size});
    return *renderer_;
}

engine::Texture RenderTest::render(const engine::World& world, int width, int height,
                                   const std::vector<render::UiDrawList>& ui) {
    render::RenderTarget target(width, height);
    renderer().render_frame(world, ui, target);
    return target.read_pixels();
}

engine::Color pixel(const engine::Texture& image, int x, int y) {
    // Four bytes per pixel, row by row: in an 8-wide image (2, 1) starts at (1 * 8 + 2) * 4 = 40.
    // x and y must lie inside the image.
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return engine::Color::from_bytes(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]);
}

::testing::AssertionResult near(engine::Color got, engine::Color want, float tolerance) {
    // Alpha is not compared.
    bool ok = std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
              std::fabs(got.b - want.b) <= tolerance;
    if (ok) return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "got (%.0f, %.0f, %.0f), want (%.0f, %.0f, %.0f)", got.r * 255, got.g * 255,
                  got.b * 255, want.r * 255, want.g * 255, want.b * 255);
    return ::testing::AssertionFailure() << text;
}

void keep_screenshot(const engine::Texture& image, const std::string& name) {
    const char* folder = std::getenv("VIEWER_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    base::Status saved = render::save_png(image, std::string(folder) + "/" + name + ".png");
    // A failed save fails the test but lets it run on.
    EXPECT_TRUE(saved.ok()) << saved.error().describe();
}

engine::Camera& add_camera(engine::World& world, engine::Vec3 forward, float fov_degrees) {
    engine::Object& o = world.create_object("Main Camera");
    o.set_tag("MainCamera");
    o.transform().set_rotation(engine::Quat::look_rotation(forward));
    auto& camera = o.add_component<engine::Camera>();
    camera.field_of_view = fov_degrees;
    return camera;
}

}  // namespace render_test
