// The engine's own share of a frame: one run_frame of a scene of 2,000 objects
// with 3 components each (all updating), 500 pending delayed calls (a few due
// every frame, rescheduled so 500 stay pending) and 100 running routines.
// Goal: a small fraction of a 72 Hz headset frame (13.9 ms), i.e. well under
// 1 ms, measured in a Release build. A second case adds the gaze pointer's
// ray cast against a box collider on every object.
#include <benchmark/benchmark.h>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/world.h"

namespace {

// The components' own work is kept tiny so that the figure is the engine's:
// the walk over components, the scheduler, the routines.
class Mover : public engine::Component {
protected:
    void update() override {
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

void build(engine::World& world, bool colliders) {
    world.register_scene(0, [colliders](engine::World& w) {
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
    engine::World world;
    build(world, state.range(0) != 0);
    for (auto _ : state) world.run_frame(kDt);
    state.counters["pending_calls"] = world.scheduler().pending_call_count();
    state.counters["routines"] = world.scheduler().routine_count();
}
BENCHMARK(BM_Frame)->Arg(0)->ArgName("gaze_colliders")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(1)->ArgName("gaze_colliders")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
