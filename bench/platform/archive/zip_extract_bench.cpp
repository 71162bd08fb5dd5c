// Extracting a 200 MB story-like archive of 2,000 files with ZipExtractor,
// against `unzip -q` of the same archive into another folder, both in every
// iteration of the same run (the output folders are removed between steps,
// untimed).
//
// Ratio measured: extractor time divided by unzip time (counter "ratio").
// Goal: ratio <= 1.0.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/archive/zip_extractor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kFiles = 2000;
constexpr size_t kFileBytes = 100 * 1000;  // 2,000 x 100 kB = 200 MB

bool run(std::vector<std::string> arguments, const fs::path& folder = {}) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Story-like content: three in four files are media (incompressible, as JPEG
// and MP4 are), one in four is text-like (pages, documents).
struct Fixture {
    fs::path folder = fs::temp_directory_path() / ("zip-bench-" + std::to_string(::getpid()));
    fs::path archive = folder / "story.zip";

    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }
    Fixture() {
        const fs::path source = folder / "source";
        std::mt19937_64 random(2000);
        std::vector<char> bytes(kFileBytes);
        for (int i = 0; i < kFiles; ++i) {
            const bool media = i % 4 != 3;
            std::string leaf = "f";
            leaf += std::to_string(i);
            leaf += media ? ".jpg" : ".html";
            const fs::path name = source / (media ? (i % 2 ? "Scene" : "Media") : "Pages") / leaf;
            fs::create_directories(name.parent_path());
            for (size_t at = 0; at < bytes.size(); at += 8) {
                uint64_t word = random();
                if (!media) word = 0x2020202020202020ull | (word & 0x0f0f0f0f0f0f0f0full);  // a small alphabet
                std::memcpy(&bytes[at], &word, std::min<size_t>(8, bytes.size() - at));
            }
            std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        if (!run({"zip", "-q", "-r", archive.string(), "."}, source)) {
            std::fprintf(stderr, "cannot make the archive with zip\n");
            std::exit(1);
        }
        fs::remove_all(source);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

void BM_StoryArchiveExtract(benchmark::State& state) {
    Fixture& fixture = Fixture::get();
    const fs::path by_unzip = fixture.folder / "unzip";
    const fs::path by_us = fixture.folder / "ours";
    platform::ZipExtractor extractor;
    double unzip_seconds = 0;
    double ours_seconds = 0;
    for (auto _ : state) {
        const auto unzip_start = Clock::now();
        if (!run({"unzip", "-q", "-o", fixture.archive.string(), "-d", by_unzip.string()})) {
            state.SkipWithError("unzip failed");
            break;
        }
        const auto unzip_end = Clock::now();
        platform::ExtractionProgress progress;
        const auto ours_start = Clock::now();
        base::Status status = extractor.extract(fixture.archive.string(), by_us.string(), progress);
        const auto ours_end = Clock::now();
        if (!status.ok() || progress.files_done.load() != kFiles) {
            state.SkipWithError(status.ok() ? "wrong file count" : status.error().describe().c_str());
            break;
        }
        fs::remove_all(by_unzip);
        fs::remove_all(by_us);
        unzip_seconds += std::chrono::duration<double>(unzip_end - unzip_start).count();
        ours_seconds += std::chrono::duration<double>(ours_end - ours_start).count();
        state.SetIterationTime(std::chrono::duration<double>(ours_end - ours_start).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(fixture.archive)) / 1e6;
    state.counters["unzip_ms"] = unzip_seconds / n * 1e3;
    state.counters["ours_ms"] = ours_seconds / n * 1e3;
    state.counters["ratio"] = ours_seconds / unzip_seconds;
}
BENCHMARK(BM_StoryArchiveExtract)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
