// The scene sphere seen from its centre: the lobby's 128 tiles through the
// band shader, one panorama, and a panorama split across textures under a
// forced small size limit, probed at known view directions.
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

#include "base/log.h"
#include "core/player/ZarnMeshSplitter.h"
#include "engine/camera.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_fixtures.h"
#include "render/split_layout.h"
#include "render_fixture.h"
#include "support/temp_folder.h"

namespace {

using engine::Color;
using engine::Vec3;
using render_test::near;
using render_test::pixel;

constexpr float kPi = std::numbers::pi_v<float>;

// The view direction that sees texture coordinate (u, v) of the sphere.
Vec3 direction_of(float u, float v) {
    float longitude = (u - 0.5f) * 2.0f * kPi;
    float latitude = (v - 0.5f) * kPi;
    return {std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)};
}

Color tile_color(int n) {
    return Color::from_bytes(static_cast<uint8_t>((n % 16) * 16 + 8), static_cast<uint8_t>((n / 16) * 32 + 16),
                             static_cast<uint8_t>(200 - n));
}

void write_png(const std::string& path, int width, int height, auto color_at) {
    auto image = platform::Texture::create(width, height, platform::PixelFormat::Rgb8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Color c = color_at(x, y);
            image->set_pixel(x, y, {static_cast<uint8_t>(std::lround(c.r * 255)), static_cast<uint8_t>(std::lround(c.g * 255)),
                                    static_cast<uint8_t>(std::lround(c.b * 255)), 255});
        }
    auto png = platform::encode_png(*image);
    ASSERT_TRUE(png.ok());
    ASSERT_TRUE(platform::write_bytes_atomic(path, *png).ok());
}

class SphereRenderTest : public render_test::RenderTest {
protected:
    // The sphere object with its splitter; `single` keeps the mesh whole.
    ZarnMeshSplitter& add_sphere(bool single, const std::string& builtin_folder = "") {
        engine::Object& sphere = world_.create_object("Sphere");
        // Inactive while it is put together: the splitter wakes with its fields set.
        sphere.set_active(false);
        sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, 10.0f);
        auto& renderer = sphere.add_component<engine::MeshRenderer>();
        renderer.materials = {material_};
        renderer.set_enabled(!single);
        auto& splitter = sphere.add_component<ZarnMeshSplitter>(player::BuiltinImages(builtin_folder));
        splitter.use_single_image = single;
        splitter.sphere_material = material_;
        sphere.set_active(true);
        return splitter;
    }

    // The colour seen straight along (u, v) of the sphere.
    Color probe(float u, float v) {
        camera_->transform().set_rotation(engine::Quat::look_rotation(direction_of(u, v)));
        return pixel(render(world_, 9, 9), 4, 4);
    }

    engine::World world_;
    engine::Camera* camera_ = &render_test::add_camera(world_, Vec3::forward(), 2.0f);
    engine::MaterialHandle material_ = std::make_shared<engine::Material>("Unlit/Texture");
    test_support::TempFolder folder_;
};

TEST_F(SphereRenderTest, TheLobbySphereShowsEachOfItsTilesWhereItsNumberSays) {
    ASSERT_TRUE(platform::create_directories(folder_ / "MainMenuBG").ok());
    for (int n = 0; n < 128; ++n)
        write_png(folder_ / ("MainMenuBG/high_" + std::to_string(n) + ".png"), 4, 4, [n](int, int) { return tile_color(n); });
    // The split runs when the splitter wakes, which needs the mesh and renderer first.
    engine::Object& sphere = world_.create_object("Sphere");
    sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, 10.0f);
    auto& renderer = sphere.add_component<engine::MeshRenderer>();
    auto& splitter = sphere.add_component<ZarnMeshSplitter>(player::BuiltinImages(folder_.path()));
    ASSERT_TRUE(splitter._meshSplitted);
    splitter.Load_Lobby_Sphere_Images();
    ASSERT_EQ(renderer.materials.size(), 8u);

    int wrong = 0;
    for (int n = 0; n < 128; ++n) {
        int band = player::band_of_tile(n), position = player::position_of_tile(n);
        Color seen = probe((position + 0.5f) / 16.0f, (band + 0.5f) / 8.0f);
        if (!near(seen, tile_color(n))) {
            ADD_FAILURE() << "tile " << n << " (band " << band << ", position " << position << "): "
                          << near(seen, tile_color(n)).message();
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);

    camera_->field_of_view = 90.0f;
    camera_->transform().set_rotation(engine::Quat::identity());
    render_test::keep_screenshot(render(world_, 320, 180), "lobby_sphere_test_tiles");
}

TEST_F(SphereRenderTest, APanoramaShowsEachRegionInItsDirection) {
    // 16 x 8 blocks of 16 x 16 texels, each its own colour.
    write_png(folder_ / "scene.png", 256, 128, [](int x, int y) { return tile_color((y / 16) * 16 + x / 16); });
    ZarnMeshSplitter& splitter = add_sphere(true);
    splitter.Load_Image(folder_ / "scene.png");
    ASSERT_NE(material_->main_texture(), nullptr);
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 16; ++bx) {
            Color seen = probe((bx + 0.5f) / 16.0f, (by + 0.5f) / 8.0f);
            EXPECT_TRUE(near(seen, tile_color(by * 16 + bx))) << "block " << bx << "," << by;
        }
    camera_->field_of_view = 90.0f;
    camera_->transform().set_rotation(engine::Quat::identity());
    render_test::keep_screenshot(render(world_, 320, 180), "panorama_blocks");
}

// 16 x 8 blocks of flat colour as a JPEG `width` x `height` (top row first).
std::vector<uint8_t> block_jpeg(int width, int height) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The file's top row is the sphere's top: block row 7.
            const Color c = tile_color((7 - y * 8 / height) * 16 + x * 16 / width);
            for (float channel : {c.r, c.g, c.b}) rgb.push_back(static_cast<uint8_t>(std::lround(channel * 255)));
        }
    return image_fixtures::make_jpeg(width, height, rgb, 95);
}

// With a renderer drawing, a scene image goes to the GPU in bands while it
// decodes. 8192 texels wide it comes in bands of 64 rows: 200 rows are three
// whole bands and a part, and block rows of 25 rows straddle the bands; under
// a limit of 128 the tiles' rows straddle them as well.
TEST_F(SphereRenderTest, APanoramaUploadedWhileItDecodesShowsEachRegionInItsDirection) {
    ASSERT_TRUE(platform::write_bytes_atomic(folder_ / "scene.jpg", block_jpeg(8192, 200)).ok());
    ZarnMeshSplitter& splitter = add_sphere(true);
    for (int limit : {0, 128}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        reset_renderer();
        renderer(limit);
        splitter.Load_Image(folder_ / "scene.jpg");
        const engine::TextureHandle texture = material_->main_texture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 8192);
        EXPECT_EQ(texture->height, 200);
        // Never whole in memory: the pixels went to the GPU band by band.
        EXPECT_TRUE(texture->pixels.empty());
        for (int by = 0; by < 8; ++by)
            for (int bx = 0; bx < 16; ++bx) {
                Color seen = probe((bx + 0.5f) / 16.0f, (by + 0.5f) / 8.0f);
                EXPECT_TRUE(near(seen, tile_color(by * 16 + bx))) << "block " << bx << "," << by;
            }
        EXPECT_EQ(renderer().gpu_texture_count(), 1);
        if (limit == 0) {
            camera_->field_of_view = 90.0f;
            camera_->transform().set_rotation(engine::Quat::euler(-20.0f, 30.0f, 0.0f));
            render_test::keep_screenshot(render(world_, 320, 180), "panorama_uploaded_in_bands");
            camera_->field_of_view = 2.0f;
        }
    }
}

// A file that breaks after some bands went up is an error, as a file that
// does not decode at all: no texture, the sphere not shown, nothing of it
// kept on the GPU; the next image shows as usual.
TEST_F(SphereRenderTest, APanoramaThatBreaksWhileItUploadsShowsNothingOfIt) {
    const std::vector<uint8_t> jpeg = block_jpeg(8192, 200);
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 5));
    ASSERT_TRUE(platform::write_bytes_atomic(folder_ / "cut.jpg", cut).ok());
    ASSERT_TRUE(platform::write_bytes_atomic(folder_ / "scene.jpg", jpeg).ok());
    renderer();
    ZarnMeshSplitter& splitter = add_sphere(true);
    engine::MeshRenderer* sphere_renderer = splitter.object().get_component<engine::MeshRenderer>();
    {
        base::LogCapture log;
        splitter.Load_Image(folder_ / "cut.jpg");
        EXPECT_TRUE(log.contains("360 IMAGE COULD NOT BE DECODED"));
    }
    EXPECT_EQ(material_->main_texture(), nullptr);
    EXPECT_FALSE(sphere_renderer->enabled());
    EXPECT_EQ(renderer().gpu_texture_count(), 0);
    EXPECT_TRUE(near(probe(0.5f, 0.9f), Color::black(), 0.0f));

    splitter.Load_Image(folder_ / "scene.jpg");
    EXPECT_TRUE(sphere_renderer->enabled());
    EXPECT_TRUE(near(probe(0.5f / 16.0f, 7.5f / 8.0f), tile_color(7 * 16)));
    EXPECT_EQ(renderer().gpu_texture_count(), 1);
}

// Decoded ahead while the scene waits, its bands go up at the frames before
// it is asked for; asked for, it shows when whole, the error path when the
// file broke part-way, and another file when another is asked for.
TEST_F(SphereRenderTest, APanoramaDecodedAheadGoesUpAtTheFramesBeforeItShows) {
    const std::vector<uint8_t> jpeg = block_jpeg(8192, 200);
    ASSERT_TRUE(platform::write_bytes_atomic(folder_ / "scene.jpg", jpeg).ok());
    ASSERT_TRUE(platform::write_bytes_atomic(
                    folder_ / "cut.jpg",
                    std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 5)))
                    .ok());
    write_png(folder_ / "other.png", 256, 128, [](int x, int y) { return tile_color((y / 16) * 16 + x / 16); });
    renderer();
    ZarnMeshSplitter& splitter = add_sphere(true);
    engine::MeshRenderer* sphere_renderer = splitter.object().get_component<engine::MeshRenderer>();
    struct Case {
        const char* ahead;
        const char* shown;
        int frames;  // drawn between the two
        bool shows;
    };
    for (const Case& c : {Case{"scene.jpg", "scene.jpg", 6, true}, Case{"scene.jpg", "scene.jpg", 0, true},
                          Case{"cut.jpg", "cut.jpg", 6, false}, Case{"scene.jpg", "other.png", 2, true}}) {
        SCOPED_TRACE(std::string(c.ahead) + " ahead, " + c.shown + " shown after " + std::to_string(c.frames) +
                     " frames");
        material_->set_main_texture(nullptr);
        sphere_renderer->set_enabled(false);
        splitter.Decode_Image_Ahead(folder_ / c.ahead);
        for (int i = 0; i < c.frames; ++i) render(world_, 9, 9);
        base::LogCapture log;
        splitter.Load_Image(folder_ / c.shown);
        EXPECT_EQ(sphere_renderer->enabled(), c.shows);
        if (!c.shows) {
            EXPECT_TRUE(log.contains("360 IMAGE COULD NOT BE DECODED"));
            EXPECT_EQ(material_->main_texture(), nullptr);
            EXPECT_EQ(renderer().gpu_texture_count(), 0);
            EXPECT_TRUE(near(probe(0.5f, 0.9f), Color::black(), 0.0f));
            continue;
        }
        ASSERT_NE(material_->main_texture(), nullptr);
        EXPECT_EQ(material_->main_texture()->width, std::string(c.shown) == "scene.jpg" ? 8192 : 256);
        for (auto [bx, by] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{15, 7}, std::pair{9, 6}})
            EXPECT_TRUE(near(probe((bx + 0.5f) / 16.0f, (by + 0.5f) / 8.0f), tile_color(by * 16 + bx)))
                << "block " << bx << "," << by;
        EXPECT_EQ(renderer().gpu_texture_count(), 1);
    }
}

// A scene that goes while its image still decodes ahead takes the decode
// with it: nothing of it is left on the GPU or running, and the next scene's
// image shows.
TEST_F(SphereRenderTest, ASceneThatGoesWhileItsImageDecodesAheadLeavesNothingOfIt) {
    ASSERT_TRUE(platform::write_bytes_atomic(folder_ / "scene.jpg", block_jpeg(8192, 200)).ok());
    renderer();
    for (int frames : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(frames) + " frames before it goes");
        {
            engine::World scene;
            engine::Object& sphere = scene.create_object("Sphere");
            sphere.set_active(false);
            sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(16, 8, 10.0f);
            sphere.add_component<engine::MeshRenderer>().materials = {material_};
            auto& splitter = sphere.add_component<ZarnMeshSplitter>();
            splitter.use_single_image = true;
            splitter.sphere_material = material_;
            sphere.set_active(true);
            splitter.Decode_Image_Ahead(folder_ / "scene.jpg");
            for (int i = 0; i < frames; ++i) render(scene, 9, 9);
        }
        render(world_, 9, 9);
        EXPECT_EQ(renderer().gpu_texture_count(), 0);
    }
    ZarnMeshSplitter& splitter = add_sphere(true);
    splitter.Decode_Image_Ahead(folder_ / "scene.jpg");
    render(world_, 9, 9);
    splitter.Load_Image(folder_ / "scene.jpg");
    EXPECT_TRUE(near(probe(0.5f / 16.0f, 7.5f / 8.0f), tile_color(7 * 16)));
}

TEST_F(SphereRenderTest, APanoramaAboveTheTextureLimitIsSplitWithoutASeam) {
    // Per-texel noise: a tile off by one texel, or a clamp at a tile edge,
    // changes the sample by far more than the tolerance.
    auto texture = std::make_shared<engine::Texture>();
    texture->name = "noise";
    texture->width = 256;
    texture->height = 128;
    texture->format = engine::TextureFormat::Rgb8;
    std::mt19937 random(3);
    for (int i = 0; i < 256 * 128 * 3; ++i) texture->pixels.push_back(static_cast<uint8_t>(random() & 0xFF));
    material_->set_main_texture(texture);
    add_sphere(true).Enable_MeshRenderer();

    // 64: 5 x 3 tiles in one pass; 40: 7 x 4 tiles, drawn in two passes.
    for (int limit : {64, 40}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        // Seams where the tile choice flips: texel k * (limit - 1) + 0.5.
        render::SplitLayout layout = render::split_layout(256, 128, limit);
        std::vector<std::pair<float, float>> probes;
        for (int k = 1; k < layout.x.count; ++k)
            for (float side : {-1.2f, -0.3f, 0.3f, 1.2f})
                for (float v : {0.31f, 0.52f, 0.74f}) probes.push_back({(k * layout.x.stride + 0.5f + side) / 256.0f, v});
        for (int k = 1; k < layout.y.count; ++k)
            for (float side : {-1.2f, -0.3f, 0.3f, 1.2f})
                for (float u : {0.23f, 0.61f}) probes.push_back({u, (k * layout.y.stride + 0.5f + side) / 128.0f});

        std::vector<Color> whole;
        reset_renderer();
        for (auto [u, v] : probes) whole.push_back(probe(u, v));
        reset_renderer();
        ASSERT_EQ(renderer(limit).max_texture_size(), limit);
        for (std::size_t i = 0; i < probes.size(); ++i) {
            Color split = probe(probes[i].first, probes[i].second);
            EXPECT_TRUE(near(split, whole[i], 2.0f / 255.0f)) << "u " << probes[i].first << ", v " << probes[i].second;
        }
        EXPECT_EQ(renderer().gpu_texture_count(), 1);
        // Every tile's texels, the shared ones counted in both tiles.
        std::uint64_t texels = 0;
        for (int ty = 0; ty < layout.y.count; ++ty)
            for (int tx = 0; tx < layout.x.count; ++tx)
                texels += static_cast<std::uint64_t>(layout.x.size(tx)) * static_cast<std::uint64_t>(layout.y.size(ty));
        EXPECT_EQ(renderer().gpu_texture_bytes(), texels * 4);
        // And the whole sphere drawn: no pixel left at the clear colour.
        camera_->field_of_view = 100.0f;
        camera_->transform().set_rotation(engine::Quat::euler(-20.0f, 30.0f, 0.0f));
        engine::Texture image = render(world_, 96, 64);
        int uncovered = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) uncovered += image.pixels[(static_cast<std::size_t>(y) * 96 + x) * 4 + 3] == 255 &&
                                                               near(pixel(image, x, y), Color::black(), 0.0f) ? 1 : 0;
        EXPECT_EQ(uncovered, 0);
        camera_->field_of_view = 2.0f;
    }
}

TEST_F(SphereRenderTest, TheBuiltInLobbyTilesShowSkyAboveAndFloorBelow) {
    engine::Object& sphere = world_.create_object("Sphere");
    sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, 10.0f);
    sphere.add_component<engine::MeshRenderer>();
    auto& splitter = sphere.add_component<ZarnMeshSplitter>(player::BuiltinImages(VIEWER_LOBBY_RESOURCES));
    base::LogCapture log;
    splitter.Load_Lobby_Sphere_Images();
    EXPECT_FALSE(log.contains("Could not load"));
    for (float u : {0.1f, 0.4f, 0.6f, 0.9f}) {
        Color sky = probe(u, 0.8f), floor = probe(u, 0.2f);
        EXPECT_GT(sky.b, sky.r + 0.1f) << "u " << u;
        EXPECT_LT(floor.b, floor.r) << "u " << u;
    }
    camera_->field_of_view = 90.0f;
    for (auto [name, yaw] : {std::pair{"lobby_sphere_north", 0.0f}, std::pair{"lobby_sphere_east", 90.0f}}) {
        camera_->transform().set_rotation(engine::Quat::euler(-10.0f, yaw, 0.0f));
        engine::Texture image = render(world_, 640, 360);
        render_test::keep_screenshot(image, name);
        // The clear colour nowhere: every pixel on a band edge belongs to some band.
        int uncovered = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) uncovered += near(pixel(image, x, y), Color::black(), 0.02f) ? 1 : 0;
        EXPECT_EQ(uncovered, 0) << name;
    }
}

}  // namespace
