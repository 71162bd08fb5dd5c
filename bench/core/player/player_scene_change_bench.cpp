// A scene change from one image scene to another - Load_Next_Scene, the
// reload of the whole player scene, the driver's set-up with its navigation
// map (decoded again on every load) and the panorama's decode as the sphere
// does it - against the panorama's decode alone (the floor). The player's
// fixed 0.5 s set-up delay is stepped over, not waited. Goal: within 1.3x.
// The upload and the fade's drawing belong to the renderer and are not here.
//
//   BM_PanoramaDecode  one 2048 x 1024 PNG panorama decoded
//   BM_SceneChange     one move to the other scene, until its image is decoded
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/player_scene_objects.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "platform/image/image_codec.h"

namespace {

namespace fs = std::filesystem;

// A story folder with two 2048 x 1024 scene panoramas and a navigation map.
struct Story {
    fs::path root = fs::temp_directory_path() / ("scene-change-bench-" + std::to_string(::getpid()));
    Story() {
        fs::create_directories(root / "media" / "Scene");
        fs::create_directories(root / "media" / "Media");
        for (const char* name : {"a.png", "b.png"}) write(root / "media" / "Scene" / name, 2048, 1024);
        write(root / "media" / "Media" / "map.png", 1000, 800);
    }
    ~Story() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static void write(const fs::path& path, int width, int height) {
        auto image = platform::Texture::create(width, height, platform::PixelFormat::Rgb8).value();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.set_pixel(
                    x, y,
                    {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                     static_cast<std::uint8_t>((x / 64 + y / 64) % 2 ? 200 : 40)});
        auto bytes = platform::encode_png(image).value();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
};

Story& story() {
    static Story made;
    return made;
}

void BM_PanoramaDecode(benchmark::State& state) {
    const std::string path = (story().root / "media" / "Scene" / "a.png").string();
    for (auto _ : state) {
        auto decoded = platform::decode_image_file(path);
        if (!decoded.ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_PanoramaDecode)->Unit(benchmark::kMillisecond);

void BM_SceneChange(benchmark::State& state) {
    engine::World world;
    ScenesManager& session = world.create_object("ScenesManager").add_component<ScenesManager>();
    session.story_path = story().root.string();
    session.scene_export = std::make_shared<Export>();
    auto& nav = *session.scene_export->_story->_navigation;
    nav._itemsList = std::make_shared<items>();
    auto map_item = std::make_shared<item>();
    map_item->media_path = "map.png";
    map_item->pins = std::make_shared<pins>();
    nav._itemsList->items_List.push_back(map_item);
    session.scenes.push_back(std::make_shared<Scene>("1", 1, 1, "A", "IMAGE", "a.png"));
    session.scenes.push_back(std::make_shared<Scene>("2", 2, 2, "B", "IMAGE", "b.png"));
    int decoded = 0;
    world.register_scene(1, [&](engine::World& w) {
        Offline_Player_Manager& opm = app::build_player_driver(w, nullptr).opm;
        // The sphere's part of a scene change: the panorama's decode.
        opm.seams.load_image.set([&](const std::string& path) {
            if (platform::decode_image_file(path).ok()) ++decoded;
        });
    });
    if (!world.load_scene_now(1).ok()) state.SkipWithError("no player scene");
    world.run_frame(0.0f);
    world.run_frame(0.5f);
    int next = 2;
    for (auto _ : state) {
        const int before = decoded;
        Offline_Player_Manager::ins->Load_Next_Scene(next);
        world.run_frame(0.0f);  // the reload at the end of this frame
        world.run_frame(0.0f);  // start: the set-up is scheduled
        world.run_frame(0.5f);  // the set-up's delayed call
        if (decoded != before + 1) state.SkipWithError("the scene did not set up");
        next = 3 - next;
    }
}
BENCHMARK(BM_SceneChange)->Unit(benchmark::kMillisecond);

// Prints the ratio of the two after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto floor = times_.find("BM_PanoramaDecode");
        auto change = times_.find("BM_SceneChange");
        if (floor != times_.end() && change != times_.end() && floor->second > 0.0)
            std::printf("scene change / panorama decode: %.2fx (goal <= 1.3x)\n", change->second / floor->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
