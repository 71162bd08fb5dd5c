// Building the UI draw lists of a busy 1920 x 1080 overlay - 200 images with
// every fill method and 50 text labels - once the labels are shaped and
// cached (every later frame), against the same build with a cold text cache
// (the first frame: shaping and rasterising every label), in the same run.
//
// Ratio measured: cold build time / cached build time (counter "ratio"),
// with both absolute times ("cached_us", "cold_us").
// Goal, in a Release build: the cached build under 1 ms (a small part of a
// 16.7 ms frame) and a ratio of at least 10, i.e. the text is not shaped
// again on frames where it did not change.
//
// BM_FrameWithUiVsBareSphere draws: a whole 1920 x 1080 frame (build and
// draw) of the same overlay over the panorama sphere, against the frame of
// the bare sphere, alternately in one run, each waited for to the last
// pixel (on whatever GL the machine offers: Mesa llvmpipe without a GPU).
// Ratio measured: frame with the overlay / bare frame, the median of the
// per-round ratios (counter "ratio", see side_by_side.h). Goal: <= 1.15.
// Beside it the CPU time of the process a frame (the rasteriser's threads
// included; "cpu_ratio"), which a busy shared machine disturbs less.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/canvas.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/ui_layout.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "platform/window/offscreen_gl_context.h"
#include "render/renderer.h"
#include "render/ui/ui_builder.h"
#include "side_by_side.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr engine::Vec2 kScreen{1920, 1080};

engine::Canvas& build_scene(engine::World& world) {
    engine::Object& root = world.create_object("Canvas");
    engine::Canvas& canvas = root.add_component<engine::Canvas>();
    canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas.reference_resolution = {1280, 720};
    root.add_component<engine::RectTransform>();
    auto texture = std::make_shared<engine::Texture>(engine::Texture{"icon", 64, 64, {}, 0});
    const engine::FillMethod methods[] = {engine::FillMethod::Horizontal, engine::FillMethod::Vertical,
                                          engine::FillMethod::Radial90, engine::FillMethod::Radial180,
                                          engine::FillMethod::Radial360};
    for (int i = 0; i < 200; ++i) {
        engine::Object& o = world.create_object("Image " + std::to_string(i), &root);
        auto& rect = o.add_component<engine::RectTransform>();
        rect.size_delta = {40, 40};
        rect.set_anchored_position({-600.0f + 60.0f * (i % 20), -330.0f + 45.0f * (i / 20)});
        auto& image = o.add_component<engine::Image>();
        image.sprite = engine::make_sprite(texture);
        image.fill_method = methods[i % 5];
        image.set_fill_amount(0.2f + 0.15f * static_cast<float>(i % 6));
    }
    for (int i = 0; i < 50; ++i) {
        engine::Object& o = world.create_object("Label " + std::to_string(i), &root);
        auto& rect = o.add_component<engine::RectTransform>();
        rect.size_delta = {220, 60};
        rect.set_anchored_position({-500.0f + 250.0f * (i % 5), -300.0f + 65.0f * (i / 5)});
        auto& text = o.add_component<engine::Text>();
        text.text = "Hotspot title " + std::to_string(i) + ": a few words that wrap in the box";
        text.font_size = 14 + i % 4;
        text.alignment = static_cast<engine::TextAnchor>(i % 9);
    }
    return canvas;
}

void BM_UiBuildCachedVsCold(benchmark::State& state) {
    engine::World world;
    engine::Canvas& canvas = build_scene(world);
    render::FontRegistry fonts;  // font lookup happens once per run in the viewer too
    render::TextEngine warm_text(fonts);
    render::UiBuilder warm(warm_text);
    benchmark::DoNotOptimize(warm.build_canvas(canvas, kScreen));  // shapes once

    double cached_seconds = 0.0;
    double cold_seconds = 0.0;
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Frames come in runs with the text unchanged: time a run of ten.
        constexpr int kFrames = 10;
        auto started = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            render::UiDrawList list = warm.build_canvas(canvas, kScreen);
            vertices = list.vertices.size();
            benchmark::DoNotOptimize(list);
        }
        const double cached = std::chrono::duration<double>(Clock::now() - started).count() / kFrames;

        render::TextEngine cold_text(fonts);
        render::UiBuilder cold(cold_text);
        started = Clock::now();
        render::UiDrawList first = cold.build_canvas(canvas, kScreen);
        cold_seconds += std::chrono::duration<double>(Clock::now() - started).count();
        benchmark::DoNotOptimize(first);

        cached_seconds += cached;
        state.SetIterationTime(cached);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cached_us"] = cached_seconds / n * 1e6;
    state.counters["cold_us"] = cold_seconds / n * 1e6;
    state.counters["ratio"] = cold_seconds / cached_seconds;
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["shaped"] = static_cast<double>(warm_text.shape_count());
    std::printf("UI build, 200 images + 50 labels at 1920x1080: cached %.1f us, cold %.1f us, ratio %.1f\n",
                cached_seconds / n * 1e6, cold_seconds / n * 1e6, cold_seconds / cached_seconds);
}
BENCHMARK(BM_UiBuildCachedVsCold)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

// The cached build alone, for profiling the builder itself.
void BM_UiBuildCached(benchmark::State& state) {
    engine::World world;
    engine::Canvas& canvas = build_scene(world);
    render::FontRegistry fonts;
    render::TextEngine text(fonts);
    render::UiBuilder builder(text);
    for (auto _ : state) benchmark::DoNotOptimize(builder.build_canvas(canvas, kScreen));
}
BENCHMARK(BM_UiBuildCached)->Unit(benchmark::kMicrosecond);

// The player's still scene: a camera inside the panorama sphere (a 4096 x
// 2048 RGB image with grain, so sampling it costs what a photograph does).
void build_sphere(engine::World& world) {
    engine::Object& camera = world.create_object("Main Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>().field_of_view = 60.0f;
    camera.transform().set_rotation(engine::Quat::look_rotation({0.3f, 0.1f, 1.0f}));
    engine::Object& sphere = world.create_object("Sphere");
    sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, 100.0f);
    auto texture = std::make_shared<engine::Texture>();
    texture->width = 4096;
    texture->height = 2048;
    texture->format = engine::TextureFormat::Rgb8;
    texture->pixels.resize(static_cast<std::size_t>(texture->width) * texture->height * 3);
    std::uint32_t seed = 360;
    for (std::uint8_t& p : texture->pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>(seed >> 24);
    }
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    material->set_main_texture(texture);
    sphere.add_component<engine::MeshRenderer>().materials = {material};
}

void BM_FrameWithUiVsBareSphere(benchmark::State& state) {
    auto context = platform::OffscreenGlContext::create();
    if (!context.ok()) {
        state.SkipWithError(context.error().describe().c_str());
        return;
    }
    {
        engine::World bare;
        build_sphere(bare);
        engine::World busy;
        build_sphere(busy);
        engine::Canvas& canvas = build_scene(busy);
        render::FontRegistry fonts;
        render::TextEngine text(fonts);
        render::UiBuilder builder(text);
        render::Renderer renderer;
        render::RenderTarget target(static_cast<int>(kScreen.x), static_cast<int>(kScreen.y));
        const std::vector<render::UiDrawList> none;
        auto bare_frame = [&] {
            renderer.render_frame(bare, none, target);
            benchmark::DoNotOptimize(target.read_pixel(960, 540));
        };
        auto busy_frame = [&] {
            std::vector<render::UiDrawList> lists;
            lists.push_back(builder.build_canvas(canvas, kScreen));
            renderer.render_frame(busy, lists, target);
            text.end_frame();  // as the viewer's UI pass ends each frame
            benchmark::DoNotOptimize(target.read_pixel(960, 540));
        };
        // Uploads, shaping, and the labels' pictures once they held still.
        for (int i = 0; i < render::TextEngine::kStillFrames + 3; ++i) bare_frame(), busy_frame();
        side_by_side::Rounds rounds;
        side_by_side::Rounds cpu;  // the process's CPU (the rasteriser's threads too) a frame
        constexpr int kFrames = 20;  // a round: this many frames of each
        for (auto _ : state) {
            double cpu_before = side_by_side::own_cpu_seconds();
            const double peer = side_by_side::seconds_of([&] {
                for (int i = 0; i < kFrames; ++i) bare_frame();
            });
            const double peer_cpu = side_by_side::own_cpu_seconds() - cpu_before;
            cpu_before = side_by_side::own_cpu_seconds();
            const double ours = side_by_side::seconds_of([&] {
                for (int i = 0; i < kFrames; ++i) busy_frame();
            });
            const double ours_cpu = side_by_side::own_cpu_seconds() - cpu_before;
            rounds.add(peer / kFrames, ours / kFrames);
            cpu.add(peer_cpu / kFrames, ours_cpu / kFrames);
            state.SetIterationTime(ours / kFrames);
        }
        rounds.report(state);
        cpu.report(state, "cpu_");
        state.counters["pictures"] = static_cast<double>(text.picture_count());
        state.counters["ui_triangles"] = static_cast<double>(builder.build_canvas(canvas, kScreen).indices.size() / 3);
        std::printf("frame of 200 images + 50 labels over the sphere at 1920x1080: %.2f ms, bare sphere %.2f ms, "
                    "ratio %.3f; CPU a frame %.1f ms, bare %.1f ms, ratio %.3f\n",
                    side_by_side::median(rounds.ours_seconds) * 1e3, side_by_side::median(rounds.peer_seconds) * 1e3,
                    side_by_side::median(rounds.ratios), side_by_side::median(cpu.ours_seconds) * 1e3,
                    side_by_side::median(cpu.peer_seconds) * 1e3, side_by_side::median(cpu.ratios));
    }
}
BENCHMARK(BM_FrameWithUiVsBareSphere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// A scene of 3,000 hotspots: 3,000 world-space panels (an icon, a label and
// a collider each) around the camera, one of them moving every frame. A
// frame's engine work and UI pass (World::run_frame, then the drawing's
// UiBuilder::build; nothing drawn), against the same frame with the
// drawing's pass laying every canvas out again, as it did before the
// drawing pass kept the input phase's layout. Ratio: ours / that frame.
// Rounds of ten frames of each side, the peer first; a round's time is a
// frame's.
template <typename Ours, typename Peer>
side_by_side::Rounds frames_side_by_side(benchmark::State& state, Ours& ours, Peer& peer_frame) {
    side_by_side::Rounds rounds;
    constexpr int kFrames = 10;
    for (auto _ : state) {
        const double peer = side_by_side::seconds_of([&] {
            for (int i = 0; i < kFrames; ++i) peer_frame();
        });
        const double mine = side_by_side::seconds_of([&] {
            for (int i = 0; i < kFrames; ++i) ours();
        });
        rounds.add(peer / kFrames, mine / kFrames);
        state.SetIterationTime(mine / kFrames);
    }
    rounds.report(state);
    return rounds;
}

void BM_ThreeThousandHotspotPanels(benchmark::State& state) {
    engine::World world;
    world.set_screen_size({1280, 720});
    engine::Object& camera = world.create_object("Main Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    auto texture = std::make_shared<engine::Texture>(engine::Texture{"door", 64, 64, {}, 0});
    std::vector<engine::Object*> roots;
    std::vector<engine::Object*> icons;
    for (int i = 0; i < 3000; ++i) {
        engine::Object& root = world.create_object("Hotspot");
        root.add_component<engine::RectTransform>().set_size({100, 120});
        root.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
        const float angle = static_cast<float>(i) * 0.0021f;
        root.transform().set_position({10.0f * std::sin(angle), static_cast<float>(i % 7) - 3.0f,
                                       10.0f * std::cos(angle)});
        root.transform().set_local_scale({0.01f, 0.01f, 0.01f});
        engine::Object& icon = world.create_object("Icon", &root);
        icon.add_component<engine::RectTransform>().set_size({64, 64});
        icon.add_component<engine::RawImage>().texture = texture;
        icon.add_component<engine::BoxCollider>();
        engine::Object& label = world.create_object("Label", &root);
        auto& rect = label.add_component<engine::RectTransform>();
        rect.set_size({100, 24});
        rect.set_anchored_position({0, -45});
        label.add_component<engine::Text>().text = "Door";
        roots.push_back(&root);
        icons.push_back(&icon);
    }
    render::FontRegistry fonts;
    render::TextEngine text(fonts);
    render::UiBuilder builder(text);
    int frame = 0;
    auto move_one = [&] {
        engine::Object& icon = *icons[static_cast<std::size_t>(frame++ % 3000)];
        icon.transform().set_local_position({static_cast<float>(frame % 5), 0, 0});
    };
    auto ours = [&] {
        world.run_frame(1.0f / 60.0f);
        move_one();
        benchmark::DoNotOptimize(builder.build(world, world.screen_size()).size());
    };
    engine::UiLayout again;
    auto laid_out_twice = [&] {
        world.run_frame(1.0f / 60.0f);
        move_one();
        again.run(roots, world.screen_size());
        benchmark::DoNotOptimize(builder.build(world, world.screen_size()).size());
    };
    for (int i = 0; i < 3; ++i) ours(), laid_out_twice();  // label shaping, first layouts
    const side_by_side::Rounds rounds = frames_side_by_side(state, ours, laid_out_twice);
    std::printf("3,000 hotspot panels: frame (engine + UI pass) %.2f ms, with the UI laid out twice %.2f ms, "
                "ratio %.3f\n",
                side_by_side::median(rounds.ours_seconds) * 1e3, side_by_side::median(rounds.peer_seconds) * 1e3,
                side_by_side::median(rounds.ratios));
}
BENCHMARK(BM_ThreeThousandHotspotPanels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The viewer's shape of the same scene: all 3,000 hotspots on one world
// canvas, each a hotspot object, its body, a backing picture with a
// collider, an icon, and a title (a picture, a collider, an icon and a text)
// that shows only while the pointer is on it: 21,000 laid-out objects. Each
// frame the pointer moves on to the next hotspot - its title switches on,
// the last one's off - and the shown title grows, as its animation does. A
// frame's engine work and UI pass (nothing drawn), against the same frame
// with the UI laid out whole once more. Ratio: ours / that frame.
void BM_ThreeThousandHotspotsOnOneCanvas(benchmark::State& state) {
    engine::World world;
    world.set_screen_size({1280, 720});
    engine::Object& camera = world.create_object("Main Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    auto texture = std::make_shared<engine::Texture>(engine::Texture{"door", 64, 64, {}, 0});
    engine::Object& root = world.create_object("Hotspots");
    root.add_component<engine::RectTransform>().set_size({4000, 4000});
    root.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
    root.transform().set_local_scale({0.01f, 0.01f, 0.01f});
    auto rect_object = [&](const char* name, engine::Object& parent, engine::Vec2 size) -> engine::Object& {
        engine::Object& o = world.create_object(name, &parent);
        o.add_component<engine::RectTransform>().set_size(size);
        return o;
    };
    std::vector<engine::Object*> titles;
    for (int i = 0; i < 3000; ++i) {
        engine::Object& hotspot = rect_object("Hotspot", root, {100, 100});
        const float angle = static_cast<float>(i) * 0.0021f;
        hotspot.transform().set_local_position({1000.0f * std::sin(angle), static_cast<float>(i % 7) * 100.0f - 300.0f,
                                                1000.0f * std::cos(angle)});
        engine::Object& body = rect_object("Body", hotspot, {100, 100});
        engine::Object& backing = rect_object("Icon_BG", body, {100, 100});
        backing.add_component<engine::Image>();
        backing.add_component<engine::BoxCollider>().size = {100, 100, 5};
        engine::Object& icon = rect_object("Icon", backing, {70, 70});
        icon.add_component<engine::RawImage>().texture = texture;
        engine::Object& title = rect_object("Expanded_Title", body, {350, 70});
        title.add_component<engine::Image>();
        title.add_component<engine::BoxCollider>().set_enabled(false);
        rect_object("Expanded_Icon", title, {60, 60}).add_component<engine::RawImage>().texture = texture;
        rect_object("Title_Text", title, {240, 60}).add_component<engine::Text>().text = "Door";
        title.set_active(false);
        titles.push_back(&title);
    }
    const std::vector<engine::Object*> roots{&camera, &root};
    render::FontRegistry fonts;
    render::TextEngine text(fonts);
    render::UiBuilder builder(text);
    int frame = 0;
    auto hover_next = [&] {
        engine::Object& last = *titles[static_cast<std::size_t>(frame % 3000)];
        engine::Object& next = *titles[static_cast<std::size_t>(++frame % 3000)];
        last.set_active(false);
        next.set_active(true);
        next.get_component<engine::BoxCollider>()->set_enabled(true);
    };
    auto grow = [&] {
        engine::Object& shown = *titles[static_cast<std::size_t>(frame % 3000)];
        shown.get_component<engine::RectTransform>()->size_delta = {350.0f + static_cast<float>(frame % 10), 70.0f};
    };
    // A hover and a grown title every other frame, as the pointer moves.
    auto ours = [&] {
        world.run_frame(1.0f / 60.0f);
        if (frame % 2 == 0) hover_next(); else grow();
        benchmark::DoNotOptimize(builder.build(world, world.screen_size()).size());
    };
    engine::UiLayout again;
    auto laid_out_twice = [&] {
        world.run_frame(1.0f / 60.0f);
        if (frame % 2 == 0) hover_next(); else grow();
        again.run(roots, world.screen_size());
        benchmark::DoNotOptimize(builder.build(world, world.screen_size()).size());
    };
    for (int i = 0; i < 3; ++i) ours(), laid_out_twice();  // label shaping, first layouts
    const side_by_side::Rounds rounds = frames_side_by_side(state, ours, laid_out_twice);
    std::printf("3,000 hotspots on one canvas: frame (engine + UI pass) %.2f ms, with the UI laid out once more "
                "%.2f ms, ratio %.3f\n",
                side_by_side::median(rounds.ours_seconds) * 1e3, side_by_side::median(rounds.peer_seconds) * 1e3,
                side_by_side::median(rounds.ratios));
}
BENCHMARK(BM_ThreeThousandHotspotsOnOneCanvas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
