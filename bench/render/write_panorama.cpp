// Writes the benchmarks' panorama-like JPEG (bench/panorama_jpeg.h) to a file,
// for the start-up comparison whose two sides read the same image:
//   write_panorama OUT.jpg [WIDTH HEIGHT]   (8192 x 4096 by default)
#include <cstdio>
#include <cstdlib>

#include "panorama_jpeg.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: write_panorama OUT.jpg [WIDTH HEIGHT]\n");
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 8192;
    const int height = argc == 4 ? std::atoi(argv[3]) : 4096;
    if (width <= 0 || height <= 0 || width > 16384 || height > 8192) {
        std::fprintf(stderr, "write_panorama: size out of range\n");
        return 2;
    }
    const std::vector<uint8_t> jpeg = bench_support::make_panorama_jpeg(width, height);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(jpeg.data(), 1, jpeg.size(), out) != jpeg.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "write_panorama: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
