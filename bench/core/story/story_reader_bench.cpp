// Reading a generated story of 2,000 scenes and 20,000 hotspots (Load_Xml,
// then the session's scene build) against a raw pugixml DOM parse of the same
// file, the floor for building any tree from XML.
// Goal: within 1.5x of the pugixml parse, peak heap under 3x the file's size.
// Both sides are timed for building their tree (teardown runs with the timer
// paused). Heap is counted in one extra run by replacing operator new/delete
// and libxml2's and pugixml's allocators, in this program only.
// Run: story_reader_bench --benchmark_repetitions=10 (Release build).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <pugixml.hpp>

#include "core/story/ScenesManager.h"
#include "core/story/story_records.h"
#include "story_document_generator.h"

namespace {

// Counting is switched on only for one measured run after the timed ones, so
// that the accounting itself does not slow the timed runs (it would slow ours,
// with many small blocks, more than pugixml's few large pages). Blocks freed
// in a measured run were allocated in it: each measured call owns its data.
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_current{0};
std::atomic<int64_t> g_peak{0};

void note_allocated(void* p) {
    if (!p || !g_counting.load(std::memory_order_relaxed)) return;
    const auto size = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t now = g_current.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void note_freed(void* p) {
    if (p && g_counting.load(std::memory_order_relaxed))
        g_current.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* counted_malloc(size_t size) {
    void* p = std::malloc(size);
    note_allocated(p);
    return p;
}
void counted_free(void* p) {
    note_freed(p);
    std::free(p);
}
void* counted_realloc(void* p, size_t size) {
    note_freed(p);
    void* q = std::realloc(p, size);
    note_allocated(q ? q : p);
    return q;
}
char* counted_strdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(counted_malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

// Heap peak of one call, and what it still held when it returned its result
// to the caller (measured before the result is dropped).
struct Heap {
    double peak_bytes = 0;
    double held_bytes = 0;
};

template <typename F>
Heap measure_heap(F&& run) {
    g_current.store(0);
    g_peak.store(0);
    g_counting.store(true);
    Heap heap;
    run(heap);
    g_counting.store(false);
    heap.peak_bytes = static_cast<double>(g_peak.load());
    return heap;
}

const std::string& story_file() {
    static const std::string path = [] {
        // One file per process: runs from other build folders may overlap.
        const auto file = std::filesystem::temp_directory_path() /
                          ("story_reader_bench_" + std::to_string(::getpid()) + "_Story.xml");
        std::ofstream(file, std::ios::binary) << story_bench::generate_story_document(story_bench::StoryShape{});
        return file.string();
    }();
    return path;
}

double file_bytes() { return static_cast<double>(std::filesystem::file_size(story_file())); }

void report(benchmark::State& state, const Heap& heap) {
    state.counters["file_MiB"] = file_bytes() / (1024 * 1024);
    state.counters["peak_MiB"] = heap.peak_bytes / (1024 * 1024);
    state.counters["peak_per_file_byte"] = heap.peak_bytes / file_bytes();
    state.counters["held_MiB"] = heap.held_bytes / (1024 * 1024);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes()));
}

double live_bytes() { return static_cast<double>(g_current.load()); }

// Each reader returns what it built; the timed loop drops it with the timer
// paused, so both sides are timed for building their tree, not freeing it.
std::shared_ptr<void> pugixml_dom(benchmark::State& state) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result parsed = doc->load_file(story_file().c_str());
    if (!parsed) state.SkipWithError(parsed.description());
    return doc;
}

std::shared_ptr<void> load_xml(benchmark::State& state) {
    auto tree = Export::Load_Xml(story_file());
    if (!tree) {
        state.SkipWithError(tree.error().reason.c_str());
        return nullptr;
    }
    return *tree;
}

// What opening a story costs: read the document, then build the session's
// scenes and hotspots from it (as the catalogue and the preview do).
std::shared_ptr<void> load_xml_and_initialize_scenes(benchmark::State& state) {
    auto tree = Export::Load_Xml(story_file());
    if (!tree) {
        state.SkipWithError(tree.error().reason.c_str());
        return nullptr;
    }
    const std::string folder = "/data/Zarn360Data/Users/guid-77";
    auto meta = std::make_shared<Story_MetaData>(folder + "/thumb.jpg", std::move(*tree), "guid-77", folder,
                                                 folder + "/Story.xml");
    auto session = std::make_shared<ScenesManager>();
    session->Initialize_Scenes(meta->story_folder_path, meta);
    size_t hotspots = 0;
    for (const auto& scene : session->scenes) hotspots += scene->hotspots.size();
    if (hotspots != 20000) state.SkipWithError("the story was not built whole");
    return session;  // the session alone keeps the tree now
}

template <std::shared_ptr<void> (*Run)(benchmark::State&)>
void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        std::shared_ptr<void> built = Run(state);
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
    report(state, measure_heap([&](Heap& heap) {
               std::shared_ptr<void> built = Run(state);
               heap.held_bytes = live_bytes();
           }));
}

void BM_PugixmlDom(benchmark::State& state) { BM_Read<pugixml_dom>(state); }
void BM_LoadXml(benchmark::State& state) { BM_Read<load_xml>(state); }
void BM_LoadXmlAndInitializeScenes(benchmark::State& state) { BM_Read<load_xml_and_initialize_scenes>(state); }

// The machine may be shared: the fastest of several repetitions is the figure
// least disturbed by other work (run with --benchmark_repetitions=N).
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

BENCHMARK(BM_PugixmlDom)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadXml)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadXmlAndInitializeScenes)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace

void* operator new(size_t size) {
    void* p = counted_malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return counted_malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return counted_malloc(size ? size : 1); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

int main(int argc, char** argv) {
    // Before libxml2 allocates anything, so every block it frees was counted.
    xmlMemSetup(counted_free, counted_malloc, counted_realloc, counted_strdup);
    pugi::set_memory_management_functions(counted_malloc, counted_free);
    benchmark::Initialize(&argc, argv);
    story_file();  // generated before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("STORY_BENCH_KEEP")) std::filesystem::remove(story_file());
    return 0;
}
