// The scene sphere: cutting the mesh into bands, the tile numbering, and the
// three loaders (one image, tile files, built-in tiles) with their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/player/ZarnMeshSplitter.h"
#include "core/shell/Notify.h"
#include "core/shell/notification_prefab.h"
#include "engine/mesh_shapes.h"
#include "engine/world.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// The colour that encodes tile n in the generated tile files.
platform::Color32 tile_color(int n) {
    // Red carries the position in the band and green the row of sixteen: tile 113 has 113 % 16 = 1
    // and 113 / 16 = 7, giving red 24 and green 240. Neighbouring values lie at least 16 apart, so
    // a small JPEG error cannot turn one tile into another.
    return {static_cast<uint8_t>((n % 16) * 16 + 8), static_cast<uint8_t>((n / 16) * 32 + 16), 160, 255};
}

// Replaces a file that is already there, which the decode-ahead test uses to change a picture
// under the same path. The folder has to exist.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One flat colour, so JPEG compression shifts the values by a few levels at most and any pixel can
// be compared.
std::vector<uint8_t> solid_jpeg(platform::Color32 c, int size = 4) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < size * size; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    return image_fixtures::make_jpeg(size, size, rgb);
}

// PNG is lossless, so tests may compare these colours exactly.
std::vector<uint8_t> solid_png(platform::Color32 c, int width, int height) {
    auto image = platform::Texture::create(width, height, platform::PixelFormat::Rgb8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->set_pixel(x, y, c);
    return *platform::encode_png(*image);
}

// 128 tile files "high_<n>.jpg" in `folder`, leaving out `skip`.
void write_tile_jpegs(const std::string& folder, const std::vector<int>& skip = {}) {
    // A number in `skip` leaves a gap in the set while the other files keep their own numbers.
    for (int n = 0; n < 128; ++n)
        if (std::find(skip.begin(), skip.end(), n) == skip.end())
            write_file(folder + "/high_" + std::to_string(n) + ".jpg", solid_jpeg(tile_color(n)));
}

// Counts lines, not occurrences: a line that holds the fragment twice counts once.
int count_lines(const base::LogCapture& capture, const std::string& fragment) {
    int count = 0;
    for (const std::string& line : capture.texts()) count += line.find(fragment) != std::string::npos ? 1 : 0;
    return count;
}

// The defaults describe the ordinary case, a tiled sphere with a notification panel; a test
// changes just the field it is about.
struct SceneSetup {
    bool use_single_image = false;
    bool with_notify = true;
    // Evaluated for each SceneSetup, so tests do not share a mesh. They must not, because the
    // splitter cuts the mesh in place.
    engine::MeshHandle mesh = engine::make_uv_sphere(64, 32, 10.0f);
    std::string builtin_folder;
};

// A world whose scene holds the sphere (renderer disabled, as the player
// scene builds it), a hidden hotspot container and the scene's panel.
class SphereTest : public ::testing::Test {
protected:
    void build(SceneSetup setup = {}) {
        // `setup` is captured by value because the world keeps the builder after build() has
        // returned.
        world_.register_scene(1, [this, setup](engine::World& w) {
            engine::Object& sphere = w.create_object("Sphere");
            // The mesh has to be in the filter before the splitter is added, since the splitter
            // cuts what it finds there.
            sphere.add_component<engine::MeshFilter>().mesh = setup.mesh;
            renderer_ = &sphere.add_component<engine::MeshRenderer>();
            // Starts disabled so that enabled() later tells whether a loader showed the sphere;
            // the hidden container below serves the same purpose.
            renderer_->set_enabled(false);
            engine::Object& container = w.create_object("hotspot_container");
            container.set_active(false);
            container_ = &container;
            splitter_ = &sphere.add_component<ZarnMeshSplitter>(player::BuiltinImages(setup.builtin_folder));
            // Set after add_component and still in time: during a scene load the cut waits until
            // the builder is done. In a world that is already running, as in the split table
            // below, the cut happens inside add_component.
            splitter_->use_single_image = setup.use_single_image;
            splitter_->hotspot_container = container;
            splitter_->sphere_material = std::make_shared<engine::Material>("Unlit/Texture");
            if (setup.with_notify) panel_ = &shell::build_notification_panel(w, nullptr, {});
        });
        // Runs the builder, which fills renderer_, container_, splitter_ and panel_; the helpers
        // below rely on them.
        ASSERT_TRUE(world_.load_scene_now(1).ok());
    }

    // Null for a band that is cut but has not been given a material yet. On an uncut mesh the
    // material list is empty and at() throws.
    engine::Material* band(int b) { return renderer_->materials.at(static_cast<std::size_t>(b)).get(); }
    // Needs the panel to be open as well as the text to match, so closing the panel is enough to
    // reset this between cases.
    bool error_14_shown() {
        return panel_ && panel_->notification_panel->active_self() &&
               panel_->info_txt->text == Notify::Error_Text("14");
    }

    engine::World world_;
    // These pointers refer to objects owned by world_ and stay null until build() has run; panel_
    // also stays null when the setup asks for no panel.
    engine::MeshRenderer* renderer_ = nullptr;
    engine::Object* container_ = nullptr;
    ZarnMeshSplitter* splitter_ = nullptr;
    Notify* panel_ = nullptr;
    test_support::TempFolder folder_;
};

// ---- split ----

struct SplitCase {
    const char* name;
    std::vector<float> v;                       // one v per vertex (u = 0.5)
    std::vector<uint32_t> triangles;
    std::vector<std::vector<uint32_t>> bands;  // expected sub-meshes 0..7
};

// A vertex belongs to row floor(v * 8), with v = 1.0 counted in row 7 and negative v in no row. A
// face is copied whole into the row of each of its corners: 0.3 * 8 = 2.4 and 0.4 * 8 = 3.2, so
// that face appears in rows 2 and 3.
TEST_F(SphereTest, SplitPutsEachFaceIntoEveryRowItTouches) {
    const std::vector<SplitCase> cases = {
        {"inside row 2", {0.26f, 0.3f, 0.36f}, {0, 1, 2}, {{}, {}, {0, 1, 2}, {}, {}, {}, {}, {}}},
        {"rows 2 and 3", {0.3f, 0.4f, 0.3f}, {0, 1, 2}, {{}, {}, {0, 1, 2}, {0, 1, 2}, {}, {}, {}, {}}},
        {"v = 1.0 is row 7", {0.9f, 1.0f, 0.95f}, {0, 1, 2}, {{}, {}, {}, {}, {}, {}, {}, {0, 1, 2}}},
        {"negative v only is dropped", {-0.1f, -0.2f, -0.05f}, {0, 1, 2}, {{}, {}, {}, {}, {}, {}, {}, {}}},
        {"negative and row 0", {-0.1f, 0.05f, 0.1f}, {0, 1, 2}, {{0, 1, 2}, {}, {}, {}, {}, {}, {}, {}}},
        {"three rows, order kept",
         {0.13f, 0.3f, 0.45f, 0.14f, 0.15f, 0.16f},
         {3, 4, 5, 0, 1, 2, 4, 3, 5},
         {{}, {3, 4, 5, 0, 1, 2, 4, 3, 5}, {0, 1, 2}, {0, 1, 2}, {}, {}, {}, {}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = std::make_shared<engine::Mesh>();
        std::vector<Vec3> positions;
        std::vector<Vec2> uv;
        for (std::size_t i = 0; i < c.v.size(); ++i) {
            // x is the vertex index, so the comparison of positions further down would notice a
            // reordered or duplicated vertex.
            positions.push_back({static_cast<float>(i), 1.0f, 2.0f});
            uv.push_back({0.5f, c.v[i]});
        }
        mesh->set_vertices(positions);
        mesh->set_uv(uv);
        // Normals are supplied just so that their absence after the cut means something.
        mesh->set_normals(std::vector<Vec3>(positions.size(), Vec3::up()));
        mesh->set_triangles(0, c.triangles);

        // A world for each case: the splitter of the previous case is gone with its world, and a
        // second live instance would remove itself instead of cutting.
        engine::World world;
        engine::Object& o = world.create_object("Sphere");
        o.add_component<engine::MeshFilter>().mesh = mesh;
        auto& renderer = o.add_component<engine::MeshRenderer>();
        auto& splitter = o.add_component<ZarnMeshSplitter>();
        EXPECT_TRUE(splitter._meshSplitted);
        // Eight sub-meshes are expected even when some or all are empty. This is fatal because the
        // loop below indexes all eight.
        ASSERT_EQ(mesh->sub_mesh_count(), 8);
        for (int b = 0; b < 8; ++b) EXPECT_EQ(mesh->triangles(b), c.bands[static_cast<std::size_t>(b)]) << "band " << b;
        EXPECT_EQ(mesh->vertices(), positions);
        EXPECT_TRUE(std::equal(mesh->uv().begin(), mesh->uv().end(), uv.begin(), uv.end()));
        EXPECT_TRUE(mesh->normals().empty());  // not restored
        // One material slot for each band, matching the sub-meshes by index.
        EXPECT_EQ(renderer.materials.size(), 8u);
    }
}

TEST_F(SphereTest, SplitLeavesMeshesWithoutVerticesOrTrianglesAlone) {
    auto empty = std::make_shared<engine::Mesh>();
    auto no_triangles = std::make_shared<engine::Mesh>();
    no_triangles->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    no_triangles->set_uv({{0, 0}, {1, 0}, {0, 1}});
    // The three cases are no vertices, vertices without triangles, and a filter with no mesh at
    // all.
    for (const engine::MeshHandle& mesh : {empty, no_triangles, engine::MeshHandle{}}) {
        engine::World world;
        engine::Object& o = world.create_object("Sphere");
        o.add_component<engine::MeshFilter>().mesh = mesh;
        auto& renderer = o.add_component<engine::MeshRenderer>();
        auto& splitter = o.add_component<ZarnMeshSplitter>();
        EXPECT_FALSE(splitter._meshSplitted);
        EXPECT_TRUE(renderer.materials.empty());
        if (mesh) {
            // The original single sub-mesh is still there, so the mesh was not touched.
            EXPECT_EQ(mesh->sub_mesh_count(), 1);
        }
        // The file loader needs the cut: nothing happens.
        splitter.Load_Images(folder_.path() + "/");
        EXPECT_TRUE(renderer.materials.empty());
    }
}

TEST_F(SphereTest, SplitOfAUvSphereFillsEveryBandKeepingFaceOrder) {
    SceneSetup setup;
    engine::MeshHandle source = engine::make_uv_sphere(64, 32, 10.0f);
    // Copies taken before build(), because the cut rewrites the source mesh itself and nothing
    // would be left to compare with.
    const std::vector<uint32_t> triangles = source->triangles(0);
    const std::vector<Vec3> positions = source->vertices();
    const std::vector<Vec2> uv = source->uv();
    setup.mesh = source;
    build(setup);
    ASSERT_TRUE(splitter_->_meshSplitted);
    EXPECT_EQ(source->vertices(), positions);
    for (int b = 0; b < 8; ++b) {
        // The lookup in this loop only moves forward through the source faces. A face that comes
        // too early in the band cannot be found again, and the search then runs off the end of the
        // list.
        const auto& sub = source->triangles(b);
        ASSERT_FALSE(sub.empty()) << "band " << b;
        // 64 x 32 quads: 4 rings a band, 2 triangles a quad, and the faces
        // whose top corners lie on the band's upper ring also reach the next.
        std::size_t face = 0;
        std::size_t previous = 0;
        for (std::size_t i = 0; i < sub.size(); i += 3) {
            // Find the face in the source after the previous one: order kept.
            while (face < triangles.size() &&
                   !(triangles[face] == sub[i] && triangles[face + 1] == sub[i + 1] && triangles[face + 2] == sub[i + 2]))
                face += 3;
            ASSERT_LT(face, triangles.size()) << "band " << b << " face out of order";
            EXPECT_GE(face, previous);
            previous = face;
            // Steps past the matched face, so one source face cannot account for two faces of the
            // same band.
            face += 3;
        }
    }
    EXPECT_TRUE(std::equal(source->uv().begin(), source->uv().end(), uv.begin(), uv.end()));

    // Cutting again (split is callable by name) leaves the bands as they are.
    std::vector<std::vector<uint32_t>> bands;
    // Copies rather than references, otherwise the second cut would be compared with itself.
    for (int b = 0; b < 8; ++b) bands.push_back(source->triangles(b));
    EXPECT_TRUE(splitter_->call_method("split"));
    for (int b = 0; b < 8; ++b) EXPECT_EQ(source->triangles(b), bands[static_cast<std::size_t>(b)]);
}

// ---- tile numbering ----

TEST(ZarnTiles, NumberingRunsFromTheTopBandDown) {
    struct Row {
        int band, position, tile;
    };
    // The rows follow tile = (7 - band) * 16 + position: band 3, position 5 gives 4 * 16 + 5 = 69.
    // Backwards, 69 / 16 = 4 gives band 3 and 69 % 16 = 5 the position.
    for (Row r : {Row{0, 0, 112}, Row{0, 15, 127}, Row{1, 0, 96}, Row{7, 0, 0}, Row{7, 15, 15}, Row{3, 5, 69}}) {
        EXPECT_EQ(player::tile_number(r.band, r.position), r.tile);
        EXPECT_EQ(player::band_of_tile(r.tile), r.band);
        EXPECT_EQ(player::position_of_tile(r.tile), r.position);
    }
    // 8 * 16 calls have to fill 128 slots, so a full vector means that no two pairs share a tile.
    // at() throws on a number outside the range.
    std::vector<bool> seen(128, false);
    for (int b = 0; b < 8; ++b)
        for (int c = 0; c < 16; ++c) seen.at(static_cast<std::size_t>(player::tile_number(b, c))) = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
}

// ---- Load_Images ----

TEST_F(SphereTest, LoadImagesGivesEveryBandItsSixteenTiles) {
    build();
    write_tile_jpegs(folder_.path());
    base::LogCapture log;
    splitter_->Load_Images(folder_.path() + "/");
    for (int b = 0; b < 8; ++b) {
        engine::Material* m = band(b);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->shader(), "Unlit/ZarnShader");
        // Each material carries its band index, which has to agree with the sub-mesh it is drawn
        // on.
        EXPECT_EQ(m->get_int("_step"), b);
        for (int c = 0; c < 16; ++c) {
            engine::TextureHandle t = m->get_texture("_ClipTexture" + std::to_string(c));
            ASSERT_NE(t, nullptr) << b << "," << c;
            EXPECT_EQ(t->format, engine::TextureFormat::Rgb8);
            EXPECT_FALSE(t->mipmaps);
            EXPECT_EQ(t->filter, engine::FilterMode::Trilinear);
            EXPECT_EQ(t->wrap, engine::WrapMode::Clamp);
            platform::Color32 want = tile_color(player::tile_number(b, c));
            // The tolerance of 6 allows for JPEG loss and stays well below the step of 16 between
            // neighbouring reds, so a swapped tile would fail here.
            EXPECT_NEAR(t->pixels[0], want.r, 6);
            EXPECT_NEAR(t->pixels[1], want.g, 6);
        }
    }
    EXPECT_TRUE(renderer_->enabled());
    EXPECT_TRUE(container_->active_self());
    EXPECT_FALSE(panel_->notification_panel->active_self());
}

TEST_F(SphereTest, LoadImagesSkipsTheRestOfABandAfterAMissingTile) {
    build();
    // Tile 113 is band 0, position 1, so position 0 is loaded before the gap and positions 1 to 15
    // are left without a texture.
    write_tile_jpegs(folder_.path(), {113});
    base::LogCapture log;
    splitter_->Load_Images(folder_.path() + "/");
    EXPECT_NE(band(0)->get_texture("_ClipTexture0"), nullptr);  // tile 112
    for (int c = 1; c < 16; ++c) EXPECT_EQ(band(0)->get_texture("_ClipTexture" + std::to_string(c)), nullptr);
    for (int b = 1; b < 8; ++b) EXPECT_EQ(band(b)->textures().size(), 16u) << "band " << b;
    // One line although fifteen textures are absent: the loader leaves the band at the first
    // failure and goes on with the next.
    EXPECT_EQ(count_lines(log, "Sphere tile missing"), 1);
    EXPECT_TRUE(error_14_shown());
    // A missing tile reports error 14 but does not keep the sphere or its hotspots hidden.
    EXPECT_TRUE(renderer_->enabled());
    EXPECT_TRUE(container_->active_self());
}

TEST_F(SphereTest, LoadImagesOnAFolderWithoutTilesReportsEachBandAndStillShows) {
    build();
    base::LogCapture log;
    splitter_->Load_Images(folder_.path() + "/");
    // Eight lines, not 128, since each band stops at its first tile. The materials still get their
    // _step below.
    EXPECT_EQ(count_lines(log, "Sphere tile missing"), 8);
    EXPECT_TRUE(error_14_shown());
    for (int b = 0; b < 8; ++b) EXPECT_EQ(band(b)->get_int("_step"), b);
    EXPECT_TRUE(renderer_->enabled());
}

TEST_F(SphereTest, AnUndecodableTileIsReportedLikeAMissingOne) {
    build();
    write_tile_jpegs(folder_.path());
    write_file(folder_ / "high_40.jpg", {0xFF, 0xD8, 0xFF, 0x00, 0x01});  // band 5, position 8
    base::LogCapture log;
    splitter_->Load_Images(folder_.path() + "/");
    EXPECT_EQ(count_lines(log, "Sphere tile missing"), 1);
    EXPECT_TRUE(error_14_shown());
    // Positions 0 to 7 were loaded before the broken tile at position 8; the band beside it is
    // complete.
    EXPECT_EQ(band(5)->textures().size(), 8u);
    EXPECT_EQ(band(4)->textures().size(), 16u);
}

TEST_F(SphereTest, LoadImagesWithoutAPanelWritesTheWarning) {
    SceneSetup setup;
    setup.with_notify = false;
    build(setup);
    base::LogCapture log;
    splitter_->Load_Images(folder_.path() + "/");
    // Each of the eight bands fails once and tries to show the error, so the warning is written
    // eight times.
    EXPECT_EQ(count_lines(log, "WARNING: Notify instance is missing, error display failed!"), 8);
}

TEST_F(SphereTest, LoadImagesOnAnEmptyPathOrAnUncutMeshDoesNothing) {
    build();
    write_tile_jpegs(folder_.path());
    splitter_->Load_Images("");
    // The slots exist since the cut but hold no material, so the loader returned before it created
    // one.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(band(b), nullptr);
    EXPECT_FALSE(renderer_->enabled());

    // A second world while splitter_ is still alive in the first, which is what makes the new
    // splitter the surplus one.
    engine::World world;
    engine::Object& o = world.create_object("Single");
    o.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(16, 8, 1.0f);
    auto& renderer = o.add_component<engine::MeshRenderer>();
    renderer.set_enabled(false);
    auto& single = o.add_component<ZarnMeshSplitter>();  // a second instance: removes itself
    // The object is only marked for removal, so the component can still be called in the lines
    // below.
    EXPECT_TRUE(o.destroying());
    EXPECT_EQ(ZarnMeshSplitter::ins.get(), splitter_);
    single.use_single_image = true;
    single.Load_Images(folder_.path() + "/");
    // All 128 tiles are in the folder, so it is the uncut mesh that stops the loader.
    EXPECT_TRUE(renderer.materials.empty());
}

TEST_F(SphereTest, ReloadingTilesReleasesTheEarlierTextures) {
    build();
    write_tile_jpegs(folder_.path());
    splitter_->Load_Images(folder_.path() + "/");
    // A weak pointer, as a handle held by the test would itself keep the texture alive. The check
    // that follows proves that the material owns it before the reload.
    std::weak_ptr<engine::Texture> first = band(3)->get_texture("_ClipTexture4");
    ASSERT_FALSE(first.expired());
    splitter_->Load_Images(folder_.path() + "/");
    EXPECT_TRUE(first.expired());
}

// ---- Load_Image ----

TEST_F(SphereTest, LoadImageMakesTheSceneImageTheMainTexture) {
    SceneSetup setup;
    setup.use_single_image = true;
    build(setup);
    // With a single image the sphere keeps its one sub-mesh, and the picture goes to
    // sphere_material instead of the band materials.
    EXPECT_FALSE(splitter_->_meshSplitted);
    write_file(folder_ / "scene.png", solid_png({10, 200, 30, 255}, 64, 32));
    splitter_->Load_Image(folder_ / "scene.png");
    engine::TextureHandle t = splitter_->sphere_material->main_texture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->height, 32);
    EXPECT_EQ(t->format, engine::TextureFormat::Rgb8);
    // 64 * 32 pixels of three bytes make 6144, so the rows carry no padding.
    EXPECT_EQ(t->pixels.size(), 64u * 32u * 3u);
    EXPECT_FALSE(t->mipmaps);
    EXPECT_EQ(t->filter, engine::FilterMode::Bilinear);
    EXPECT_EQ(t->wrap, engine::WrapMode::Clamp);
    EXPECT_EQ(t->pixels[1], 200);
    EXPECT_TRUE(renderer_->enabled());
    EXPECT_TRUE(container_->active_self());

    // A new scene image replaces the earlier one, which goes.
    std::weak_ptr<engine::Texture> old = t;
    // The test's own handle must go first, or the old texture could not expire whatever the loader
    // does.
    t.reset();
    splitter_->Load_Image(folder_ / "scene.png");
    EXPECT_TRUE(old.expired());
}

TEST_F(SphereTest, LoadImageOfAMissingOrUndecodableFileShowsError14AndShowsNothing) {
    SceneSetup setup;
    setup.use_single_image = true;
    build(setup);
    write_file(folder_ / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
    write_file(folder_ / "text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    // A header above 16384 x 8192 is refused before any pixel is allocated.
    image_fixtures::PngHeader huge;
    huge.width = 20000;
    huge.height = 10000;
    write_file(folder_ / "huge.png", image_fixtures::make_png(huge, {}));
    // Makes the second case a folder that exists: a path naming a folder has to be treated as a
    // missing image, not as one that cannot be decoded.
    ASSERT_TRUE(platform::create_directories(folder_ / "media/Scene").ok());
    struct Case {
        std::string path;
        const char* log_line;
    };
    // The log fragments have to match the loader's text letter for letter, spelling included.
    for (const Case& c : {Case{folder_ / "missing.jpg", "360 IMAGE DOESEN'T EXIST"},
                          Case{folder_ / "media/Scene/", "360 IMAGE DOESEN'T EXIST"},
                          Case{folder_ / "broken.jpg", "360 IMAGE COULD NOT BE DECODED"},
                          Case{folder_ / "text.png", "360 IMAGE COULD NOT BE DECODED"},
                          Case{folder_ / "huge.png", "360 IMAGE COULD NOT BE DECODED"}}) {
        SCOPED_TRACE(c.path);
        // The panel stays open after a failure, so without this the error of one case would
        // satisfy the check of the next.
        panel_->Close_Notification_Panel();
        base::LogCapture log;
        splitter_->Load_Image(c.path);
        EXPECT_TRUE(log.contains(c.log_line));
        EXPECT_TRUE(error_14_shown());
        // None of the cases succeeds, so a texture here would have come from a failed load.
        EXPECT_EQ(splitter_->sphere_material->main_texture(), nullptr);
        EXPECT_FALSE(renderer_->enabled());
        EXPECT_FALSE(container_->active_self());
    }
}

// A scene image decoded ahead is the one shown when Load_Image asks for the
// same path; another path, or a file gone or broken meanwhile, is handled as
// without the decode ahead.
TEST_F(SphereTest, AnImageDecodedAheadIsShownOnlyForItsOwnPath) {
    SceneSetup setup;
    setup.use_single_image = true;
    build(setup);
    // The two pictures differ in size and in green, so the result shows which file it came from.
    write_file(folder_ / "first.png", solid_png({10, 200, 30, 255}, 64, 32));
    write_file(folder_ / "second.png", solid_png({200, 10, 90, 255}, 32, 16));
    write_file(folder_ / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
    write_file(folder_ / "goes.png", solid_png({1, 2, 3, 255}, 8, 4));
    struct Case {
        std::string ahead;
        std::string shown;
        bool remove_before_show;
        int width;  // 0: error 14, nothing shown
        uint8_t green;
        const char* log_line;
    };
    for (const Case& c :
         {Case{folder_ / "first.png", folder_ / "first.png", false, 64, 200, "scene image shown"},
          Case{folder_ / "first.png", folder_ / "second.png", false, 32, 10, "scene image shown"},
          Case{folder_ / "broken.jpg", folder_ / "broken.jpg", false, 0, 0, "360 IMAGE COULD NOT BE DECODED"},
          Case{folder_ / "missing.png", folder_ / "missing.png", false, 0, 0, "360 IMAGE DOESEN'T EXIST"},
          Case{folder_ / "goes.png", folder_ / "goes.png", true, 0, 0, "360 IMAGE DOESEN'T EXIST"}}) {
        SCOPED_TRACE(c.ahead + " then " + c.shown);
        panel_->Close_Notification_Panel();
        // Clears the picture of the previous case; the failing cases expect null here.
        splitter_->sphere_material->set_main_texture(nullptr);
        splitter_->Decode_Image_Ahead(c.ahead);
        // The picture may already be decoded by now, yet the case expects the missing-file error,
        // so Load_Image has to look for the file itself.
        if (c.remove_before_show) std::remove(c.ahead.c_str());
        // Started after the decode ahead, so the expected line must be written during Load_Image.
        base::LogCapture log;
        splitter_->Load_Image(c.shown);
        EXPECT_TRUE(log.contains(c.log_line));
        engine::TextureHandle t = splitter_->sphere_material->main_texture();
        if (c.width == 0) {
            EXPECT_TRUE(error_14_shown());
            EXPECT_EQ(t, nullptr);
            continue;
        }
        EXPECT_FALSE(error_14_shown());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->format, engine::TextureFormat::Rgb8);
        // The shown pictures are twice as wide as high: width 32 gives 32 * 16 * 3 = 1536 bytes.
        ASSERT_EQ(t->pixels.size(), static_cast<std::size_t>(c.width * c.width / 2 * 3));
        EXPECT_NEAR(t->pixels[1], c.green, 2);
        EXPECT_TRUE(t->free_pixels_after_upload);
    }
    // What was decoded ahead is taken once: the next Load_Image decodes anew.
    splitter_->Decode_Image_Ahead(folder_ / "first.png");
    splitter_->Load_Image(folder_ / "first.png");
    // The same path now holds a 16 x 8 picture. If the earlier decode were still kept, the width
    // below would be 64.
    write_file(folder_ / "first.png", solid_png({10, 50, 30, 255}, 16, 8));
    splitter_->Load_Image(folder_ / "first.png");
    ASSERT_NE(splitter_->sphere_material->main_texture(), nullptr);
    EXPECT_EQ(splitter_->sphere_material->main_texture()->width, 16);
}

// ---- built-in tiles ----

TEST_F(SphereTest, BuiltInTilesLoadByNameAndAMissingOneIsLoggedAndSkipped) {
    SceneSetup setup;
    setup.builtin_folder = folder_.path();
    ASSERT_TRUE(platform::create_directories(folder_ / "MainMenuBG").ok());
    for (int n = 0; n < 128; ++n)
        if (n != 77) write_file(folder_ / ("MainMenuBG/high_" + std::to_string(n) + ".png"), solid_png(tile_color(n), 4, 4));
    build(setup);
    base::LogCapture log;
    splitter_->Load_Lobby_Sphere_Images();
    EXPECT_EQ(count_lines(log, "Could not load "), 1);
    // The name in the log line has no extension, just as it is passed to the loader.
    EXPECT_TRUE(log.contains("Could not load MainMenuBG/high_77"));
    // Tile 77: band 3, position 13.
    EXPECT_EQ(band(3)->get_texture("_ClipTexture13"), nullptr);
    // Fifteen remain because this loader skips just the missing tile, whereas Load_Images gives up
    // the rest of the band.
    EXPECT_EQ(band(3)->textures().size(), 15u);
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(band(b)->get_int("_step"), b);
        if (b == 3) continue;
        for (int c = 0; c < 16; ++c) {
            engine::TextureHandle t = band(b)->get_texture("_ClipTexture" + std::to_string(c));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->filter, engine::FilterMode::Trilinear);
            // Exact equality is possible because these tiles are PNG files.
            EXPECT_EQ(t->pixels[0], tile_color(player::tile_number(b, c)).r);
        }
    }
    EXPECT_FALSE(renderer_->enabled());  // left as it was
    // A missing built-in tile is only logged; the user sees no error 14.
    EXPECT_FALSE(panel_->notification_panel->active_self());

    // A second capture, so the line already caught by `log` is not counted again.
    base::LogCapture quiet;
    splitter_->ApplyMaterials();  // the same tiling, without the log line
    EXPECT_EQ(count_lines(quiet, "Could not load "), 0);
    EXPECT_EQ(band(0)->textures().size(), 16u);

    // Clearing keeps the materials and their _step and drops the textures, so the bands can be
    // filled again.
    splitter_->Clear_Materials();
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(band(b)->get_int("_step"), b);
        EXPECT_TRUE(band(b)->textures().empty());
    }
}

TEST(BuiltinImages, NamesThatLeaveTheFolderAreRefused) {
    test_support::TempFolder folder;
    ASSERT_TRUE(platform::create_directories(folder / "inner").ok());
    // The file really exists one level above the inner folder, so the null for "../outside" comes
    // from refusing the name and not from a failed search.
    write_file(folder / "outside.png", solid_png({1, 2, 3, 255}, 2, 2));
    player::BuiltinImages images(folder / "inner");
    // The names cover a step to the parent, an absolute path, no name, an empty path segment and a
    // "." segment.
    for (const char* name : {"../outside", "/outside", "", "a//b", "./x"}) EXPECT_EQ(images.load(name), nullptr) << name;
    // With its own folder as the root the same file loads, which shows that the picture itself is
    // readable.
    EXPECT_NE(player::BuiltinImages(folder.path()).load("outside"), nullptr);
}

TEST_F(SphereTest, EnableMeshRendererWithoutAPlayerSphereOnlyEnablesTheRenderer) {
    // build() leaves the renderer disabled and this world has no player driver, so the change
    // below is due to the call alone.
    build();
    splitter_->Enable_MeshRenderer();
    EXPECT_TRUE(renderer_->enabled());
}

}  // namespace
