// Recording analytics events into one session file. Every event reads and
// rewrites the whole file (the file format is one JSON document), so the cost
// per event must grow with the file no faster than that read and rewrite: the
// ratio record / rewrite-only should stay flat over the lengths (the read back,
// compared with the text last written instead of parsed, adds about as much
// again as the rewrite), and the 10,000-event total.
//
//   BM_Record10000          10,000 events into a fresh file; per event
//   BM_RecordAt/N           one event into a file already holding N events
//   BM_RecordAtColdCache/N  the same when the file must be parsed again
//                           (another writer touched it; first event of a run)
//   BM_RewriteOnlyAt/N      the forced part: one atomic write of that file's text,
//                           left to the kernel's write-back as recording does
//   BM_FlushedRewriteAt/N   the same write flushed to the disk (file and folder),
//                           what each event would cost on the main thread if
//                           recording also had to outlast a power loss
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/shell/AnalyticsStore.h"
#include "platform/files/file_system.h"

namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder() {
        path_ = fs::temp_directory_path() / ("analytics-bench-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

Analytics_Data event(int i) {
    Analytics_Data e;
    e.occurred = "2024-01-02 03:04:05";
    e.action = "OPEN_HOTSPOT";
    e.additional_data = {{"ID", std::to_string(100000 + i)}};
    return e;
}

constexpr const char* kFile = "APPabcdefghjklmnopqrstuvwxyzABCDEFGHIJKLMNOP&story-guid";

void BM_Record10000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        analytics::AnalyticsStore store(platform::DataFolder::open(folder.path()).value());
        Data data;
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i)
            if (!store.record(kFile, event(i), data).ok()) state.SkipWithError("record failed");
        state.PauseTiming();
        state.counters["file_bytes"] = static_cast<double>(fs::file_size(*store.file_path(kFile)));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Record10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A file of `count` events, written directly.
void prepare(analytics::AnalyticsStore& store, int count) {
    Data data;
    for (int i = 0; i < count; ++i) data.data.push_back(event(i));
    (void)platform::write_text_atomic(*store.file_path(kFile), analytics::data_json(data));
}

// Each timed event goes into a file put back to N events first (untimed), so
// the length stays N however many iterations run.
void BM_RecordAt(benchmark::State& state) {
    Folder folder;
    analytics::AnalyticsStore store(platform::DataFolder::open(folder.path()).value());
    (void)store.list_leftovers();  // creates the folder
    Data data;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(store, static_cast<int>(state.range(0)) - 1);
        (void)store.record(kFile, event(i++), data);  // the run's first event reads the file
        state.ResumeTiming();
        if (!store.record(kFile, event(i++), data).ok()) state.SkipWithError("record failed");
    }
}
BENCHMARK(BM_RecordAt)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RecordAtColdCache(benchmark::State& state) {
    Folder folder;
    platform::DataFolder data_folder = platform::DataFolder::open(folder.path()).value();
    analytics::AnalyticsStore setup(data_folder);
    (void)setup.list_leftovers();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(setup, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        analytics::AnalyticsStore store(data_folder);
        Data data;
        if (!store.record(kFile, event(i++), data).ok()) state.SkipWithError("record failed");
    }
}
BENCHMARK(BM_RecordAtColdCache)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void rewrite_at(benchmark::State& state, platform::Durability durability) {
    Folder folder;
    analytics::AnalyticsStore store(platform::DataFolder::open(folder.path()).value());
    (void)store.list_leftovers();
    Data data;
    for (int i = 0; i < state.range(0); ++i) data.data.push_back(event(i));
    const std::string text = analytics::data_json(data);
    const std::string path = *store.file_path(kFile);
    for (auto _ : state)
        if (!platform::write_text_atomic(path, text, durability).ok()) state.SkipWithError("write failed");
}

void BM_RewriteOnlyAt(benchmark::State& state) { rewrite_at(state, platform::Durability::Unflushed); }
BENCHMARK(BM_RewriteOnlyAt)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FlushedRewriteAt(benchmark::State& state) { rewrite_at(state, platform::Durability::Flushed); }
BENCHMARK(BM_FlushedRewriteAt)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
