// The viewer executable. For now it only parses its options and idles frame by
// frame; the engine and its scenes are wired in as they land.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <thread>

#include "base/log.h"
#include "base/text.h"

namespace {
volatile std::sig_atomic_t g_close_requested = 0;
void request_close(int) { g_close_requested = 1; }
}  // namespace

int main(int argc, char** argv) {
    long frames = -1;  // -1: run until closed
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            auto parsed = base::parse_int64(argv[++i]);
            if (!parsed.ok() || *parsed < 0) {
                std::fprintf(stderr, "viewer360: --frames needs a whole number\n");
                return 2;
            }
            frames = static_cast<long>(*parsed);
        } else {
            std::fprintf(stderr, "viewer360: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::signal(SIGINT, request_close);
    std::signal(SIGTERM, request_close);
    base::log_debug("viewer360 started");
    for (long frame = 0; (frames < 0 || frame < frames) && !g_close_requested; ++frame)
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    return 0;
}
