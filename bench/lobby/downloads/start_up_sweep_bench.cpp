// The start-up sweep of a killed run's leftovers over a data folder holding
// 20 downloaded stories of 500 media files each (10,000 files in nested
// folders, nothing to remove): what every start now pays to walk the whole
// folder for the atomic writer's temporaries. Goal: under 50 ms, a small part
// of a start.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lobby/start_up_sweep.h"
#include "platform/files/data_folder.h"

namespace {

// A fresh folder under the system's temporary folder, removed with the object.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "viewer360-sweep-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    const std::string& path() const { return folder; }
    std::string folder;
};

void BM_StartUpSweepOverTenThousandFiles(benchmark::State& state) {
    ScratchFolder data;
    ScratchFolder settings;
    for (int story = 0; story < 20; ++story) {
        const std::string media = data.path() + "/Zarn360Data/Users/story-" + std::to_string(story) + "/media";
        for (int folder = 0; folder < 10; ++folder) {
            const std::string scene = media + "/Scene" + std::to_string(folder);
            std::filesystem::create_directories(scene);
            for (int file = 0; file < 50; ++file) std::ofstream(scene + "/f" + std::to_string(file) + ".jpg") << "x";
        }
        std::ofstream(data.path() + "/Zarn360Data/Users/story-" + std::to_string(story) + "/Story.xml") << "<x/>";
    }
    auto folder = platform::DataFolder::open(data.path());
    if (!folder.ok()) {
        state.SkipWithError("no data folder");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(downloads::remove_killed_run_leftovers(*folder, settings.path()));
}
BENCHMARK(BM_StartUpSweepOverTenThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
