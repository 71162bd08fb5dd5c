// Throughput of the local content server for a large story archive, against
// Python's own http.server serving the same file, both fetched by `curl -s -o
// /dev/null` over loopback in the same run, alternating which goes first.
//
// Ratio measured: local server MB/s divided by http.server MB/s (counter "ratio").
// Goal: ratio >= 1.0 (the archive route is not slower than a plain file server).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/content_server/content_server.h"

// Both posix_spawnp calls pass this on, so python3 and curl run with the benchmark's own
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// 256 MiB, that is 268,435,456 bytes; a multiple of the 1 MiB block written below, so the file
// comes out at exactly this size.
constexpr std::size_t kArchiveBytes = std::size_t{256} << 20;
constexpr const char* kArchive = "stories/demo-city/demo-city_1080.zip";

// Binds to port 0, which makes the kernel pick an unused port, then reads the choice back with
// getsockname. The socket is closed before returning so that the server started next can bind the
// port. Returns 0 if either call fails.
int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Probes for a listener by connecting and hanging up at once, without sending a request.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Owns both servers and the folder they serve from. Built once, at the first get(), and torn down
// at process exit, including the std::exit in curl_fetch.
struct Fixture {
    fs::path folder;
    std::unique_ptr<test_support::ContentServer> server;
    // Stays -1 until the spawn fills it in; the destructor must not pass that to kill, where -1
    // addresses every process it may signal.
    pid_t plain = -1;
    int plain_port = 0;

    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }

    Fixture() {
        folder = fs::temp_directory_path() / ("content-server-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        test_support::ContentServer::Options options;
        options.work_dir = folder / "server";
        // Plain HTTP on both sides, so encryption does not enter the comparison.
        options.https = false;
        // A copy of the demo content, whose archive is then replaced.
        fs::copy(test_support::ContentServer::demo_content(), folder / "content", fs::copy_options::recursive);
        options.content = folder / "content";
        auto started = test_support::ContentServer::start(options);
        if (!started.ok()) {
            std::fprintf(stderr, "cannot start the local content server: %s\n", started.error().describe().c_str());
            std::exit(1);
        }
        server = std::move(*started);
        // The demo archive is small; a large one takes its place (read at each request).
        std::ofstream out(folder / "content" / kArchive, std::ios::binary | std::ios::trunc);
        std::string block(1 << 20, '\0');
        // Keeps bits 24 to 31 of the product, so the bytes vary instead of being all zero: i = 1
        // gives 0x9E, i = 2 gives 0x3C.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 24);
        for (std::size_t written = 0; written < kArchiveBytes; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.close();

        plain_port = free_loopback_port();
        std::string port = std::to_string(plain_port), directory = (folder / "content").string();
        char python[] = "python3", module[] = "-m", name[] = "http.server", bind[] = "--bind", host[] = "127.0.0.1",
             dir[] = "--directory";
        // argv takes mutable char pointers, hence the arrays and named strings above. The served
        // directory is the content folder, so kArchive is also the URL path.
        char* argv[] = {python, module, name, port.data(), bind, host, dir, directory.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // http.server logs each request to stderr; the redirections apply to the child only.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&plain, "python3", &actions, nullptr, argv, environ) != 0) std::exit(1);
        posix_spawn_file_actions_destroy(&actions);
        // Python needs time to start listening: up to 100 probes, 50 ms apart, about 5 s.
        for (int i = 0; i < 100 && !accepts(plain_port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    ~Fixture() {
        if (plain > 0) {
            ::kill(plain, SIGTERM);
            ::waitpid(plain, nullptr, 0);
        }
        // The server's work_dir lies inside folder, so it stops before the folder is removed.
        server.reset();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Seconds for `curl -s -o /dev/null url`.
double curl_fetch(const std::string& url) {
    std::string url_text = url;
    // With -f an HTTP error status makes curl exit non-zero, so an error page is never timed as a
    // download.
    char curl[] = "curl", silent[] = "-s", fail[] = "-f", output[] = "-o", sink[] = "/dev/null";
    char* argv[] = {curl, silent, fail, output, sink, url_text.data(), nullptr};
    // The time includes starting curl and waiting for its exit, a cost both sides carry.
    const auto start = Clock::now();
    pid_t child = -1;
    if (::posix_spawnp(&child, "curl", nullptr, nullptr, argv, environ) != 0) std::exit(1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status is meaningful only after a normal exit, so WIFEXITED is tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "curl failed for %s\n", url.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LargeArchive_LocalServer_vs_HttpServer(benchmark::State& state) {
    // The first call builds the archive and starts the servers, ahead of the measured loop.
    Fixture& fixture = Fixture::get();
    const std::string ours = fixture.server->http_base() + "storage/app/stories_zip/demo-city/demo-city_1080.zip";
    const std::string theirs = "http://127.0.0.1:" + std::to_string(fixture.plain_port) + "/" + kArchive;
    double our_seconds = 0, their_seconds = 0;
    for (auto _ : state) {
        if (state.iterations() % 2 == 1) {
            their_seconds += curl_fetch(theirs);
            our_seconds += curl_fetch(ours);
        } else {
            our_seconds += curl_fetch(ours);
            their_seconds += curl_fetch(theirs);
        }
    }
    // Decimal megabytes fetched from each server: 6 iterations give about 1,610.6.
    const double mb = static_cast<double>(kArchiveBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["local_server_MBps"] = mb / our_seconds;
    state.counters["http_server_MBps"] = mb / their_seconds;
    // Bytes are equal on both sides, so the throughput ratio is the inverse ratio of times: 1.5 s
    // theirs against 1.0 s ours gives 1.5.
    state.counters["ratio"] = their_seconds / our_seconds;
}
// The reported time per iteration covers both fetches; only the counters tell the servers apart.
BENCHMARK(BM_LargeArchive_LocalServer_vs_HttpServer)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
