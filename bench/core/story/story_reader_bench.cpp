// Opening a story: Load_Xml, then the session's scene build (Initialize_Scenes),
// against a pugixml DOM parse of the same file, the floor for building any
// tree from XML. Two generated documents: the 2,000-scene, 20,000-hotspot
// story (about 28 MB) and one twice its size (about 55 MB).
//
// Ratios measured (medians of per-round ratios, the two sides alternating,
// see side_by_side.h): "ratio", Load_Xml + Initialize_Scenes time over the
// pugixml parse; "load_ratio", Load_Xml alone over the same. Goal: ratio <=
// 1.4. Heap (goal: peak under 2x the file): each side's peak is counted once
// in a fresh child process, in malloc chunk bytes (usable size plus its
// header), by replacing operator new/delete and libxml2's and pugixml's
// allocators; beside it the bytes still held when the result is returned
// (also from mallinfo2) and the resident growth.
// Run: story_reader_bench (Release build); SIDE_BY_SIDE_ROUNDS=N for more rounds.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <unistd.h>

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
#include "side_by_side.h"
#include "story_document_generator.h"

namespace {

// Counting is on only in the child processes that measure heap, so that it
// does not slow the timed rounds.
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_current{0};
std::atomic<int64_t> g_peak{0};
double g_initialize_seconds = 0;  // of the timed rounds: Initialize_Scenes alone

// What the block takes of the heap: its usable size and malloc's header.
int64_t chunk_bytes(void* p) { return static_cast<int64_t>(malloc_usable_size(p) + sizeof(size_t)); }

void note_allocated(void* p) {
    if (!p || !g_counting.load(std::memory_order_relaxed)) return;
    const int64_t size = chunk_bytes(p);
    const int64_t now = g_current.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void note_freed(void* p) {
    if (p && g_counting.load(std::memory_order_relaxed)) g_current.fetch_sub(chunk_bytes(p), std::memory_order_relaxed);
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

struct Document {
    std::string path;
    double bytes = 0;
};

Document make_document(const story_bench::StoryShape& shape, const char* name) {
    // One file per process: runs from other build folders may overlap.
    const auto file = std::filesystem::temp_directory_path() /
                      ("story_reader_bench_" + std::to_string(::getpid()) + "_" + name + ".xml");
    std::ofstream(file, std::ios::binary) << story_bench::generate_story_document(shape);
    return Document{file.string(), static_cast<double>(std::filesystem::file_size(file))};
}

const Document& document_28() {
    static const Document document = make_document(story_bench::StoryShape{}, "28MB");
    return document;
}
const Document& document_55() {
    static const Document document = [] {
        story_bench::StoryShape shape;
        shape.scenes *= 2;
        shape.hotspots *= 2;
        shape.media *= 2;
        shape.keyframes *= 2;
        return make_document(shape, "55MB");
    }();
    return document;
}

// Each side returns what it built; it is dropped outside the timed part.
std::shared_ptr<void> pugixml_dom(const Document& document) {
    auto doc = std::make_shared<pugi::xml_document>();
    if (!doc->load_file(document.path.c_str())) return nullptr;
    return doc;
}

std::shared_ptr<void> load_xml(const Document& document) {
    auto tree = Export::Load_Xml(document.path);
    if (!tree) return nullptr;
    return *tree;
}

// What opening a story costs: read the document, then build the session's
// scenes and hotspots from it (as the catalogue and the preview do).
std::shared_ptr<void> open_story(const Document& document) {
    auto tree = Export::Load_Xml(document.path);
    if (!tree) return nullptr;
    const std::string folder = "/data/Zarn360Data/Users/guid-77";
    auto meta = std::make_shared<Story_MetaData>(folder + "/thumb.jpg", std::move(*tree), "guid-77", folder,
                                                 folder + "/Story.xml");
    auto session = std::make_shared<ScenesManager>();
    const auto start = side_by_side::Clock::now();
    session->Initialize_Scenes(meta->story_folder_path, meta);
    g_initialize_seconds += std::chrono::duration<double>(side_by_side::Clock::now() - start).count();
    if (session->scenes.empty()) return nullptr;
    return session;  // the session alone keeps the tree now
}

// One side's heap in a fresh process: peak, held at return, mallinfo2's
// held, resident growth (bytes).
bool measure_heap(std::shared_ptr<void> (*side)(const Document&), const Document& document, double* out) {
    return side_by_side::in_fresh_process(out, 4, [&](double* values) {
        const double heap_before = side_by_side::heap_in_use_bytes();
        const double resident_before = side_by_side::resident_bytes();
        g_current.store(0);
        g_peak.store(0);
        g_counting.store(true);
        std::shared_ptr<void> built = side(document);
        values[1] = static_cast<double>(g_current.load());
        g_counting.store(false);
        values[0] = static_cast<double>(g_peak.load());
        values[2] = side_by_side::heap_in_use_bytes() - heap_before;
        values[3] = side_by_side::resident_bytes() - resident_before;
        if (!built) values[0] = -1;
    });
}

void BM_OpenStory(benchmark::State& state, const Document& (*document_of)()) {
    const Document& document = document_of();
    // Heap first, from a process whose heap no round has grown yet.
    double ours[4] = {}, peer[4] = {};
    if (!measure_heap(open_story, document, ours) || ours[0] < 0 || !measure_heap(pugixml_dom, document, peer))
        return state.SkipWithError("the heap measurement failed");
    for (auto _ : state) {
        g_initialize_seconds = 0;
        side_by_side::Rounds full, load_only;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            std::shared_ptr<void> built;
            const double peer = side_by_side::seconds_of([&] { built = pugixml_dom(document); });
            if (!built) return state.SkipWithError("pugixml cannot read the document");
            built.reset();
            const double ours = side_by_side::seconds_of([&] { built = open_story(document); });
            if (!built) return state.SkipWithError("the story was not built");
            built.reset();
            const double peer_again = side_by_side::seconds_of([&] { built = pugixml_dom(document); });
            built.reset();
            const double loaded = side_by_side::seconds_of([&] { built = load_xml(document); });
            if (!built) return state.SkipWithError("Load_Xml failed");
            built.reset();
            full.add(peer, ours);
            load_only.add(peer_again, loaded);
        }
        full.report(state);
        state.counters["initialize_ms"] = g_initialize_seconds / side_by_side::rounds() * 1e3;
        load_only.report(state, "load_");
    }
    const double mib = 1024.0 * 1024.0;
    state.counters["file_MiB"] = document.bytes / mib;
    state.counters["peak_per_file_byte"] = ours[0] / document.bytes;
    state.counters["peak_MiB"] = ours[0] / mib;
    state.counters["held_MiB"] = ours[1] / mib;
    state.counters["held_mallinfo_MiB"] = ours[2] / mib;
    state.counters["rss_growth_MiB"] = ours[3] / mib;
    state.counters["pugixml_peak_per_file_byte"] = peer[0] / document.bytes;
    state.counters["pugixml_rss_growth_MiB"] = peer[3] / mib;
}

BENCHMARK_CAPTURE(BM_OpenStory, story_28MB, document_28)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenStory, story_55MB, document_55)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    document_28();  // generated before any timing starts
    document_55();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("STORY_BENCH_KEEP")) {
        std::filesystem::remove(document_28().path);
        std::filesystem::remove(document_55().path);
    }
    return 0;
}
