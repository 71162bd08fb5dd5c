// Extracting a 200 MB story-like archive of 2,000 files with ZipExtractor,
// against `bsdtar -xf` of the same archive into another folder (libarchive's
// tool, package libarchive-tools, a developer tool here), the two alternating
// in rounds and which goes first alternating too, so that neither always
// meets the other's dirty pages being written back (see side_by_side.h).
// Output folders are removed between steps, untimed, then `sync` runs.
//
// Ratio measured: extractor wall time over bsdtar's, the median of per-round
// ratios (counter "ratio"), and the same for CPU time ("cpu_ratio": our
// process's CPU during the extraction over bsdtar's as a child). Two runs:
// "all_cores" lets the extractor use its threads (up to four); "one_core"
// pins this process, and so bsdtar too, to one core, where the extractor
// takes one thread. Goal: ratio <= 0.9 on one core. `unzip -q` is measured
// in the same rounds for reference ("unzip_ratio": ours over unzip).
#include <benchmark/benchmark.h>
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
#include "run_program.h"
#include "side_by_side.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kFiles = 2000;
constexpr size_t kFileBytes = 100 * 1000;  // 2,000 x 100 kB = 200 MB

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
        if (!bench_support::run_program({"zip", "-q", "-r", archive.string(), "."}, source)) {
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

void BM_StoryArchiveExtract(benchmark::State& state, bool one_core) {
    Fixture& fixture = Fixture::get();
    const side_by_side::OneCore pinned(one_core);
    const fs::path by_peer = fixture.folder / "bsdtar";
    const fs::path by_unzip = fixture.folder / "unzip";
    const fs::path by_us = fixture.folder / "ours";
    platform::ZipExtractor extractor;
    bool failed = false;
    auto peer = [&] {
        fs::create_directories(by_peer);
        failed |= !bench_support::run_program({"bsdtar", "-xf", fixture.archive.string(), "-C", by_peer.string()});
    };
    auto unzip = [&] { failed |= !bench_support::run_program({"unzip", "-q", "-o", fixture.archive.string(), "-d", by_unzip.string()}); };
    auto ours = [&] {
        platform::ExtractionProgress progress;
        base::Status status = extractor.extract(fixture.archive.string(), by_us.string(), progress);
        failed |= !status.ok() || progress.files_done.load() != kFiles;
    };
    auto clean = [&] {
        fs::remove_all(by_peer);
        fs::remove_all(by_unzip);
        fs::remove_all(by_us);
        bench_support::run_program({"sync"});
    };
    for (auto _ : state) {
        side_by_side::Rounds rounds, cpu, against_unzip;
        clean();
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            double peer_seconds = 0, ours_seconds = 0, peer_cpu = 0, ours_cpu = 0;
            const auto timed_peer = [&] {
                const double before = side_by_side::children_cpu_seconds();
                peer_seconds = side_by_side::seconds_of(peer);
                peer_cpu = side_by_side::children_cpu_seconds() - before;
            };
            const auto timed_ours = [&] {
                const double before = side_by_side::own_cpu_seconds();
                ours_seconds = side_by_side::seconds_of(ours);
                ours_cpu = side_by_side::own_cpu_seconds() - before;
            };
            if (round % 2 == 0) {
                timed_peer();
                clean();
                timed_ours();
            } else {
                timed_ours();
                clean();
                timed_peer();
            }
            clean();
            const double unzip_seconds = side_by_side::seconds_of(unzip);
            clean();
            if (failed) return state.SkipWithError("an extraction failed");
            rounds.add(peer_seconds, ours_seconds);
            cpu.add(peer_cpu, ours_cpu);
            against_unzip.add(unzip_seconds, ours_seconds);
        }
        rounds.report(state);
        cpu.report(state, "cpu_");
        state.counters["unzip_ratio"] = side_by_side::median(against_unzip.ratios);
        state.counters["unzip_ms"] = side_by_side::median(against_unzip.peer_seconds) * 1e3;
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(fixture.archive)) / 1e6;
}
BENCHMARK_CAPTURE(BM_StoryArchiveExtract, all_cores, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StoryArchiveExtract, one_core, true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
