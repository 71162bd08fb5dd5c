// 200 keyframed hotspots moving in a video scene, against the same scene with
// the 200 hotspots standing still (no keyframes), in the same run. Each
// sample steps 300 frames of 1/60 s with a time report every 0.5 s. Counters:
// ms_moving and ms_static per frame, added_ms = their difference, and ratio =
// ms_moving / ms_static. Goal: under 0.5 ms added per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/log.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "hotspots/DynamicHotspotControls.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/hotspot_template.h"

namespace {

// Builds a fresh world with a story session, one video scene, the controller and the hotspots
// creator, then times how long its frames take. Each benchmark iteration does this twice, first
// with keyframes and then without, and the two totals feed the counters. Nothing carries over
// between runs, because the world and its session die with each call.
constexpr int kHotspots = 200;
constexpr int kFrames = 300;
constexpr float kFrame = 1.0f / 60.0f;

// Ids count from 1, so record 0 gets hotspot_id "1"; make_keyframe adds the same 1, which is what
// ties a keyframe to its record. The x values cycle from -3 to 3.
std::shared_ptr<Hotspot> make_record(int i) {
    story_text n;
    auto h = std::make_shared<Hotspot>(n, n, n, n, n, n, n, story_text("1"), n, n, n, n, n, n, n, n, n, n, n, n, n, n,
                                       n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
    h->hotspot_id = std::to_string(i + 1);
    h->title = "Hotspot " + std::to_string(i);
    h->x = std::to_string(i % 7 - 3);
    h->y = "1";
    h->z = "4";
    h->fade_out_start = "60";
    return h;
}

// The six keys of a hotspot carry times 1000 to 6000 and swing x between -2 and 2. For k = 3 that
// gives time 4000, x 2 and y 0.
std::shared_ptr<hotspots_keyframe> make_keyframe(int hotspot, int k) {
    auto key = std::make_shared<hotspots_keyframe>();
    key->hotspot_id = std::to_string(hotspot + 1);
    key->keyframe_id = std::to_string(k);
    key->time = std::to_string(1000 * (k + 1));
    key->x = std::to_string(k % 2 ? 2 : -2);
    key->y = std::to_string(k % 3);
    key->z = "4";
    key->visible = "1";
    return key;
}

// Seconds per frame of a scene whose hotspots move (or stand still).
double frame_seconds(bool moving) {
    engine::World world;
    ScenesManager& session = world.create_object("ScenesManager").add_component<ScenesManager>();
    session.story_path = "/nonexistent-story";
    session.current_story = std::make_shared<story>();
    session.in_story = true;
    auto scene = std::make_shared<Scene>("1", 0, 1, story_text("s"), story_text("VIDEO"), story_text("a.mp4"));
    for (int i = 0; i < kHotspots; ++i) {
        scene->hotspots.push_back(make_record(i));
        if (moving)
            for (int k = 0; k < 6; ++k)
                session.current_story->_hotspotKeyframes->keyframes_list.push_back(make_keyframe(i, k));
    }
    session.scenes.push_back(scene);
    auto& controller = world.create_object("DynamicHotspotsController").add_component<DynamicHotspotsController>();
    engine::Object& holder = world.create_object("HotspotsCreator");
    // The holder stays inactive until the creator has its template, so the creator is never active
    // without one.
    holder.set_active(false);
    HotspotsCreator& creator = holder.add_component<HotspotsCreator>();
    creator.generic_hotspot = hotspots::make_hotspot_template();
    holder.set_active(true);
    world.run_frame(kFrame);  // the controller adopts the hotspots on its start
    float t = 0.0f, next_report = 0.0f;
    // The clock starts after the set-up frame, which keeps building the hotspots out of the
    // figure.
    const auto started = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        // The first report goes out at t = 0, before any timed frame. The 300 frames cover 5 s, so
        // ten reports are made, the last near 4.5 s.
        if (t >= next_report) {
            controller.Update_Time_State(t);
            next_report += 0.5f;
        }
        world.run_frame(kFrame);
        t += kFrame;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    benchmark::DoNotOptimize(controller.all_dynamic_hotspots.size());
    return seconds / kFrames;
}

void BM_DynamicHotspotsPerFrame(benchmark::State& state) {
    base::set_stderr_level(base::LogLevel::Error);
    double moving = 0.0, still = 0.0;
    for (auto _ : state) {
        const double a = frame_seconds(true);
        const double b = frame_seconds(false);
        moving += a;
        still += b;
        // Only the moving run becomes the benchmark's own time; the static run shows up in the
        // counters alone.
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_moving"] = moving / n * 1000.0;
    state.counters["ms_static"] = still / n * 1000.0;
    state.counters["added_ms"] = (moving - still) / n * 1000.0;
    state.counters["ratio"] = still > 0.0 ? moving / still : 0.0;
}
BENCHMARK(BM_DynamicHotspotsPerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
