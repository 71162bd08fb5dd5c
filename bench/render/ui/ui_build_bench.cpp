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
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "render/ui/ui_builder.h"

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

}  // namespace

BENCHMARK_MAIN();
