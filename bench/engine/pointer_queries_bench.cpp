// The frame's physics work in a scene of 3,000 hotspots, against the walk
// over every collider that it replaced (the floor such a pass must beat): a
// hotspot is a UI object on a world canvas with two box colliders (its icon
// and its title, the title's on an inactive object), and the scene holds a
// handful of colliders outside the UI (the sphere's, the controls').
//
// - BM_PointerRayCast: what a pointer's ray meets outside the UI (the mouse
//   and the gaze cast one each a frame): ours reads the kept list of the
//   colliders outside the UI; the walk casts against every collider and
//   takes the first hit not on a UI object.
// - BM_TriggerPass: the trigger contacts of a frame with no trigger volume
//   (the viewer's case): ours knows there is no Rigidbody; the walk looks at
//   every collider for one that is a volume.
//
// Each round times 1,000 calls of each side, alternately; `ratio` is the
// median of the per-round ratios, ours over the walk (goal: far below 1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "side_by_side.h"
#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/pointer_hits.h"
#include "engine/rect_transform.h"
#include "engine/rigidbody.h"
#include "engine/world.h"

namespace {

constexpr int kHotspots = 3000;
constexpr int kCalls = 1000;

struct Scene {
    engine::World world;
    std::vector<engine::Ray> rays;
    std::vector<engine::Collider*> colliders;  // in creation order, as the World's list
    Scene() {
        engine::Object& canvas = world.create_object("Canvas");
        canvas.add_component<engine::RectTransform>();
        canvas.add_component<engine::Canvas>();
        for (int n = 0; n < kHotspots; ++n) {
            // Spread over the sphere at the doors' distance, as the bench story's.
            const float y = 1.0f - 2.0f * (static_cast<float>(n) + 0.5f) / kHotspots;
            const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float a = static_cast<float>(n) * 2.39996323f;
            engine::Object& hotspot = world.create_object("Hotspot", &canvas);
            hotspot.add_component<engine::RectTransform>();
            hotspot.transform().set_position({1.73f * r * std::cos(a), 1.73f * y, 1.73f * r * std::sin(a)});
            hotspot.transform().look_at({0, 0, 0});
            engine::Object& icon = world.create_object("Icon", &hotspot);
            icon.add_component<engine::RectTransform>();
            auto& collider = icon.add_component<engine::BoxCollider>();
            collider.size = {0.08f, 0.08f, 0.01f};
            colliders.push_back(&collider);
            engine::Object& title = world.create_object("Title", &hotspot);
            title.add_component<engine::RectTransform>();
            auto& hover = title.add_component<engine::BoxCollider>();
            hover.size = {0.3f, 0.08f, 0.01f};
            hover.is_trigger = true;
            colliders.push_back(&hover);
            title.set_active(false);
        }
        for (int i = 0; i < 4; ++i) {
            engine::Object& solid = world.create_object("Control");
            solid.transform().set_position({0.0f, -1.0f - static_cast<float>(i), 2.0f});
            colliders.push_back(&solid.add_component<engine::BoxCollider>());
        }
        for (int i = 0; i < 64; ++i) {
            const float a = static_cast<float>(i) * 0.3f;
            rays.push_back({{0, 0, 0}, {std::cos(a), 0.4f * std::sin(3.0f * a), std::sin(a)}});
        }
        world.run_frame(0.016f);
    }
};

// The pass before the kept list: every collider cast, the first hit not on UI.
std::optional<engine::RayHit> walk_outside_ui(const engine::World& world, const engine::Ray& ray) {
    for (const engine::RayHit& hit : world.ray_cast_all(ray, 1000.0f))
        if (hit.object && !engine::is_ui_object(*hit.object)) return hit;
    return std::nullopt;
}

// The trigger pass's look for volumes before it counted the bodies: each of
// the World's colliders, in its list, asked whether it takes part and has a
// body.
int walk_for_volumes(const std::vector<engine::Collider*>& colliders) {
    int volumes = 0;
    for (const engine::Collider* collider : colliders) {
        if (collider->destroying() || collider->object().destroying() || !collider->is_active_and_enabled()) continue;
        if (!collider->is_trigger) continue;
        const auto* body = collider->object().get_component<engine::Rigidbody>();
        if (body && body->enabled()) ++volumes;
    }
    return volumes;
}

void BM_PointerRayCast(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        side_by_side::Rounds rounds;
        int hits = 0;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            const double peer = side_by_side::seconds_of([&] {
                for (int i = 0; i < kCalls; ++i)
                    hits += walk_outside_ui(scene.world, scene.rays[static_cast<size_t>(i) % scene.rays.size()]) ? 1 : 0;
            });
            const double ours = side_by_side::seconds_of([&] {
                for (int i = 0; i < kCalls; ++i)
                    hits += scene.world.physics()
                                    .ray_cast_outside_ui(scene.rays[static_cast<size_t>(i) % scene.rays.size()], 1000.0f)
                                ? 1
                                : 0;
            });
            rounds.add(peer, ours);
        }
        benchmark::DoNotOptimize(hits);
        rounds.report(state);
        state.counters["ours_us_a_cast"] = side_by_side::median(rounds.ours_seconds) * 1e6 / kCalls;
        state.counters["peer_us_a_cast"] = side_by_side::median(rounds.peer_seconds) * 1e6 / kCalls;
    }
}
BENCHMARK(BM_PointerRayCast)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TriggerPass(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        side_by_side::Rounds rounds;
        int volumes = 0;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            const double peer = side_by_side::seconds_of([&] {
                for (int i = 0; i < kCalls; ++i) volumes += walk_for_volumes(scene.colliders);
            });
            const double ours = side_by_side::seconds_of([&] {
                for (int i = 0; i < kCalls; ++i) scene.world.physics().run_triggers();
            });
            rounds.add(peer, ours);
        }
        benchmark::DoNotOptimize(volumes);
        rounds.report(state);
        state.counters["ours_us_a_pass"] = side_by_side::median(rounds.ours_seconds) * 1e6 / kCalls;
        state.counters["peer_us_a_pass"] = side_by_side::median(rounds.peer_seconds) * 1e6 / kCalls;
    }
}
BENCHMARK(BM_TriggerPass)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
