// Building a scene's hotspots (records to objects: clone the template,
// Inject_Data, the kind's set-up) for a scene of 500 hotspots of mixed kinds,
// against building the same scene with none (the World, session and creator
// alone) in the same run. Counters: ms_500 and ms_none per build, and ratio =
// ms_500 / ms_none. Goal: under 50 ms for the 500 in a Release build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/log.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/hotspot_template.h"

namespace {

// Times the whole life of a small world: session, scene records, creator, one frame and teardown.
// The benchmark calls the same routine with 500 hotspots and with 0, so the fixed cost of the
// world is measured by the same steps. Every record is made afresh inside the timed span, so both
// records and objects count towards the result.
constexpr int kHotspots = 500;
const char* const kCodes[] = {"1", "2", "22", "5", "97", "13", "14", "30", "100", "98"};

// The modulus matches the ten entries of kCodes, so 500 records hold 50 of each code. Record 2
// gets code "22" and therefore the additional data "400|300", while record 0 gets the JSON text.
std::shared_ptr<Hotspot> make_record(int i) {
    story_text n;
    const std::string code = kCodes[i % 10];
    auto h = std::make_shared<Hotspot>(n, n, n, n, n, n, n, story_text(code), n, n, n, n, n, n, n, n, n, n, n, n, n, n,
                                       n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
    h->hotspot_id = std::to_string(i + 1);
    h->title = "Hotspot " + std::to_string(i);
    h->x = std::to_string(i % 7 - 3);
    h->y = "1";
    h->z = "4";
    h->title_size = "1";
    h->title_bg_color = "#223344";
    h->title_bg_alpha = "0.8";
    h->body_bg = "#FFFFFF";
    h->body_bg_alpha = "0.9";
    h->title_color = "#FFFFFF";
    h->additional_data = code == "22" || code == "100" ? "400|300" : R"({"animation_id":"1"})";
    if (code == "13") h->popup_text = "a|b|400";
    return h;
}

double build_seconds(int hotspots) {
    const auto started = std::chrono::steady_clock::now();
    {
        // The world lives in an inner block so that its destruction finishes before the clock is
        // read.
        engine::World world;
        ScenesManager& session = world.create_object("ScenesManager").add_component<ScenesManager>();
        session.story_path = "/nonexistent-story";
        session.current_story = std::make_shared<story>();
        session.in_story = true;
        auto scene = std::make_shared<Scene>("1", 0, 1, story_text("s"), story_text("IMAGE"), story_text("a.jpg"));
        // With hotspots = 0 the scene is still added, only with an empty list.
        for (int i = 0; i < hotspots; ++i) scene->hotspots.push_back(make_record(i));
        session.scenes.push_back(scene);
        engine::Object& holder = world.create_object("HotspotsCreator");
        // Activation waits until the template is assigned, and the single frame below then runs
        // with a complete creator.
        holder.set_active(false);
        HotspotsCreator& creator = holder.add_component<HotspotsCreator>();
        creator.generic_hotspot = hotspots::make_hotspot_template();
        holder.set_active(true);
        world.run_frame(1.0f / 72.0f);
        benchmark::DoNotOptimize(creator.hotspots.size());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_BuildSceneHotspots(benchmark::State& state) {
    base::set_stderr_level(base::LogLevel::Error);
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        const double a = build_seconds(kHotspots);
        const double b = build_seconds(0);
        with += a;
        without += b;
        // The manual time is that of the 500-hotspot build; the empty build is kept for ms_none
        // and the ratio.
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_500"] = with / n * 1000.0;
    state.counters["ms_none"] = without / n * 1000.0;
    state.counters["ratio"] = without > 0.0 ? with / without : 0.0;
}
// The library picks the iteration count to gather about a second of manual time, so the counters
// divide by the count actually run.
BENCHMARK(BM_BuildSceneHotspots)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
