// Opening a story: Load_Xml, then the session's scene build (Initialize_Scenes),
// against pugixml's load_file of the same file, the floor for building any
// tree from XML. The document is shaped like a large real one: 2,000 scenes
// and 20,000 hotspots whose popup texts are escaped HTML of about 1.3 kB and
// every third of which has a polygon, about 55 MB in all.
//
// Every side of every round runs in a process of its own (forked, its heap
// trimmed first), so no side works on another's freed heap, and the process
// reports the work's wall time and its CPU time (all its threads). The sides
// alternate and swap who goes first. "one_core" pins each process to the
// core it starts on, for a machine whose other cores are busy.
//
// Ratios measured (medians of per-round ratios, see side_by_side.h): "ratio",
// Load_Xml + Initialize_Scenes wall time over pugixml's; "cpu_ratio", the
// same for CPU time; "load_ratio" and "load_cpu_ratio", Load_Xml alone;
// "sax_ratio", libxml2's SAX2 parser with no callbacks over pugixml (the
// floor of any reader built on libxml2). Goal: ratio <= 1.4 and cpu_ratio
// <= 2, on one core too. Heap (goal: peak under 2x the file): each side's
// peak is counted once in a fresh child process, in malloc chunk bytes
// (usable size plus its header), by replacing operator new/delete and
// libxml2's and pugixml's allocators; beside it the bytes still held when
// the result is returned (also from mallinfo2) and the resident growth.
// Run: story_reader_bench (RelWithDebInfo or Release build);
// SIDE_BY_SIDE_ROUNDS=N for more rounds.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <sched.h>
#include <time.h>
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
// Kept out of line: inlined into the replaced operator delete, g++ sees
// free() meet a pointer from operator new and warns, though both are ours.
[[gnu::noinline]] void counted_free(void* p) {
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

const Document& document_55() {
    static const Document document = [] {
        story_bench::StoryShape shape;
        shape.popup_bytes = 1300;
        shape.polygon_points = 24;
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

// libxml2's SAX2 parser over the file with no callbacks: what any reader
// built on it pays before it does anything with the events.
std::shared_ptr<void> libxml2_sax_only(const Document& document) {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof(handler));
    handler.initialized = XML_SAX2_MAGIC;
    if (xmlSAXUserParseFile(&handler, nullptr, document.path.c_str()) != 0) return nullptr;
    return std::make_shared<int>(1);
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
    session->Initialize_Scenes(meta->story_folder_path, meta);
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

using Side = std::shared_ptr<void> (*)(const Document&);

struct Timing {
    double wall = 0;
    double cpu = 0;
};

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One side's work in a process of its own: wall and CPU seconds, false when
// the process or the side failed.
bool timed_in_process(Side side, const Document& document, bool one_core, Timing& timing) {
    double values[3] = {};
    const bool ran = side_by_side::in_fresh_process(values, 3, [&](double* out) {
        if (one_core) {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(sched_getcpu(), &only);
            sched_setaffinity(0, sizeof(only), &only);
        }
        const double cpu_start = process_cpu_seconds();
        const auto start = side_by_side::Clock::now();
        std::shared_ptr<void> built = side(document);
        out[0] = std::chrono::duration<double>(side_by_side::Clock::now() - start).count();
        out[1] = process_cpu_seconds() - cpu_start;
        out[2] = built ? 1 : 0;
        new std::shared_ptr<void>(std::move(built));  // dropped with the process, not freed piece by piece
    });
    (void)ran;
    timing = Timing{values[0], values[1]};
    return values[2] == 1;
}

void BM_OpenStory(benchmark::State& state, bool one_core) {
    const Document& document = document_55();
    // Heap first, from a process whose heap no round has grown yet.
    double ours[4] = {}, peer[4] = {};
    if (!measure_heap(open_story, document, ours) || ours[0] < 0 || !measure_heap(pugixml_dom, document, peer))
        return state.SkipWithError("the heap measurement failed");
    const Side sides[] = {pugixml_dom, open_story, load_xml, libxml2_sax_only};
    constexpr size_t kSides = std::size(sides);
    for (auto _ : state) {
        side_by_side::Rounds wall, cpu, load_wall, load_cpu, sax;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            Timing t[kSides];
            for (size_t k = 0; k < kSides; ++k) {
                const size_t at = round % 2 == 0 ? k : kSides - 1 - k;
                if (!timed_in_process(sides[at], document, one_core, t[at]))
                    return state.SkipWithError("a side failed to read the document");
            }
            wall.add(t[0].wall, t[1].wall);
            cpu.add(t[0].cpu, t[1].cpu);
            load_wall.add(t[0].wall, t[2].wall);
            load_cpu.add(t[0].cpu, t[2].cpu);
            sax.add(t[0].wall, t[3].wall);
        }
        wall.report(state);
        cpu.report(state, "cpu_");
        load_wall.report(state, "load_");
        load_cpu.report(state, "load_cpu_");
        sax.report(state, "sax_");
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

BENCHMARK_CAPTURE(BM_OpenStory, story_55MB, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenStory, story_55MB_one_core, true)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    document_55();  // generated before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("STORY_BENCH_KEEP")) {
        std::filesystem::remove(document_55().path);
    }
    return 0;
}
