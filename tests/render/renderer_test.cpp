// The renderer on flat scenes: the band shader against its CPU reference, UI
// draw lists in both spaces, stereo viewports, blending order, re-uploads and
// the release of GPU copies with their textures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <new>
#include <random>
#include <utility>

#include "engine/camera.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"
#include "render/zarn_band_reference.h"
#include "render_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using render_test::near;
using render_test::pixel;

// A width x height quad in the object's xy plane facing -z (the camera), uv 0..1.
engine::MeshHandle quad(float width, float height) {
    auto mesh = std::make_shared<engine::Mesh>();
    float w = width / 2, h = height / 2;
    mesh->set_vertices({{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}});
    mesh->set_uv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->set_triangles(0, {0, 1, 2, 0, 2, 3});
    return mesh;
}

engine::MaterialHandle add_quad(engine::World& world, Vec3 position, float size, engine::MaterialHandle material) {
    engine::Object& o = world.create_object("Quad");
    o.transform().set_position(position);
    o.add_component<engine::MeshFilter>().mesh = quad(size, size);
    o.add_component<engine::MeshRenderer>().materials = {material};
    return material;
}

engine::MaterialHandle color_material(Color color, int queue = engine::kGeometryQueue) {
    auto m = std::make_shared<engine::Material>("Unlit/Color");
    m->set_color("_Color", color);
    m->render_queue = queue;
    return m;
}

engine::TextureHandle texture_of(int width, int height, const std::vector<Color>& colors) {
    auto t = std::make_shared<engine::Texture>();
    t->width = width;
    t->height = height;
    for (Color c : colors)
        t->pixels.insert(t->pixels.end(), {static_cast<uint8_t>(c.r * 255 + 0.5f), static_cast<uint8_t>(c.g * 255 + 0.5f),
                                           static_cast<uint8_t>(c.b * 255 + 0.5f), static_cast<uint8_t>(c.a * 255 + 0.5f)});
    return t;
}

// Quad vertices of a pixel (or world) rectangle in a UI list, with one command.
void add_ui_rect(render::UiDrawList& list, Vec3 low, Vec3 high, Color color, engine::TextureHandle texture = nullptr) {
    auto base = static_cast<uint32_t>(list.vertices.size());
    list.vertices.push_back({{low.x, low.y, low.z}, {0, 0}, color});
    list.vertices.push_back({{high.x, low.y, low.z}, {1, 0}, color});
    list.vertices.push_back({{high.x, high.y, high.z}, {1, 1}, color});
    list.vertices.push_back({{low.x, high.y, high.z}, {0, 1}, color});
    auto first = static_cast<uint32_t>(list.indices.size());
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    list.commands.push_back({std::move(texture), first, 6});
}

class RendererTest : public render_test::RenderTest {};

TEST_F(RendererTest, TheBandShaderMatchesItsCpuReference) {
    // A quad filling a 90-degree view at distance 1: pixel (i, j) of an N x N
    // target sees uv ((i + 0.5) / N, (j + 0.5) / N).
    constexpr int N = 64;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> channel(40, 255);
    std::array<engine::TextureHandle, 16> tiles;
    for (auto& tile : tiles) {
        std::vector<Color> colors;
        for (int i = 0; i < 16; ++i) colors.push_back(Color::from_bytes(static_cast<uint8_t>(channel(random)), static_cast<uint8_t>(channel(random)), static_cast<uint8_t>(channel(random))));
        tile = texture_of(4, 4, colors);
    }
    tiles[9] = nullptr;  // a missing tile reads black
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE("band " + std::to_string(step));
        engine::World world;
        render_test::add_camera(world, Vec3::forward(), 90.0f);
        auto material = std::make_shared<engine::Material>("Unlit/ZarnShader");
        material->set_int("_step", step);
        for (int c = 0; c < 16; ++c) material->set_texture("_ClipTexture" + std::to_string(c), tiles[static_cast<std::size_t>(c)]);
        add_quad(world, {0, 0, 1}, 2.0f, material);
        engine::Texture image = render(world, N, N);
        int drawn = 0, mismatched = 0;
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                Vec2 uv{(i + 0.5f) / N, (j + 0.5f) / N};
                std::optional<Color> want = render::zarn_band_reference(step, tiles, uv);
                drawn += want ? 1 : 0;
                if (!near(pixel(image, i, j), want.value_or(Color::black()), 4.0f / 255.0f)) ++mismatched;
            }
        EXPECT_EQ(drawn, N * N / 8);
        EXPECT_EQ(mismatched, 0);
    }
}

TEST_F(RendererTest, ScreenListsLandOnTheirPixelsTexturedColouredAndBlended) {
    engine::World world;  // no camera: only the overlay draws
    render::UiDrawList list;
    list.space = render::UiSpace::Screen;
    add_ui_rect(list, {8, 8, 0}, {24, 24, 0}, Color::green());
    auto quadrants = texture_of(2, 2, {Color::red(), Color::green(), Color::blue(), Color::white()});
    quadrants->filter = engine::FilterMode::Point;
    add_ui_rect(list, {32, 32, 0}, {56, 56, 0}, Color::white(), quadrants);
    add_ui_rect(list, {8, 40, 0}, {24, 56, 0}, Color(1, 1, 1, 0.5f));
    engine::Texture image = render(world, 64, 64, {list});
    render_test::keep_screenshot(image, "ui_screen_list");
    EXPECT_TRUE(near(pixel(image, 16, 16), Color::green()));
    EXPECT_TRUE(near(pixel(image, 7, 16), Color::black()));
    EXPECT_TRUE(near(pixel(image, 24, 16), Color::black()));
    // Texture rows are bottom-up: red, green along the bottom; blue, white on top.
    EXPECT_TRUE(near(pixel(image, 38, 38), Color::red()));
    EXPECT_TRUE(near(pixel(image, 50, 38), Color::green()));
    EXPECT_TRUE(near(pixel(image, 38, 50), Color::blue()));
    EXPECT_TRUE(near(pixel(image, 50, 50), Color::white()));
    EXPECT_TRUE(near(pixel(image, 16, 48), Color(0.5f, 0.5f, 0.5f), 2.0f / 255.0f));
}

// Overlapping quads whose commands switch between two textures and none:
// each covers the one before, in list order, blended as drawn one by one.
TEST_F(RendererTest, CommandsWithATextureOrNoneDrawInListOrder) {
    engine::World world;
    auto green = texture_of(1, 1, {Color::green()});
    auto white = texture_of(1, 1, {Color::white()});
    struct Quad {
        Color color;
        engine::TextureHandle texture;
    };
    const std::vector<Quad> quads = {
        {Color::red(), nullptr},
        {Color::white(), green},
        {Color(0, 0, 1, 0.5f), nullptr},
        {Color(1, 1, 0), white},
        {Color(1, 1, 1, 0.5f), green},
        {Color(1, 0, 1), nullptr},
    };
    render::UiDrawList list;
    list.space = render::UiSpace::Screen;
    for (std::size_t k = 0; k < quads.size(); ++k) {
        const float x = 4.0f + 8.0f * static_cast<float>(k);
        add_ui_rect(list, {x, 16, 0}, {x + 16, 48, 0}, quads[k].color, quads[k].texture);
    }
    engine::Texture image = render(world, 64, 64, {list});
    render_test::keep_screenshot(image, "ui_texture_runs");
    struct Probe {
        int x;
        Color want;
    };
    for (const Probe& probe : std::vector<Probe>{{8, Color::red()},
                                                 {16, Color::green()},
                                                 {24, Color(0, 0.5f, 0.5f)},
                                                 {32, Color(1, 1, 0)},
                                                 {40, Color(0.5f, 1, 0)},
                                                 {48, Color(1, 0, 1)},
                                                 {56, Color(1, 0, 1)}}) {
        SCOPED_TRACE("x " + std::to_string(probe.x));
        EXPECT_TRUE(near(pixel(image, probe.x, 32), probe.want));
    }
}

TEST_F(RendererTest, ListsOfOneSpaceDrawInSortingOrder) {
    engine::World world;
    render::UiDrawList top, bottom;
    top.sorting_order = 5;
    add_ui_rect(top, {0, 0, 0}, {16, 16, 0}, Color::red());
    bottom.sorting_order = -1;
    add_ui_rect(bottom, {0, 0, 0}, {16, 16, 0}, Color::blue());
    engine::Texture image = render(world, 16, 16, {top, bottom});
    EXPECT_TRUE(near(pixel(image, 8, 8), Color::red()));
}

TEST_F(RendererTest, WorldListsDrawWithTheCameraAndAreHiddenBehindNearerMeshes) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 90.0f);
    add_quad(world, {0, 0, 2}, 0.4f, color_material(Color::blue()));  // +-3 px around the centre
    render::UiDrawList list;
    list.space = render::UiSpace::World;
    add_ui_rect(list, {-0.5f, -0.5f, 3}, {0.5f, 0.5f, 3}, Color::red());  // +-5 px
    engine::Texture image = render(world, 64, 64, {list});
    EXPECT_TRUE(near(pixel(image, 32, 32), Color::blue()));
    EXPECT_TRUE(near(pixel(image, 36, 32), Color::red()));
    EXPECT_TRUE(near(pixel(image, 40, 32), Color::black()));
}

TEST_F(RendererTest, TransparentDrawsBlendFarthestFirst) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    // Made nearest first, so creation order alone would blend them the wrong way round.
    add_quad(world, {0, 0, 2}, 4.0f, color_material(Color(1, 0, 0, 0.5f), engine::kTransparentQueue));
    add_quad(world, {0, 0, 4}, 8.0f, color_material(Color(0, 1, 0, 0.5f), engine::kTransparentQueue));
    engine::Texture image = render(world, 16, 16);
    EXPECT_TRUE(near(pixel(image, 8, 8), Color(0.5f, 0.25f, 0.0f), 2.0f / 255.0f));
}

TEST_F(RendererTest, StereoDrawsEachEyeInItsHalfFromItsOwnPosition) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    add_quad(world, {0, 0, 2}, 0.5f, color_material(Color::red()));
    renderer().set_stereo({true, 0.4f});
    engine::Texture image = render(world, 128, 64);
    render_test::keep_screenshot(image, "stereo_viewports");
    // Centre of each red run per half, along the middle row.
    auto centre_of_red = [&](int from, int to) {
        int sum = 0, count = 0;
        for (int x = from; x < to; ++x)
            if (near(pixel(image, x, 32), Color::red())) sum += x, ++count;
        return count ? static_cast<float>(sum) / count : -1.0f;
    };
    float left = centre_of_red(0, 64), right = centre_of_red(64, 128);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    // The left eye sits left of the quad, so sees it right of its centre; the right eye the other way.
    EXPECT_GT(left, 32.5f);
    EXPECT_LT(right, 96.5f);
    EXPECT_NEAR(left - 32.0f, 96.0f - right, 1.0f);
    EXPECT_TRUE(near(pixel(image, 0, 32), Color::black()));
    EXPECT_TRUE(near(pixel(image, 64, 32), Color::black()));

    // A camera for one eye draws only in that half.
    world.cameras().front()->target_eye = engine::TargetEye::Left;
    image = render(world, 128, 64);
    EXPECT_GT(centre_of_red(0, 64), 0);
    EXPECT_LT(centre_of_red(64, 128), 0);
}

TEST_F(RendererTest, ChangedPixelsAreUploadedAgainWhenTheRevisionRises) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    auto texture = texture_of(1, 1, {Color::red()});
    material->set_main_texture(texture);
    add_quad(world, {0, 0, 2}, 4.0f, material);
    EXPECT_TRUE(near(pixel(render(world, 8, 8), 4, 4), Color::red()));
    texture->pixels = {0, 0, 255, 255};
    ++texture->revision;
    EXPECT_TRUE(near(pixel(render(world, 8, 8), 4, 4), Color::blue()));
    // An RGB texture of another size under the same handle.
    texture->format = engine::TextureFormat::Rgb8;
    texture->width = 2;
    texture->pixels = {0, 255, 0, 0, 255, 0};
    ++texture->revision;
    EXPECT_TRUE(near(pixel(render(world, 8, 8), 4, 4), Color::green()));
}

TEST_F(RendererTest, SamplingFollowsTheTexturesWrapFilterAndMipmaps) {
    // A view-filling quad whose u runs 0..2: the right half reads past the texture.
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 90.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    auto texture = texture_of(2, 1, {Color::red(), Color::green()});
    texture->filter = engine::FilterMode::Point;
    material->set_main_texture(texture);
    engine::Object& o = world.create_object("Quad");
    o.transform().set_position({0, 0, 1});
    engine::MeshHandle mesh = quad(2, 2);
    mesh->set_uv({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    o.add_component<engine::MeshFilter>().mesh = mesh;
    o.add_component<engine::MeshRenderer>().materials = {material};
    texture->wrap = engine::WrapMode::Repeat;
    engine::Texture image = render(world, 64, 64);
    EXPECT_TRUE(near(pixel(image, 8, 32), Color::red()));     // u 0.25
    EXPECT_TRUE(near(pixel(image, 24, 32), Color::green()));  // u 0.75
    EXPECT_TRUE(near(pixel(image, 40, 32), Color::red()));    // u 1.25, repeated
    texture->wrap = engine::WrapMode::Clamp;  // no new revision: sampler state alone changes
    image = render(world, 64, 64);
    EXPECT_TRUE(near(pixel(image, 40, 32), Color::green()));  // clamped to the edge
    EXPECT_TRUE(near(pixel(image, 56, 32), Color::green()));

    // A one-texel checker seen from far: with mip levels it greys out evenly,
    // without them the samples land on single black or white texels.
    std::vector<Color> checker;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) checker.push_back((x + y) % 2 ? Color::white() : Color::black());
    auto far_texture = texture_of(64, 64, checker);
    far_texture->wrap = engine::WrapMode::Repeat;
    // 7.3 repeats over 64 pixels: 7.3 texels a pixel, so samples fall anywhere on a texel.
    mesh->set_uv({{0, 0}, {7.3f, 0}, {7.3f, 7.3f}, {0, 7.3f}});
    material->set_main_texture(far_texture);
    auto spread = [&](bool mipmaps) {
        far_texture->mipmaps = mipmaps;
        far_texture->filter = mipmaps ? engine::FilterMode::Trilinear : engine::FilterMode::Bilinear;
        engine::Texture seen = render(world, 64, 64);
        float worst = 0.0f;
        for (int y = 8; y < 56; ++y)
            for (int x = 8; x < 56; ++x) worst = std::max(worst, std::fabs(pixel(seen, x, y).r - 0.5f));
        return worst;
    };
    EXPECT_LT(spread(true), 0.1f);
    EXPECT_GT(spread(false), 0.3f);
}

TEST_F(RendererTest, GpuTexturesGoWithTheLastHandleToTheirTexture) {
    auto world = std::make_unique<engine::World>();
    render_test::add_camera(*world, Vec3::forward(), 60.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    material->set_main_texture(texture_of(2, 2, std::vector<Color>(4, Color::red())));
    add_quad(*world, {0, 0, 2}, 4.0f, material);
    render(*world, 8, 8);
    EXPECT_EQ(renderer().gpu_texture_count(), 1);
    EXPECT_EQ(renderer().gpu_texture_bytes(), 16u);

    // A replaced texture is freed at the next frame.
    material->set_main_texture(texture_of(4, 4, std::vector<Color>(16, Color::blue())));
    EXPECT_TRUE(near(pixel(render(*world, 8, 8), 4, 4), Color::blue()));
    EXPECT_EQ(renderer().gpu_texture_count(), 1);
    EXPECT_EQ(renderer().gpu_texture_bytes(), 64u);

    // The scene goes: its materials, textures and meshes with it.
    material.reset();
    world = std::make_unique<engine::World>();
    render(*world, 8, 8);
    EXPECT_EQ(renderer().gpu_texture_count(), 0);
    EXPECT_EQ(renderer().gpu_texture_bytes(), 0u);
    EXPECT_EQ(renderer().gpu_mesh_count(), 0);
}

// A panorama-sized texture that follows a freed one of its size may take
// over the freed one's GPU storage: it must show its own texels, in either
// pixel format, and never the ones it replaced.
TEST_F(RendererTest, ALargeTextureAfterAFreedOneOfItsSizeShowsItsOwnTexels) {
    constexpr int kSide = 1024;  // a million texels: large enough to reuse storage
    auto uniform = [](engine::TextureFormat format, Color c) {
        auto t = std::make_shared<engine::Texture>();
        t->width = kSide;
        t->height = kSide;
        t->format = format;
        const std::vector<uint8_t> texel = {static_cast<uint8_t>(c.r * 255 + 0.5f), static_cast<uint8_t>(c.g * 255 + 0.5f),
                                            static_cast<uint8_t>(c.b * 255 + 0.5f), 255};
        const size_t channels = format == engine::TextureFormat::Rgb8 ? 3 : 4;
        t->pixels.reserve(size_t{kSide} * kSide * channels);
        for (int i = 0; i < kSide * kSide; ++i) t->pixels.insert(t->pixels.end(), texel.begin(), texel.begin() + channels);
        return t;
    };
    const Color first{0.8f, 0.2f, 0.1f, 1.0f};
    const Color second{0.1f, 0.3f, 0.9f, 1.0f};
    for (engine::TextureFormat format : {engine::TextureFormat::Rgb8, engine::TextureFormat::Rgba8}) {
        SCOPED_TRACE(format == engine::TextureFormat::Rgb8 ? "RGB" : "RGBA");
        auto scene_with = [&](Color color) {
            auto world = std::make_unique<engine::World>();
            render_test::add_camera(*world, Vec3::forward(), 60.0f);
            auto material = std::make_shared<engine::Material>("Unlit/Texture");
            material->set_main_texture(uniform(format, color));
            add_quad(*world, {0, 0, 2}, 4.0f, material);
            return world;
        };
        auto world = scene_with(first);
        EXPECT_TRUE(near(pixel(render(*world, 16, 16), 8, 8), first));
        world = std::make_unique<engine::World>();  // the old scene and its texture go
        render(*world, 16, 16);
        EXPECT_EQ(renderer().gpu_texture_count(), 0);
        world = scene_with(second);
        const engine::Texture seen = render(*world, 16, 16);
        for (auto [x, y] : {std::pair{8, 8}, std::pair{1, 1}, std::pair{14, 14}, std::pair{1, 14}, std::pair{14, 1}})
            EXPECT_TRUE(near(pixel(seen, x, y), second)) << x << ", " << y;
        EXPECT_EQ(renderer().gpu_texture_count(), 1);
        EXPECT_EQ(renderer().gpu_texture_bytes(), uint64_t{kSide} * kSide * 4);
        world.reset();
        render(engine::World(), 16, 16);
    }
}

// Storage made ahead for a coming texture: made once the next frame has
// released the old scene's textures (a spare of the size is used instead of
// a new one), only for tiles large enough to keep, and taken by the texture
// when it comes, which then shows its own texels.
TEST_F(RendererTest, StorageReservedForAComingTextureIsTakenByIt) {
    struct Case {
        const char* what;
        int width, height, max_texture_size;
        int spares;
    };
    const Case cases[] = {
        {"one large tile", 2048, 1024, 0, 1},
        {"split into two large tiles", 2048, 1024, 1024, 2},
        {"too small to keep", 512, 512, 0, 0},
        {"no size", 0, 1024, 0, 0},
        {"negative size", -2048, 1024, 0, 0},
        {"more tiles than spares are kept", 4096, 2048, 1024, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_renderer();
        render::Renderer& r = renderer(c.max_texture_size);
        r.reserve_texture_storage(c.width, c.height);
        render(engine::World(), 16, 16);
        EXPECT_EQ(r.gpu_spare_count(), 0) << "the frame after the ask is not held up";
        render(engine::World(), 16, 16);
        EXPECT_EQ(r.gpu_spare_count(), c.spares);
        if (c.spares == 0) continue;
        auto world = std::make_unique<engine::World>();
        render_test::add_camera(*world, Vec3::forward(), 60.0f);
        auto material = std::make_shared<engine::Material>("Unlit/Texture");
        auto texture = std::make_shared<engine::Texture>();
        texture->width = c.width;
        texture->height = c.height;
        texture->format = engine::TextureFormat::Rgb8;
        // Left half red, right half blue: each tile shows its own part.
        texture->pixels.resize(static_cast<size_t>(c.width) * c.height * 3);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint8_t* p = &texture->pixels[(static_cast<size_t>(y) * c.width + x) * 3];
                p[0] = x < c.width / 2 ? 255 : 0;
                p[2] = x < c.width / 2 ? 0 : 255;
            }
        material->set_main_texture(texture);
        add_quad(*world, {0, 0, 2}, 4.0f, material);
        const engine::Texture seen = render(*world, 16, 16);
        EXPECT_TRUE(near(pixel(seen, 4, 8), Color::red()));
        EXPECT_TRUE(near(pixel(seen, 12, 8), Color::blue()));
        EXPECT_EQ(r.gpu_spare_count(), 0) << "the texture took the reserved storage";
    }

    // After a scene change the old panorama's storage serves the new one of
    // its size: nothing more is made, and the spare is kept longer.
    reset_renderer();
    render::Renderer& r = renderer();
    auto world = std::make_unique<engine::World>();
    render_test::add_camera(*world, Vec3::forward(), 60.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    auto old_texture = std::make_shared<engine::Texture>();
    old_texture->width = 2048;
    old_texture->height = 1024;
    old_texture->format = engine::TextureFormat::Rgb8;
    old_texture->pixels.assign(size_t{2048} * 1024 * 3, 200);
    material->set_main_texture(old_texture);
    add_quad(*world, {0, 0, 2}, 4.0f, material);
    render(*world, 16, 16);
    old_texture.reset();
    material.reset();
    world = std::make_unique<engine::World>();
    r.reserve_texture_storage(2048, 1024);
    r.reserve_texture_storage(2048, 1024);  // asked twice: still one
    render(*world, 16, 16);
    render(*world, 16, 16);
    EXPECT_EQ(r.gpu_texture_count(), 0);
    EXPECT_EQ(r.gpu_spare_count(), 1);
    r.reserve_texture_storage(2048, 1024);
    render(*world, 16, 16);
    render(*world, 16, 16);
    EXPECT_EQ(r.gpu_spare_count(), 1);
    // Storage nothing takes goes after a while, like any spare.
    for (int i = 0; i < 200; ++i) render(*world, 4, 4);
    EXPECT_EQ(r.gpu_spare_count(), 0);
}

TEST_F(RendererTest, DisabledRenderersUnknownShadersAndBrokenDataDrawNothing) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    add_quad(world, {0, 0, 2}, 4.0f, std::make_shared<engine::Material>("No/Such/Shader"));
    engine::Object& hidden = world.create_object("Hidden");
    hidden.transform().set_position({0, 0, 1});
    hidden.add_component<engine::MeshFilter>().mesh = quad(4, 4);
    auto& off = hidden.add_component<engine::MeshRenderer>();
    off.materials = {color_material(Color::red())};
    off.set_enabled(false);
    auto short_pixels = texture_of(2, 2, {Color::red()});  // 4 bytes for 16
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    material->set_main_texture(short_pixels);
    add_quad(world, {0, 0, 3}, 4.0f, material);  // drawn with the white fallback
    engine::Texture image = render(world, 8, 8);
    EXPECT_TRUE(near(pixel(image, 4, 4), Color::white()));
}

// An unchanged frame is not drawn again; each kind of change that shows is.
TEST_F(RendererTest, AFrameIsDrawnAgainOnlyWhenWhatItShowsChanged) {
    engine::World world;
    engine::Camera& camera = render_test::add_camera(world, Vec3::forward(), 60.0f);
    auto texture = texture_of(1, 1, {Color::red()});
    auto textured = std::make_shared<engine::Material>("Unlit/Texture");
    textured->set_main_texture(texture);
    add_quad(world, {-0.6f, 0, 2}, 1.0f, textured);  // left of centre
    engine::MaterialHandle coloured = add_quad(world, {0.6f, 0, 2}, 1.0f, color_material(Color::green()));
    engine::Object& right_quad = *world.root_objects().back();
    std::vector<render::UiDrawList> ui(1);
    add_ui_rect(ui[0], {0, 0, 0}, {4, 4, 0}, Color::blue());

    render::RenderTarget target(32, 32);
    ASSERT_TRUE(renderer().render_changed_frame(world, ui, target)) << "the first frame is drawn";
    EXPECT_FALSE(renderer().render_changed_frame(world, ui, target)) << "nothing changed";
    // Setting a property to the value it has, or running a frame, changes nothing.
    coloured->set_color("_Color", Color::green());
    world.run_frame(1.0f / 60.0f);
    EXPECT_FALSE(renderer().render_changed_frame(world, ui, target));
    EXPECT_TRUE(near(pixel(target.read_pixels(), 23, 16), Color::green())) << "the picture stays";

    struct Change {
        const char* what;
        std::function<void()> make;
        int x, y;  // a pixel that shows it
        Color want;
    };
    const std::vector<Change> changes = {
        {"a texture's pixels", [&] { texture->pixels = {255, 255, 0, 255}, ++texture->revision; }, 9, 16, Color(1, 1, 0)},
        {"a material's colour", [&] { coloured->set_color("_Color", Color::white()); }, 23, 16, Color::white()},
        {"a material's texture", [&] { textured->set_main_texture(texture_of(1, 1, {Color::blue()})); }, 9, 16,
         Color::blue()},
        {"an object moved", [&] { right_quad.transform().set_position({0.6f, 5, 2}); }, 23, 16, Color::black()},
        {"an object shown again", [&] { right_quad.transform().set_position({0.6f, 0, 2}); }, 23, 16, Color::white()},
        {"an object hidden", [&] { right_quad.set_active(false); }, 23, 16, Color::black()},
        {"the camera turned", [&] { camera.transform().set_rotation(engine::Quat::look_rotation({0, 0, -1})); }, 9, 16,
         Color::black()},
        {"the camera turned back", [&] { camera.transform().set_rotation(engine::Quat::look_rotation(Vec3::forward())); },
         9, 16, Color::blue()},
        {"the UI", [&] { ui[0].vertices[2].color = ui[0].vertices[1].color = ui[0].vertices[0].color =
                             ui[0].vertices[3].color = Color::red(); }, 1, 1, Color::red()},
        {"the camera's view", [&] { camera.field_of_view = 120.0f; }, 1, 1, Color::red()},
    };
    for (const Change& change : changes) {
        change.make();
        EXPECT_TRUE(renderer().render_changed_frame(world, ui, target)) << change.what;
        EXPECT_TRUE(near(pixel(target.read_pixels(), change.x, change.y), change.want)) << change.what;
        EXPECT_FALSE(renderer().render_changed_frame(world, ui, target)) << "after " << change.what;
    }

    // Another target, a lost picture, or a frame drawn in full elsewhere: drawn again.
    render::RenderTarget other(32, 32);
    EXPECT_TRUE(renderer().render_changed_frame(world, ui, other));
    EXPECT_TRUE(renderer().render_changed_frame(world, ui, target));
    renderer().invalidate_frame();
    EXPECT_TRUE(renderer().render_changed_frame(world, ui, target));
    // A camera that draws per eye (the VR view) draws every frame.
    renderer().set_stereo({true, 0.064f});
    camera.target_eye = engine::TargetEye::Both;
    EXPECT_TRUE(renderer().render_changed_frame(world, ui, target));
    EXPECT_TRUE(renderer().render_changed_frame(world, ui, target));
    camera.target_eye = engine::TargetEye::None;
    EXPECT_TRUE(renderer().render_changed_frame(world, ui, target));
    EXPECT_FALSE(renderer().render_changed_frame(world, ui, target));
}

// One block of storage that every texture of the test below lives in, so
// that each one made after a freed one has the freed one's address (its
// handle's bookkeeping lives elsewhere, as with any separately made object).
alignas(engine::Texture) unsigned char g_texture_slot[sizeof(engine::Texture)];

// A texture freed and a new one made at its address with the same revision
// is drawn, and shows its own texels: on a material (whose revision rises) and
// in a UI list (which holds nothing but the handle).
TEST_F(RendererTest, ATextureReplacedAtTheSameAddressIsDrawn) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    add_quad(world, {0, 0, 2}, 4.0f, material);
    std::vector<render::UiDrawList> ui(1);
    add_ui_rect(ui[0], {0, 0, 0}, {2, 2, 0}, Color::white());
    render::RenderTarget target(8, 8);
    auto in_slot = [](Color c) {
        return std::shared_ptr<engine::Texture>(new (g_texture_slot) engine::Texture(*texture_of(1, 1, {c})),
                                                [](engine::Texture* t) { t->~Texture(); });
    };
    for (bool on_material : {true, false}) {
        for (Color c : {Color::red(), Color::green(), Color::blue()}) {
            material->set_main_texture(nullptr);
            ui[0].commands[0].texture = nullptr;
            engine::TextureHandle texture = in_slot(c);
            ASSERT_EQ(static_cast<void*>(texture.get()), static_cast<void*>(g_texture_slot));
            if (on_material)
                material->set_main_texture(texture);
            else
                ui[0].commands[0].texture = texture;
            EXPECT_TRUE(renderer().render_changed_frame(world, ui, target)) << on_material;
            const engine::Texture seen = target.read_pixels();
            EXPECT_TRUE(near(pixel(seen, on_material ? 4 : 0, on_material ? 4 : 0), c)) << on_material;
        }
    }
    material->set_main_texture(nullptr);
    ui[0].commands[0].texture = nullptr;
}

// A texture that only the GPU needs gives its pixels up once uploaded, and
// still draws them, frame after frame, until new ones come.
TEST_F(RendererTest, ATextureFreedAfterUploadKeepsShowingItsTexels) {
    engine::World world;
    engine::Camera& camera = render_test::add_camera(world, Vec3::forward(), 60.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    auto texture = texture_of(2, 1, {Color::red(), Color::green()});
    texture->format = engine::TextureFormat::Rgb8;
    texture->pixels = {255, 0, 0, 0, 255, 0};
    texture->filter = engine::FilterMode::Point;
    texture->free_pixels_after_upload = true;
    material->set_main_texture(texture);
    add_quad(world, {0, 0, 1}, 1.0f, material);
    engine::Texture seen = render(world, 16, 16);
    EXPECT_TRUE(near(pixel(seen, 4, 8), Color::red()));
    EXPECT_TRUE(near(pixel(seen, 11, 8), Color::green()));
    EXPECT_TRUE(texture->pixels.empty());
    EXPECT_EQ(texture->pixels.capacity(), 0u) << "the memory itself is given back";

    camera.field_of_view = 61.0f;  // another frame of the same texture
    texture->filter = engine::FilterMode::Bilinear;
    seen = render(world, 16, 16);
    EXPECT_TRUE(near(pixel(seen, 2, 8), Color::red()));
    EXPECT_TRUE(near(pixel(seen, 13, 8), Color::green()));

    texture->pixels = {0, 0, 255, 0, 0, 255};
    ++texture->revision;
    seen = render(world, 16, 16);
    EXPECT_TRUE(near(pixel(seen, 2, 8), Color::blue()));
    EXPECT_TRUE(texture->pixels.empty());
    // Without the flag the pixels stay for whoever reads them.
    texture->free_pixels_after_upload = false;
    texture->pixels = {255, 255, 255, 255, 255, 255};
    ++texture->revision;
    seen = render(world, 16, 16);
    EXPECT_TRUE(near(pixel(seen, 2, 8), Color::white()));
    EXPECT_EQ(texture->pixels.size(), 6u);
}

}  // namespace
