// A panorama-like JPEG for the decode and scene-change benchmarks: smooth
// colour bands with grain, so the entropy decoder has real work, encoded as a
// camera would (quality 90, 4:2:0). The same seed gives the same bytes.
#pragma once

#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace bench_support {

inline std::vector<uint8_t> make_panorama_jpeg(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(360);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            const double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
            const int base[3] = {static_cast<int>(128 + 100 * std::sin(12 * u + 3 * v)),
                                 static_cast<int>(128 + 90 * std::cos(7 * v + 5 * u)),
                                 static_cast<int>(128 + 80 * std::sin(20 * u * v))};
            for (int c = 0; c < 3; ++c) {
                const int value = base[c] + grain(random);
                p[c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) != 0) {
        std::fprintf(stderr, "cannot encode the panorama: %s\n", tjGetErrorStr2(handle));
        std::exit(1);
    }
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

}  // namespace bench_support
