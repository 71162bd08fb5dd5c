// A 200 MB story (a 150 MB archive of incompressible media and a 50 MB scene
// video) from the local content server to playable on disk through the
// download session, against the floor of `curl -s -o` fetching the same two
// files plus `bsdtar -xf` of the archive, in the same run, alternating which
// goes first. The session's fixed pauses between phases (2 s, 3 s, 1 s, 1 s
// of the lobby's clock) run on a stepped clock here: what is measured is the
// work, not the waits the interface asks for.
//
// Ratio measured: session seconds / floor seconds, the median of per-round
// ratios (counter "ratio", see side_by_side.h), and the same for CPU time
// ("cpu_ratio": this process's CPU during the session, curl's included, as
// it runs in the process, over curl's and bsdtar's as children; the content
// server is a process of its own and counts on neither side). Two runs:
// "all_cores" lets the extractor use its threads; "one_core" pins this
// process, and so the floor's programs too, to one core. Goal: ratio <= 1.1.
// "rss_growth_MB" is the peak resident growth over the run: flat, as no file
// is held in memory whole.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/world.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "lobby/StoryDownloadingManager.h"
#include "platform/archive/zip_extractor.h"
#include "run_program.h"
#include "side_by_side.h"
#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Generates the story's archive and video once, serves them over plain HTTP, and times two ways of
// getting them unpacked on disk. The floor runs external programs one after another; the session
// drives the download components frame by frame in a fresh world until the services' final
// callback fires. Both return seconds, or -1 on failure, and both delete their output so that the
// next iteration starts from nothing. The benchmark loop swaps the order each time and sums the
// results for the counters.
constexpr int kArchiveFiles = 1500;
constexpr std::size_t kFileBytes = 100 * 1000;  // 1,500 x 100 kB = 150 MB
constexpr std::size_t kVideoBytes = std::size_t{50} * 1000 * 1000;

// On Linux ru_maxrss is in kilobytes and is a high-water mark that does not go down. RUSAGE_SELF
// leaves out child programs, so curl and bsdtar do not add to it.
long peak_rss_kb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Holds the served content and the server for the whole run. The content path is built from
// folder, so folder must stay declared before it.
struct Fixture {
    fs::path folder = fs::temp_directory_path() / ("download-bench-" + std::to_string(::getpid()));
    fs::path content = folder / "content";
    std::unique_ptr<test_support::ContentServer> server;

    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }
    Fixture() {
        const fs::path source = folder / "source";
        // The fixed seed yields the same bytes in every run, so results can be compared between
        // runs.
        std::mt19937_64 random(2000);
        std::vector<char> bytes(kFileBytes);
        auto fill = [&] {
            // Random words go in 8 bytes at a time, 12,500 of them for a 100,000-byte file. The
            // min shortens the last copy if the size is ever not a multiple of 8.
            for (std::size_t at = 0; at < bytes.size(); at += 8) {
                const uint64_t word = random();
                std::memcpy(&bytes[at], &word, std::min<std::size_t>(8, bytes.size() - at));
            }
        };
        for (int i = 0; i < kArchiveFiles; ++i) {
            // Odd numbers go to Scene and even ones to Media, 750 files each: f0.jpg lands in
            // Media and f1.jpg in Scene.
            const fs::path name = source / (i % 2 ? "Scene" : "Media") / ("f" + std::to_string(i) + ".jpg");
            fs::create_directories(name.parent_path());
            fill();
            std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        fs::create_directories(content);
        // Zipping "." from the source folder stores paths relative to it, so the archive unpacks
        // straight into Media and Scene.
        if (!bench_support::run_program({"zip", "-q", "-r", (content / "story.zip").string(), "."}, source)) {
            std::fprintf(stderr, "cannot make the archive with zip\n");
            std::exit(1);
        }
        // The loose files are no longer needed once they are in the archive, and removing them
        // frees about 150 MB of disk.
        fs::remove_all(source);
        std::ofstream video(content / "video.mp4", std::ios::binary);
        // 500 rounds of 100,000 bytes, with the buffer refilled each time so the video does not
        // repeat itself.
        for (std::size_t written = 0; written < kVideoBytes; written += bytes.size()) {
            fill();
            video.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        video.close();
        test_support::ContentServer::Options options;
        options.https = false;
        auto started = test_support::ContentServer::start(options);
        if (!started.ok()) {
            std::fprintf(stderr, "cannot start the content server: %s\n", started.error().describe().c_str());
            std::exit(1);
        }
        server = std::move(*started);
        (void)server->route({{"path", "/"}, {"match", "prefix"}, {"dir", content.string()}});
    }
    // The server goes down before the content it serves is deleted.
    ~Fixture() {
        server.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

double floor_seconds(Fixture& f, const fs::path& out) {
    // Made before the clock starts: bsdtar needs the folder named by -C to exist, and curl does
    // not create folders for its -o file.
    fs::create_directories(out / "media/Scene");
    const auto start = Clock::now();
    const std::string base = f.server->http_base();
    // The chain runs strictly in order and stops at the first program that fails, which turns the
    // result into -1.
    const bool ok = bench_support::run_program({"curl", "-s", "-f", "-o", (out / "story.zip").string(), base + "story.zip"}) &&
                    bench_support::run_program({"bsdtar", "-xf", (out / "story.zip").string(), "-C", (out / "media").string()}) &&
                    bench_support::run_program({"curl", "-s", "-f", "-o", (out / "media/Scene/video.mp4").string(), base + "video.mp4"});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Deleting comes after the clock was read, so clean-up is not counted as download work.
    fs::remove_all(out);
    return ok ? seconds : -1;
}

double session_seconds(Fixture& f, const fs::path& p) {
    fs::create_directories(p / "Zarn360Data/Users/bench");
    auto data_folder = platform::DataFolder::open(p.string());
    if (!data_folder.ok()) return -1;
    // One client is shared by the download services and the frame pump below, so the transfers
    // they start are driven by the world's frames.
    auto http = std::shared_ptr<platform::HttpClient>(platform::make_curl_http_client());
    auto services = std::make_shared<downloads::DownloadServices>();
    services->http = http;
    services->extractor = std::make_shared<platform::ZipExtractor>();
    services->data_folder = *data_folder;
    services->connected = [] { return true; };
    // Set by the gif extraction hook, which stands here for the end of the session's work. It is
    // declared outside the world's block, so the hook's reference stays valid for as long as the
    // world lives.
    bool finished = false;
    services->start_gif_extraction = [&finished] { finished = true; };
    double seconds = -1;
    {
        // The block destroys the world and its components before the story folder is deleted
        // below.
        engine::World world;
        world.add_frame_pump([http] { http->pump(); });
        engine::Object& object = world.create_object("StoryDownloadingManager");
        auto& manager = object.add_component<StoryDownloadingManager>(services);
        auto& download = object.add_component<MediaDownload>();
        object.add_component<MediaExtraction>();
        manager.guid = "bench";
        manager.previewing_story_path = (p / "Zarn360Data/Users/bench").string();
        manager.On_Story_Info_Panel_Open_Or_Segment_Slide({}, "bench");
        manager.url = f.server->http_base() + "story.zip";
        manager.direct_url_download = true;
        manager.videos_to_download = {f.server->http_base() + "video.mp4"};
        // Building the world and filling in the manager are done by now, so the time covers only
        // what Start_Download sets off.
        const auto start = Clock::now();
        download.Start_Download();
        // If five minutes pass without the hook firing, seconds keeps its -1 and the benchmark
        // reports the failure.
        while (!finished && Clock::now() - start < std::chrono::minutes(5)) {
            // Each frame advances the world by 0.1 s however little real time it took, so the 7 s
            // of pauses pass in about 70 frames.
            world.run_frame(0.1f);
            http->wait(std::chrono::milliseconds(1));
        }
        if (finished) seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    fs::remove_all(p);
    return seconds;
}

void BM_StoryDownloadToPlayable(benchmark::State& state, bool one_core) {
    Fixture& fixture = Fixture::get();
    const side_by_side::OneCore pinned(one_core);
    const long rss_before = peak_rss_kb();
    for (auto _ : state) {
        side_by_side::Rounds wall, cpu;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            double floor = 0, ours = 0, floor_cpu = 0, ours_cpu = 0;
            const auto timed_floor = [&] {
                const double before = side_by_side::children_cpu_seconds();
                floor = floor_seconds(fixture, fixture.folder / "floor");
                floor_cpu = side_by_side::children_cpu_seconds() - before;
            };
            const auto timed_ours = [&] {
                const double before = side_by_side::own_cpu_seconds();
                ours = session_seconds(fixture, fixture.folder / "ours");
                ours_cpu = side_by_side::own_cpu_seconds() - before;
            };
            if (round % 2 == 0) {
                timed_floor();
                timed_ours();
            } else {
                timed_ours();
                timed_floor();
            }
            if (floor < 0 || ours < 0)
                return state.SkipWithError(floor < 0 ? "curl or bsdtar failed" : "the download did not finish");
            wall.add(floor, ours);
            cpu.add(floor_cpu, ours_cpu);
        }
        wall.report(state);
        cpu.report(state, "cpu_");
    }
    state.counters["story_MB"] = static_cast<double>(kArchiveFiles * kFileBytes + kVideoBytes) / 1e6;
    state.counters["rss_growth_MB"] = static_cast<double>(peak_rss_kb() - rss_before) / 1024.0;
}
BENCHMARK_CAPTURE(BM_StoryDownloadToPlayable, all_cores, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StoryDownloadToPlayable, one_core, true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
