// The engine's own share of a frame: one run_frame of a scene of 2,000 objects
// with 3 components each (all updating), 500 pending delayed calls (a few due
// every frame, rescheduled so 500 stay pending) and 100 running routines.
// Goal: a small fraction of a 72 Hz headset frame (13.9 ms), i.e. well under
// 1 ms, measured in a Release build. A second case adds the gaze pointer's
// ray cast against a box collider on every object.
//
// The drawn cases make it a whole frame: each object is also a small textured
// quad, and after run_frame the frame is drawn at 1280 x 720 into an
// off-screen target and waited for (on whatever GL the machine offers).
// "draw=1" draws every frame; "draw=2" is the same scene at rest (nothing
// moves, as a still panorama with no input) drawn only when it changed, the
// viewer's way: its figure is the idle cost of a frame. Goal for the drawn
// frame: well under a 60 Hz frame (16.7 ms); at rest, under 0.8 ms (0.05 of
// a core at 60 frames a second).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"
#include "engine/object.h"
#include "engine/world.h"
#include "platform/window/offscreen_gl_context.h"
#include "render/renderer.h"

namespace {

// The components' own work is kept tiny so that the figure is the engine's:
// the walk over components, the scheduler, the routines.
class Mover : public engine::Component {
public:
    static inline bool resting = false;  // the scene at rest: nothing moves

protected:
    void update() override {
        if (resting) return;
        engine::Vec3 p = transform().local_position();
        transform().set_local_position({p.x, p.y + 0.001f * world().delta_time(), p.z});
    }
};

class Counter : public engine::Component {
public:
    int ticks = 0;
    static void register_methods(engine::MethodTable& table) { table.add("Tick", &Counter::Tick); }
    const engine::MethodTable& methods() const override { return engine::methods_of<Counter>(); }
    void Tick() { ++ticks; }

protected:
    void update() override { ++ticks; }
};

class Poller : public engine::Component {
public:
    float value = 0.0f;
    engine::Routine Every_Frame() {
        for (;;) {
            value += 1.0f;
            co_await engine::next_frame();
        }
    }
    engine::Routine Every_Tenth() {
        for (;;) {
            value += 1.0f;
            co_await engine::wait_seconds(0.1f);
        }
    }

protected:
    void update() override { value *= 0.5f; }
};

constexpr int kObjects = 2000;
constexpr int kDelayedCalls = 500;
constexpr int kRoutines = 100;
constexpr float kDt = 1.0f / 72.0f;

// A 1 x 1 quad facing the camera, and a texture for it.
engine::MeshHandle quad() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->set_vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    mesh->set_uv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->set_triangles(0, {0, 1, 2, 0, 2, 3});
    return mesh;
}

engine::TextureHandle icon() {
    auto texture = std::make_shared<engine::Texture>();
    texture->width = 64;
    texture->height = 64;
    texture->pixels.resize(64 * 64 * 4);
    for (std::size_t i = 0; i < texture->pixels.size(); ++i) texture->pixels[i] = static_cast<std::uint8_t>(i * 7);
    return texture;
}

void build(engine::World& world, bool colliders, bool drawn) {
    world.register_scene(0, [colliders, drawn](engine::World& w) {
        engine::MeshHandle mesh = drawn ? quad() : nullptr;
        engine::TextureHandle texture = drawn ? icon() : nullptr;
        engine::Object& camera = w.create_object("Camera");
        camera.set_tag("MainCamera");
        camera.add_component<engine::Camera>();
        for (int i = 0; i < kObjects; ++i) {
            engine::Object& o = w.create_object("Object");
            o.transform().set_position({static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 25.0f, 30.0f});
            o.add_component<Mover>();
            o.add_component<Counter>();
            o.add_component<Poller>();
            if (colliders) o.add_component<engine::BoxCollider>();
            if (drawn) {
                o.add_component<engine::MeshFilter>().mesh = mesh;
                auto material = std::make_shared<engine::Material>("Unlit/Texture");
                material->set_main_texture(texture);
                material->render_queue = engine::kTransparentQueue;
                o.add_component<engine::MeshRenderer>().materials = {material};
            }
        }
    });
    (void)world.load_scene_now(0);
    auto counters = world.find_components<Counter>();
    for (int i = 0; i < kDelayedCalls; ++i)  // spread over 2 s: about 5 due per frame
        counters[static_cast<size_t>(i)]->invoke_repeating("Tick", 0.004f * i, 2.0f);
    auto pollers = world.find_components<Poller>();
    for (int i = 0; i < kRoutines; ++i) {
        Poller& p = *pollers[static_cast<size_t>(i)];
        p.start_routine(i % 2 ? p.Every_Frame() : p.Every_Tenth());
    }
    world.gaze_pointer().enabled = colliders;
    world.mouse_pointer().enabled = false;
    world.run_frames(10, kDt);
}

void BM_Frame(benchmark::State& state) {
    const int draw = static_cast<int>(state.range(1));
    std::unique_ptr<platform::OffscreenGlContext> context;
    if (draw > 0) {
        auto made = platform::OffscreenGlContext::create();
        if (!made.ok()) {
            state.SkipWithError(made.error().describe().c_str());
            return;
        }
        context = std::move(*made);
    }
    Mover::resting = draw == 2;
    {
        engine::World world;
        build(world, state.range(0) != 0, draw > 0);
        std::unique_ptr<render::Renderer> renderer;
        std::unique_ptr<render::RenderTarget> target;
        if (draw > 0) {
            renderer = std::make_unique<render::Renderer>();
            target = std::make_unique<render::RenderTarget>(1280, 720);
            renderer->render_frame(world, {}, *target);  // uploads
        }
        const std::vector<render::UiDrawList> no_ui;
        int drawn = 0;
        for (auto _ : state) {
            world.run_frame(kDt);
            bool waited = false;  // a frame drawn is waited for to its last pixel
            if (draw == 1) {
                renderer->render_frame(world, no_ui, *target);
                waited = true;
            } else if (draw == 2) {
                waited = renderer->render_changed_frame(world, no_ui, *target);
            }
            if (waited) {
                benchmark::DoNotOptimize(target->read_pixel(640, 360));
                ++drawn;
            }
        }
        state.counters["pending_calls"] = world.scheduler().pending_call_count();
        state.counters["routines"] = world.scheduler().routine_count();
        state.counters["drawn_share"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
    }
    Mover::resting = false;
}
BENCHMARK(BM_Frame)->Args({0, 0})->ArgNames({"gaze_colliders", "draw"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({1, 0})->ArgNames({"gaze_colliders", "draw"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({1, 1})->ArgNames({"gaze_colliders", "draw"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({1, 2})->ArgNames({"gaze_colliders", "draw"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
