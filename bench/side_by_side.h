// Shared by the benchmarks that measure against a peer: the peer and ours run
// alternately (A B A B ...) for a number of rounds in one process, and the
// result is the median of the per-round ratios, with its range, so that a
// burst of other work on a shared machine skews one round, not the figure.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace side_by_side {

using Clock = std::chrono::steady_clock;

// Rounds per run: 7 unless SIDE_BY_SIDE_ROUNDS says otherwise (at least 5).
inline int rounds() {
    const char* text = std::getenv("SIDE_BY_SIDE_ROUNDS");
    const int wanted = text ? std::atoi(text) : 7;
    return std::max(wanted, 5);
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Seconds one call of `work` takes.
template <typename F>
double seconds_of(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Per-round times of both sides and their ratios (ours / peer).
struct Rounds {
    std::vector<double> peer_seconds;
    std::vector<double> ours_seconds;
    std::vector<double> ratios;

    void add(double peer, double ours) {
        peer_seconds.push_back(peer);
        ours_seconds.push_back(ours);
        ratios.push_back(peer > 0 ? ours / peer : 0);
    }
    // "<prefix>ratio" (the median), its range, and the median times.
    void report(benchmark::State& state, const std::string& prefix = "") const {
        state.counters[prefix + "ratio"] = median(ratios);
        state.counters[prefix + "ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
        state.counters[prefix + "ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
        state.counters[prefix + "peer_ms"] = median(peer_seconds) * 1e3;
        state.counters[prefix + "ours_ms"] = median(ours_seconds) * 1e3;
    }
};

// CPU seconds (user and system) of this process's threads, or of its
// children that have been waited for.
inline double cpu_seconds(int who) {
    struct rusage usage {};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
inline double own_cpu_seconds() { return cpu_seconds(RUSAGE_SELF); }
inline double children_cpu_seconds() { return cpu_seconds(RUSAGE_CHILDREN); }

// While alive, this process (and every program it starts) runs on one core,
// the one it was on: the one-core figure of a side that uses threads.
class OneCore {
public:
    explicit OneCore(bool pin) : pinned_(pin && ::sched_getaffinity(0, sizeof before_, &before_) == 0) {
        if (!pinned_) return;
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(::sched_getcpu(), &only);
        ::sched_setaffinity(0, sizeof only, &only);
    }
    ~OneCore() {
        if (pinned_) ::sched_setaffinity(0, sizeof before_, &before_);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

// Resident memory of this process, from /proc/self/statm.
inline double resident_bytes() {
    long pages_total = 0, pages_resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// malloc's bytes in use, blocks from mmap included (headers included).
inline double heap_in_use_bytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Runs `measure` in a child process, so that what it allocates starts from a
// heap and a resident set no earlier round has grown; it fills `count`
// doubles, which come back through a pipe. False when the child failed.
template <typename F>
bool in_fresh_process(double* values, size_t count, F&& measure) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(pipe_ends[0]);
        ::malloc_trim(0);  // what earlier work freed goes back, so that growth shows
        std::vector<double> out(count, 0.0);
        measure(out.data());
        const ssize_t wrote = ::write(pipe_ends[1], out.data(), count * sizeof(double));
        ::_exit(wrote == static_cast<ssize_t>(count * sizeof(double)) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(values);
    while (got < count * sizeof(double)) {
        const ssize_t n = ::read(pipe_ends[0], bytes + got, count * sizeof(double) - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got == count * sizeof(double) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace side_by_side
