// Reading a generated story of 2,000 scenes and 20,000 hotspots (Load_Xml,
// then the session's scene build) against a raw pugixml DOM parse of the same
// file, the floor for building any tree from XML.
// Goal: within 1.5x of the pugixml parse, peak heap under 3x the file's size.
// Heap is counted by replacing operator new/delete and libxml2's and
// pugixml's allocators in this program only.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <pugixml.hpp>

#include "core/story/story_records.h"
#include "story_document_generator.h"

namespace {

std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};

void note_allocated(void* p) {
    if (!p) return;
    const size_t now = g_current.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void note_freed(void* p) {
    if (p) g_current.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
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

// Peak heap above what was live when the scope began.
class PeakScope {
public:
    PeakScope() : base_(g_current.load()) { g_peak.store(base_); }
    size_t peak_bytes() const { return g_peak.load() - base_; }
    size_t live_bytes() const { return g_current.load() - base_; }

private:
    size_t base_;
};

const std::string& story_file() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "story_reader_bench_Story.xml";
        std::ofstream(file, std::ios::binary) << story_bench::generate_story_document(story_bench::StoryShape{});
        return file.string();
    }();
    return path;
}

double file_bytes() { return static_cast<double>(std::filesystem::file_size(story_file())); }

void report(benchmark::State& state, size_t peak) {
    state.counters["file_MiB"] = file_bytes() / (1024 * 1024);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1024 * 1024);
    state.counters["peak_per_file_byte"] = static_cast<double>(peak) / file_bytes();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes()));
}

void BM_PugixmlDom(benchmark::State& state) {
    size_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        pugi::xml_document doc;
        pugi::xml_parse_result parsed = doc.load_file(story_file().c_str());
        if (!parsed) state.SkipWithError(parsed.description());
        benchmark::DoNotOptimize(doc.first_child());
        peak = scope.peak_bytes();
    }
    report(state, peak);
}

void BM_LoadXml(benchmark::State& state) {
    size_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        auto tree = Export::Load_Xml(story_file());
        if (!tree) state.SkipWithError(tree.error().reason.c_str());
        benchmark::DoNotOptimize(tree);
        peak = scope.peak_bytes();
        state.counters["tree_MiB"] = static_cast<double>(scope.live_bytes()) / (1024 * 1024);
    }
    report(state, peak);
}

BENCHMARK(BM_PugixmlDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXml)->Unit(benchmark::kMillisecond);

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
