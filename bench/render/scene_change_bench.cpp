// A scene change onto an 8192 x 4096 JPEG panorama - the old scene destroyed,
// the new one built, Load_Image (file read, decode, texture), the upload and
// the first 1920 x 1080 frame drawn on the sphere - against libjpeg-turbo's
// decode of the same bytes alone (the floor), both in every iteration of the
// same run, on whatever GL the machine offers (Mesa llvmpipe without a GPU).
//
// Ratio measured: scene change time divided by tjDecompress2 time, the median
// of the per-change ratios (counter "ratio", its range beside it; the two
// alternate, see side_by_side.h). Goal: ratio <= 1.2. The first change of the
// process (the one a user waits for after opening a story: nothing to reuse
// yet) is reported on its own as "first_ratio" (goal <= 1.3), with
// "first_ms", "first_upload_frame_ms", "first_after_wait_ratio" and
// "first_after_wait_ms" (from the image load on: the part past the set-up
// delay, "first_wait_frame_ms" the part within it) and
// "first_vs_floor_median" (the first
// change against the floor's median round, whose first round also pays for
// fresh memory). Also reported: the GPU textures alive after
// the last change (goal: 1, the earlier scenes' freed), the resident memory
// after the first change and after the last (goal: the same), the peak, and ours split
// into the load (scene build, file read, decode) and the upload with the frame;
// "load_image_..." times Load_Image alone ("first_load_image_ms" the first)
// and "wait_frame_..." the scene build with the frames before the image.
//
// The viewer itself does not load a scene image in one go: at the scene's
// start it decodes the image on a worker and makes its GPU storage from the
// header, runs the set-up delay's frames (0.5 s at 60 Hz, drawn only when
// they change: "delay_frames_drawn" of "delay_frames"), the decoded bands
// going to the GPU at each, and only then takes the rest of the image and
// draws it. BM_SceneChangeAsViewer
// runs that path at real time: "wait_past_delay_ratio" is what the user waits
// past the set-up delay (to the first frame with the image) against the
// decode alone (goal <= 1.3 for the first change; "first_..." as above), and
// "cpu_ratio" the CPU time of the whole change (every thread: worker, frames,
// the driver's) against the floor's CPU time, "delay_cpu_..." the part of it
// within the set-up delay. Its first change is the
// process's first only when it runs alone
// (--benchmark_filter=BM_SceneChangeAsViewer): "first_of_process" says.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/player/ZarnMeshSplitter.h"
#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"
#include "engine/world.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"
#include "platform/window/offscreen_gl_context.h"
#include "render/renderer.h"
#include "panorama_jpeg.h"
#include "side_by_side.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 8192;
constexpr int kHeight = 4096;

std::vector<uint8_t> panorama_jpeg() { return bench_support::make_panorama_jpeg(kWidth, kHeight); }

// The player scene's part that matters here: a camera and the single-image sphere.
void build_scene(engine::World& world) {
    engine::Object& camera = world.create_object("Main Camera");
    camera.add_component<engine::Camera>().field_of_view = 60.0f;
    engine::Object& sphere = world.create_object("Sphere");
    sphere.set_active(false);
    sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, 100.0f);
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    auto& renderer = sphere.add_component<engine::MeshRenderer>();
    renderer.materials = {material};
    renderer.set_enabled(false);
    auto& splitter = sphere.add_component<ZarnMeshSplitter>();
    splitter.use_single_image = true;
    splitter.sphere_material = material;
    sphere.set_active(true);
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Resident memory now, from /proc/self/statm.
double rss_mb() {
    long pages_total = 0, pages_resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Set once the first scene change of the process has been made.
bool changed_before = false;

// The panorama's JPEG in a folder of its own, removed with it.
struct PanoramaFile {
    std::string folder;
    std::string path;
    std::vector<uint8_t> jpeg;

    // False, with the run skipped for the reason, when it cannot be written.
    bool write(benchmark::State& state) {
        char name[] = "/tmp/viewer360-bench-XXXXXX";
        if (!mkdtemp(name)) {
            state.SkipWithError("mkdtemp failed");
            return false;
        }
        folder = name;
        path = folder + "/scene.jpg";
        jpeg = panorama_jpeg();
        if (!platform::write_bytes_atomic(path, jpeg).ok()) {
            state.SkipWithError("cannot write the panorama");
            return false;
        }
        return true;
    }
    ~PanoramaFile() {
        if (!path.empty()) std::remove(path.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

// The floor: the file's JPEG decoded into fresh memory, as a plain
// program would. False (the benchmark skipped) when the decoder fails.
bool decode_as_the_floor(benchmark::State& state, tjhandle handle, const std::vector<uint8_t>& jpeg) {
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(kWidth) * kHeight * 3));
    const bool decoded =
        pixels && tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, kWidth, 0, kHeight, TJPF_RGB, 0) == 0;
    if (!decoded) state.SkipWithError("tjDecompress2 failed");
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    return decoded;
}

// The panorama on disk and a GL context current on this thread: what both
// scene-change benchmarks need before their rounds. Null (the benchmark
// skipped with the reason) when either cannot be had.
std::unique_ptr<platform::OffscreenGlContext> prepare_scene_changes(benchmark::State& state, PanoramaFile& file) {
    if (!file.write(state)) return nullptr;
    auto context = platform::OffscreenGlContext::create();
    if (!context.ok()) {
        state.SkipWithError(context.error().describe().c_str());
        return nullptr;
    }
    return std::move(*context);
}

void BM_SceneChange(benchmark::State& state) {
    PanoramaFile file;
    const auto context = prepare_scene_changes(state, file);
    if (!context) return;
    const std::string& path = file.path;
    const std::vector<uint8_t>& jpeg = file.jpeg;
    double floor_seconds = 0, ours_seconds = 0, load_seconds = 0, frame_seconds = 0, rss_after_first = 0, rss_after_last = 0;
    int textures_after = -1;
    {
        render::Renderer renderer;
        render::RenderTarget target(1920, 1080);
        std::unique_ptr<engine::World> world;
        tjhandle handle = tjInitDecompress();
        int changes = 0;
        side_by_side::Rounds rounds;
        side_by_side::Rounds uploads;  // the upload and first frame alone, against the same floor
        // From the image load on: what the user waits for past the set-up
        // delay, within which the scene is built and its frames drawn.
        side_by_side::Rounds after_wait;
        side_by_side::Rounds load_image;  // Load_Image alone: file read, decode, texture
        side_by_side::Rounds wait_frames;  // the scene build and the frames before the image
        state.counters["first_of_process"] = changed_before ? 0 : 1;
        changed_before = true;
        for (auto _ : state) {
            const auto floor_start = Clock::now();
            if (!decode_as_the_floor(state, handle, jpeg)) break;

            const auto ours_start = Clock::now();
            world.reset();  // the old scene goes with its textures
            world = std::make_unique<engine::World>();
            build_scene(*world);
            // The player driver loads the image 0.5 s into the scene; the
            // frames before it draw the scene without its sphere (and free
            // the GPU copy of the last scene's image), and the second makes
            // the storage the image's size asks for (as the viewer does from
            // the file's header at the scene's start). Both are counted.
            renderer.reserve_texture_storage(kWidth, kHeight);
            renderer.render_frame(*world, {}, target);
            renderer.render_frame(*world, {}, target);
            const auto waited = Clock::now();
            ZarnMeshSplitter::ins->Load_Image(path);
            const auto loaded = Clock::now();
            renderer.render_frame(*world, {}, target);
            benchmark::DoNotOptimize(target.read_pixel(960, 540));
            const auto end = Clock::now();
            floor_seconds += std::chrono::duration<double>(ours_start - floor_start).count();
            ours_seconds += std::chrono::duration<double>(end - ours_start).count();
            load_seconds += std::chrono::duration<double>(loaded - ours_start).count();
            state.SetIterationTime(std::chrono::duration<double>(end - ours_start).count());
            rounds.add(std::chrono::duration<double>(ours_start - floor_start).count(),
                       std::chrono::duration<double>(end - ours_start).count());
            uploads.add(std::chrono::duration<double>(ours_start - floor_start).count(),
                        std::chrono::duration<double>(end - loaded).count());
            after_wait.add(std::chrono::duration<double>(ours_start - floor_start).count(),
                           std::chrono::duration<double>(end - waited).count());
            load_image.add(std::chrono::duration<double>(ours_start - floor_start).count(),
                           std::chrono::duration<double>(loaded - waited).count());
            wait_frames.add(std::chrono::duration<double>(ours_start - floor_start).count(),
                            std::chrono::duration<double>(waited - ours_start).count());
            // A steady frame of the same view, for scale (not in the ratio).
            const auto frame_start = Clock::now();
            renderer.render_frame(*world, {}, target);
            benchmark::DoNotOptimize(target.read_pixel(960, 540));
            frame_seconds += std::chrono::duration<double>(Clock::now() - frame_start).count();
            if (++changes == 1) rss_after_first = rss_mb();
            rss_after_last = rss_mb();
        }
        tjDestroy(handle);
        rounds.report(state);
        uploads.report(state, "upload_frame_");
        load_image.report(state, "load_image_");
        wait_frames.report(state, "wait_frame_");
        if (!rounds.ratios.empty()) {
            state.counters["first_ratio"] = rounds.ratios.front();
            state.counters["first_ms"] = rounds.ours_seconds.front() * 1e3;
            state.counters["first_floor_ms"] = rounds.peer_seconds.front() * 1e3;
            state.counters["first_upload_frame_ms"] = uploads.ours_seconds.front() * 1e3;
            state.counters["first_load_image_ms"] = load_image.ours_seconds.front() * 1e3;
            state.counters["first_after_wait_ratio"] = after_wait.ratios.front();
            state.counters["first_after_wait_ms"] = after_wait.ours_seconds.front() * 1e3;
            state.counters["first_wait_frame_ms"] =
                (rounds.ours_seconds.front() - after_wait.ours_seconds.front()) * 1e3;
            // The floor's own first round also pays for fresh memory; against
            // its usual (median) time the first change shows what it adds.
            state.counters["first_vs_floor_median"] =
                rounds.ours_seconds.front() / side_by_side::median(rounds.peer_seconds);
        }
        textures_after = renderer.gpu_texture_count();
        world.reset();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor_seconds / n * 1e3;
    state.counters["ours_ms"] = ours_seconds / n * 1e3;
    // Of ours: the scene build and Load_Image (read, decode, texture), then upload and first frame.
    state.counters["load_ms"] = load_seconds / n * 1e3;
    state.counters["upload_frame_ms"] = (ours_seconds - load_seconds) / n * 1e3;
    state.counters["steady_frame_ms"] = frame_seconds / n * 1e3;
    state.counters["gpu_textures_after"] = textures_after;
    state.counters["rss_MB_first"] = rss_after_first;
    state.counters["rss_MB_last"] = rss_after_last;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_SceneChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SceneChangeAsViewer(benchmark::State& state) {
    constexpr auto kSetUpDelay = std::chrono::milliseconds(500);
    constexpr auto kFrameInterval = std::chrono::microseconds(16667);
    PanoramaFile file;
    const auto context = prepare_scene_changes(state, file);
    if (!context) return;
    const std::string& path = file.path;
    const std::vector<uint8_t>& jpeg = file.jpeg;
    state.counters["first_of_process"] = changed_before ? 0 : 1;
    changed_before = true;
    side_by_side::Rounds waits;     // past the set-up delay, against the floor's wall time
    side_by_side::Rounds cpu;       // the whole change's CPU time, against the floor's
    side_by_side::Rounds delay_cpu;  // of it, within the set-up delay (decode, frames)
    double frames = 0, frames_drawn = 0, rss_after_first = 0, rss_after_last = 0;
    {
        render::Renderer renderer;
        render::RenderTarget target(1920, 1080);
        std::unique_ptr<engine::World> world;
        tjhandle handle = tjInitDecompress();
        for (auto _ : state) {
            const double floor_cpu_start = side_by_side::own_cpu_seconds();
            const auto floor_start = Clock::now();
            if (!decode_as_the_floor(state, handle, jpeg)) break;
            const double floor_seconds = std::chrono::duration<double>(Clock::now() - floor_start).count();
            const double floor_cpu = side_by_side::own_cpu_seconds() - floor_cpu_start;

            const double cpu_start = side_by_side::own_cpu_seconds();
            const auto start = Clock::now();
            world.reset();
            world = std::make_unique<engine::World>();
            build_scene(*world);
            // As the player does at the scene's start: the decode goes to a
            // worker, the GPU storage is made from the file's header.
            ZarnMeshSplitter::ins->Decode_Image_Ahead(path);
            {
                std::vector<uint8_t> head(jpeg.begin(), jpeg.begin() + std::min<size_t>(jpeg.size(), 256 * 1024));
                base::Result<platform::ImageInfo> info = platform::read_image_info(head);
                if (info.ok()) renderer.reserve_texture_storage(info->width, info->height);
            }
            // The set-up delay's frames, at 60 Hz, drawn as the viewer's loop
            // draws them: only when they would show something new; the image
            // is taken on the first frame past the delay, as a delayed call is.
            auto next_frame = start;
            while (Clock::now() < start + kSetUpDelay) {
                if (renderer.render_changed_frame(*world, {}, target)) frames_drawn += 1;
                frames += 1;
                next_frame += std::chrono::duration_cast<Clock::duration>(kFrameInterval);
                std::this_thread::sleep_until(next_frame);
            }
            const double delay_cpu_seconds = side_by_side::own_cpu_seconds() - cpu_start;
            ZarnMeshSplitter::ins->Load_Image(path);
            renderer.render_frame(*world, {}, target);
            benchmark::DoNotOptimize(target.read_pixel(960, 540));
            const auto end = Clock::now();
            const double past_delay = std::chrono::duration<double>(end - (start + kSetUpDelay)).count();
            state.SetIterationTime(past_delay);
            waits.add(floor_seconds, past_delay);
            cpu.add(floor_cpu, side_by_side::own_cpu_seconds() - cpu_start);
            delay_cpu.add(floor_cpu, delay_cpu_seconds);
            if (waits.ratios.size() == 1) rss_after_first = rss_mb();
            rss_after_last = rss_mb();
        }
        tjDestroy(handle);
        world.reset();
    }
    waits.report(state, "wait_past_delay_");
    cpu.report(state, "cpu_");
    delay_cpu.report(state, "delay_cpu_");
    if (!waits.ratios.empty()) {
        state.counters["first_wait_past_delay_ratio"] = waits.ratios.front();
        state.counters["first_wait_past_delay_ms"] = waits.ours_seconds.front() * 1e3;
        state.counters["first_floor_ms"] = waits.peer_seconds.front() * 1e3;
        state.counters["first_cpu_ratio"] = cpu.ratios.front();
        state.counters["first_cpu_ms"] = cpu.ours_seconds.front() * 1e3;
        state.counters["first_floor_cpu_ms"] = cpu.peer_seconds.front() * 1e3;
        state.counters["first_delay_cpu_ms"] = delay_cpu.ours_seconds.front() * 1e3;
        state.counters["delay_frames"] = frames / static_cast<double>(waits.ratios.size());
        state.counters["delay_frames_drawn"] = frames_drawn / static_cast<double>(waits.ratios.size());
    }
    state.counters["rss_MB_first"] = rss_after_first;
    state.counters["rss_MB_last"] = rss_after_last;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_SceneChangeAsViewer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
