// The screen overlay over the scene: random stacks of opaque and translucent
// rects (plain, opaque-textured and partly transparent textures, several
// lists in sorting order) drawn over the scene of one camera, none, a stereo
// pair, one eye only and two cameras, each pixel against a CPU painter's-
// order compositor. The renderer draws opaque parts of the overlay before
// the scene and the rest after it; the picture must be the one drawing
// everything in order gives.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "render_fixture.h"

namespace {

using engine::Color;
using engine::Vec3;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A big quad `distance` in front of a camera at the origin looking along
// `forward` (+z or -z), filling its view.
void add_backdrop(engine::World& world, float forward_z, Color color) {
    auto mesh = std::make_shared<engine::Mesh>();
    const float s = 50.0f, z = forward_z * 5.0f;
    mesh->set_vertices({{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, s, z}});
    mesh->set_uv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->set_triangles(0, {0, 1, 2, 0, 2, 3});
    auto material = std::make_shared<engine::Material>("Unlit/Color");
    material->set_color("_Color", color);
    engine::Object& o = world.create_object("Backdrop");
    o.add_component<engine::MeshFilter>().mesh = mesh;
    o.add_component<engine::MeshRenderer>().materials = {material};
}

// 2 x 2 point-sampled textures, texels bottom-up: one without alpha, one
// whose texels are all opaque, and one with a clear texel (so none of it may
// be taken for opaque).
struct Textures {
    engine::TextureHandle rgb, rgba_opaque, rgba_holed;
};

engine::TextureHandle texture_2x2(engine::TextureFormat format, const std::array<std::array<std::uint8_t, 4>, 4>& texels) {
    auto t = std::make_shared<engine::Texture>();
    t->width = 2;
    t->height = 2;
    t->format = format;
    t->filter = engine::FilterMode::Point;
    for (const auto& texel : texels)
        for (int c = 0; c < (format == engine::TextureFormat::Rgb8 ? 3 : 4); ++c) t->pixels.push_back(texel[c]);
    return t;
}

Textures make_textures() {
    return {texture_2x2(engine::TextureFormat::Rgb8, {{{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {220, 220, 60, 255}}}),
            texture_2x2(engine::TextureFormat::Rgba8, {{{250, 120, 0, 255}, {0, 120, 250, 255}, {120, 0, 250, 255}, {255, 255, 255, 255}}}),
            texture_2x2(engine::TextureFormat::Rgba8, {{{255, 255, 255, 255}, {255, 0, 0, 0}, {0, 255, 0, 128}, {30, 30, 30, 255}}})};
}

// The texel a point-sampled 2 x 2 texture gives at (u, v) in 0..1.
Color texel_at(const engine::Texture& t, float u, float v) {
    const int tx = std::clamp(static_cast<int>(u * 2.0f), 0, 1), ty = std::clamp(static_cast<int>(v * 2.0f), 0, 1);
    const int channels = t.format == engine::TextureFormat::Rgb8 ? 3 : 4;
    const std::uint8_t* p = t.pixels.data() + (ty * 2 + tx) * channels;
    return Color::from_bytes(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
}

struct Rect {
    int x0, y0, w, h;  // whole pixels, so a pixel centre is inside or not
    Color color;
    engine::TextureHandle texture;  // null: white
};

struct Stack {
    int sorting_order = 0;
    std::vector<Rect> rects;
};

// A screen list of the rects, one command per run of rects with one
// texture (as the UI builder merges them).
render::UiDrawList list_of(const Stack& stack) {
    render::UiDrawList list;
    list.space = render::UiSpace::Screen;
    list.sorting_order = stack.sorting_order;
    for (const Rect& r : stack.rects) {
        const auto base = static_cast<std::uint32_t>(list.vertices.size());
        const float x0 = static_cast<float>(r.x0), y0 = static_cast<float>(r.y0);
        const float x1 = x0 + static_cast<float>(r.w), y1 = y0 + static_cast<float>(r.h);
        list.vertices.push_back({{x0, y0, 0}, {0, 0}, r.color});
        list.vertices.push_back({{x1, y0, 0}, {1, 0}, r.color});
        list.vertices.push_back({{x1, y1, 0}, {1, 1}, r.color});
        list.vertices.push_back({{x0, y1, 0}, {0, 1}, r.color});
        if (list.commands.empty() || list.commands.back().texture != r.texture)
            list.commands.push_back({r.texture, static_cast<std::uint32_t>(list.indices.size()), 0});
        list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        list.commands.back().index_count += 6;
    }
    return list;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Straight-alpha "over" into an 8-bit target, as the renderer blends.
Color over(Color dst, Color src) {
    const float a = std::clamp(src.a, 0.0f, 1.0f);
    auto mix = [a](float s, float d) { return std::clamp(s, 0.0f, 1.0f) * a + d * (1.0f - a); };
    return Color::from_bytes(to_byte(mix(src.r, dst.r)), to_byte(mix(src.g, dst.g)), to_byte(mix(src.b, dst.b)),
                             to_byte(a + dst.a * (1.0f - a)));
}

// The overlay stacks over `scene(x)`, in sorting order, at pixel (x, y).
Color composite(const std::vector<Stack>& stacks, Color scene, int x, int y) {
    std::vector<const Stack*> ordered;
    for (const Stack& s : stacks) ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Stack* a, const Stack* b) { return a->sorting_order < b->sorting_order; });
    Color out = scene;
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    for (const Stack* stack : ordered) {
        for (const Rect& r : stack->rects) {
            if (px < static_cast<float>(r.x0) || px > static_cast<float>(r.x0 + r.w) ||
                py < static_cast<float>(r.y0) || py > static_cast<float>(r.y0 + r.h))
                continue;
            Color sample = r.texture ? texel_at(*r.texture, (px - static_cast<float>(r.x0)) / static_cast<float>(r.w),
                                                (py - static_cast<float>(r.y0)) / static_cast<float>(r.h))
                                     : Color::white();
            out = over(out, Color(sample.r * r.color.r, sample.g * r.color.g, sample.b * r.color.b,
                                  sample.a * r.color.a));
        }
    }
    return out;
}

std::vector<Stack> random_stacks(std::mt19937& random, const Textures& textures, int rect_count) {
    std::uniform_int_distribution<int> lists(1, 3), order(-1, 2), corner_x(-8, kWidth - 4), corner_y(-8, kHeight - 4),
        half_size(2, 16), channel(30, 230), pick(0, 9);
    std::vector<Stack> stacks(static_cast<std::size_t>(lists(random)));
    for (Stack& s : stacks) s.sorting_order = order(random);
    for (int i = 0; i < rect_count; ++i) {
        Rect r{corner_x(random), corner_y(random), 2 * half_size(random), 2 * half_size(random), {}, nullptr};
        // Mostly opaque, as a real overlay is, with translucent ones between.
        const int alpha_pick = pick(random);
        const float alpha = alpha_pick < 6 ? 1.0f : alpha_pick < 8 ? 0.5f : 0.25f;
        r.color = Color(channel(random) / 255.0f, channel(random) / 255.0f, channel(random) / 255.0f, alpha);
        switch (pick(random) % 5) {
            case 0: r.texture = textures.rgb; break;
            case 1: r.texture = textures.rgba_opaque; break;
            case 2: r.texture = textures.rgba_holed; break;
            default: break;
        }
        // Neighbours often share a texture, so one command holds opaque and
        // translucent rects over each other.
        auto& into = stacks[static_cast<std::size_t>(pick(random)) % stacks.size()];
        if (!into.rects.empty() && pick(random) < 5) r.texture = into.rects.back().texture;
        into.rects.push_back(r);
    }
    return stacks;
}

struct SceneCase {
    const char* name;
    bool stereo;
    int cameras;             // 0, 1 or 2 (the second looks the other way, at another colour)
    engine::TargetEye eye;   // of the first camera
    bool world_list;         // a translucent world-space rect over the whole view
};

class OverlayOrderTest : public render_test::RenderTest {};

TEST_F(OverlayOrderTest, OpaqueAndTranslucentStacksLookAsDrawnInOrderOverEveryKindOfScene) {
    const Color front(0.2f, 0.4f, 0.6f), back(0.7f, 0.3f, 0.1f);
    const SceneCase cases[] = {
        {"no camera", false, 0, engine::TargetEye::Both, false},
        {"one camera", false, 1, engine::TargetEye::Both, false},
        {"one camera and a world-space list", false, 1, engine::TargetEye::Both, true},
        {"stereo pair", true, 1, engine::TargetEye::Both, true},
        {"stereo, the left eye only", true, 1, engine::TargetEye::Left, false},
        {"stereo, the right eye only", true, 1, engine::TargetEye::Right, false},
        {"two cameras, the later one looking back", false, 2, engine::TargetEye::Both, false},
    };
    const Textures textures = make_textures();
    std::mt19937 random(31);
    for (const SceneCase& c : cases) {
        engine::World world;
        if (c.cameras >= 1) render_test::add_camera(world, Vec3::forward(), 60.0f).target_eye = c.eye;
        if (c.cameras >= 2) render_test::add_camera(world, Vec3::back(), 60.0f).depth = 1;
        add_backdrop(world, 1.0f, front);
        add_backdrop(world, -1.0f, back);
        renderer().set_stereo({c.stereo, 0.064f});
        // What the scene shows at column x before the overlay.
        const Color world_tint(1.0f, 0.0f, 0.0f, 0.5f);
        auto scene = [&](int x) {
            if (c.cameras == 0) return Color::black();
            if (c.stereo && c.eye == engine::TargetEye::Left && x >= kWidth / 2) return Color::black();
            if (c.stereo && c.eye == engine::TargetEye::Right && x < kWidth / 2) return Color::black();
            Color seen = Color::from_bytes(to_byte((c.cameras == 2 ? back : front).r),
                                           to_byte((c.cameras == 2 ? back : front).g),
                                           to_byte((c.cameras == 2 ? back : front).b));
            return c.world_list ? over(seen, world_tint) : seen;
        };
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", stack " + std::to_string(round));
            const std::vector<Stack> stacks = random_stacks(random, textures, 12 + 8 * round);
            std::vector<render::UiDrawList> lists;
            for (const Stack& s : stacks) lists.push_back(list_of(s));
            if (c.world_list) {
                render::UiDrawList tint;
                tint.space = render::UiSpace::World;
                const auto v = [&](float x, float y) { return render::UiVertex{{x, y, 3.0f}, {0, 0}, world_tint}; };
                tint.vertices = {v(-20, -20), v(20, -20), v(20, 20), v(-20, 20)};
                tint.indices = {0, 1, 2, 0, 2, 3};
                tint.commands.push_back({nullptr, 0, 6});
                lists.push_back(tint);
            }
            const engine::Texture image = render(world, kWidth, kHeight, lists);
            if (round == 3) {
                std::string shot = std::string("overlay_order_") + c.name;
                std::replace_if(shot.begin(), shot.end(), [](char ch) { return ch == ' ' || ch == ','; }, '_');
                render_test::keep_screenshot(image, shot);
            }
            int mismatched = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const Color want = composite(stacks, scene(x), x, y);
                    if (!render_test::near(render_test::pixel(image, x, y), want, 4.0f / 255.0f)) {
                        if (++mismatched <= 3) ADD_FAILURE() << "at (" << x << ", " << y << ")";
                    }
                }
            }
            EXPECT_EQ(mismatched, 0);
        }
    }
}

// Opaque and translucent rects alternating in one command, a few (drawn in
// runs around the scene) and thousands (too many runs to be worth a draw
// each: the overlay is drawn in one pass): both in order.
TEST_F(OverlayOrderTest, AnOverlayOfThousandsOfAlternatingRectsStaysInOrder) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    add_backdrop(world, 1.0f, Color(0.2f, 0.4f, 0.6f));
    for (int count : {40, 3001}) {
        SCOPED_TRACE(std::to_string(count) + " rects");
        Stack stack;
        std::mt19937 random(static_cast<unsigned>(count));
        std::uniform_int_distribution<int> corner(0, 12), channel(30, 230);
        for (int i = 0; i < count; ++i)
            stack.rects.push_back({corner(random), corner(random), 4, 4,
                                   Color(channel(random) / 255.0f, channel(random) / 255.0f, channel(random) / 255.0f,
                                         i % 2 ? 0.5f : 1.0f),
                                   nullptr});
        const engine::Texture image = render(world, 16, 16, {list_of(stack)});
        int mismatched = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (!render_test::near(render_test::pixel(image, x, y),
                                       composite({stack}, Color::from_bytes(51, 102, 153), x, y), 4.0f / 255.0f))
                    ++mismatched;
        EXPECT_EQ(mismatched, 0);
    }
}

// A picture whose texture gains a clear texel is blended again where it is
// clear: whether a texture hides what is under it follows its pixels.
TEST_F(OverlayOrderTest, ATextureThatGainsAClearTexelShowsTheSceneThroughIt) {
    engine::World world;
    render_test::add_camera(world, Vec3::forward(), 60.0f);
    const Color scene(0.2f, 0.4f, 0.6f);
    add_backdrop(world, 1.0f, scene);
    engine::TextureHandle picture =
        texture_2x2(engine::TextureFormat::Rgba8, {{{250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255}, {250, 250, 0, 255}}});
    Stack stack;
    stack.rects.push_back({0, 0, 16, 16, Color::white(), picture});
    EXPECT_TRUE(render_test::near(render_test::pixel(render(world, 16, 16, {list_of(stack)}), 4, 4),
                                  Color::from_bytes(250, 0, 0)));
    picture->pixels[3] = 0;  // the lower-left texel
    ++picture->revision;
    const engine::Texture image = render(world, 16, 16, {list_of(stack)});
    EXPECT_TRUE(render_test::near(render_test::pixel(image, 4, 4), Color::from_bytes(51, 102, 153)));
    EXPECT_TRUE(render_test::near(render_test::pixel(image, 12, 4), Color::from_bytes(0, 250, 0)));
}

}  // namespace
