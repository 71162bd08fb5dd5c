// Download throughput of the HTTP client against `curl -s -o` of the same file
// from the same test server over loopback, in the same run, and the client's
// peak memory for two file sizes.
//
// Ratio measured: client MB/s divided by curl MB/s (counter "ratio").
// Goal: ratio >= 0.95 for a 256 MB file, and a peak resident-memory growth
// ("peak_rss_growth_MB") that does not depend on the file's size. The
// frame-paced case shows what one pump per 60 Hz frame delivers.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Fixture {
    std::unique_ptr<test_support::ContentServer> server;
    fs::path folder;
    std::map<std::size_t, std::string> routes;  // file size -> address

    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }

    Fixture() {
        folder = fs::temp_directory_path() / ("http-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto started = test_support::ContentServer::start(test_support::ContentServer::Options{folder / "server", false, ""});
        if (!started.ok()) {
            std::fprintf(stderr, "cannot start the test server: %s\n", started.error().describe().c_str());
            std::exit(1);
        }
        server = std::move(*started);
    }

    ~Fixture() {
        server.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The address of a file of `size` bytes served with sendfile.
    const std::string& file_of(std::size_t size) {
        auto found = routes.find(size);
        if (found != routes.end()) return found->second;
        const fs::path path = folder / ("source-" + std::to_string(size) + ".bin");
        {
            std::ofstream out(path, std::ios::binary);
            std::string block(1 << 20, '\0');
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 24);
            for (std::size_t written = 0; written < size; written += block.size()) {
                out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
            }
        }
        const std::string route = "/big-" + std::to_string(size) + ".bin";
        if (!server->route_file(route, path).ok()) std::exit(1);
        return routes[size] = server->http_base() + route.substr(1);
    }
};

long peak_rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Seconds for the client to download `url` to `target`, pumping as a waiting tool does.
double client_download(platform::HttpClient& client, const std::string& url, const fs::path& target) {
    platform::HttpRequest request;
    request.url = url;
    const auto started = Clock::now();
    auto call = client.download(request, target);
    while (!call->done()) {
        client.wait(std::chrono::milliseconds(100));
        client.pump();
    }
    client.pump();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!call->ok()) {
        std::fprintf(stderr, "client download failed: %s\n", call->outcome().error().describe().c_str());
        std::exit(1);
    }
    return seconds;
}

// Seconds for `curl -s -o target url`.
double curl_download(const std::string& url, const fs::path& target) {
    std::string target_text = target.string();
    std::string url_text = url;
    char curl[] = "curl", silent[] = "-s", output[] = "-o";
    char* argv[] = {curl, silent, output, target_text.data(), url_text.data(), nullptr};
    const auto started = Clock::now();
    pid_t child = -1;
    if (::posix_spawnp(&child, "curl", nullptr, nullptr, argv, environ) != 0) std::exit(1);
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return seconds;
}

void BM_DownloadVsCurl(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    Fixture& fixture = Fixture::get();
    const std::string& url = fixture.file_of(size);
    auto client = platform::make_curl_http_client();
    const fs::path ours = fixture.folder / "client.bin";
    const fs::path theirs = fixture.folder / "curl.bin";
    double client_seconds = 0;
    double curl_seconds = 0;
    for (auto _ : state) {
        // Alternate who goes first so that neither always meets a warm cache.
        const bool curl_first = state.iterations() % 2 == 1;
        if (curl_first) curl_seconds += curl_download(url, theirs);
        const double seconds = client_download(*client, url, ours);
        if (!curl_first) curl_seconds += curl_download(url, theirs);
        client_seconds += seconds;
        state.SetIterationTime(seconds);
        fs::remove(ours);
        fs::remove(theirs);
    }
    const double megabytes = static_cast<double>(size) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["client_MBps"] = megabytes / client_seconds;
    state.counters["curl_MBps"] = megabytes / curl_seconds;
    state.counters["ratio"] = curl_seconds / client_seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}
BENCHMARK(BM_DownloadVsCurl)->Arg(256)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same download pumped as the frame loop pumps it: once per 60 Hz frame,
// with nothing waiting on the sockets in between.
void BM_DownloadFramePaced(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    Fixture& fixture = Fixture::get();
    const std::string& url = fixture.file_of(size);
    auto client = platform::make_curl_http_client();
    const fs::path target = fixture.folder / "paced.bin";
    for (auto _ : state) {
        platform::HttpRequest request;
        request.url = url;
        auto call = client->download(request, target);
        while (!call->done()) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            client->pump();
        }
        if (!call->ok()) std::exit(1);
        fs::remove(target);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}
BENCHMARK(BM_DownloadFramePaced)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadPeakMemory(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    Fixture& fixture = Fixture::get();
    const std::string& url = fixture.file_of(size);
    auto client = platform::make_curl_http_client();
    const fs::path target = fixture.folder / "memory.bin";
    long growth_kb = 0;
    for (auto _ : state) {
        reset_peak_rss();
        const long before = peak_rss_kb();
        client_download(*client, url, target);
        growth_kb = std::max(growth_kb, peak_rss_kb() - before);
        fs::remove(target);
    }
    state.counters["peak_rss_growth_MB"] = static_cast<double>(growth_kb) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}
BENCHMARK(BM_DownloadPeakMemory)->Arg(32)->Arg(256)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
