// Writes small seed corpora for the fuzz targets: PNGs of every colour
// layout, baseline, progressive and gray JPEGs, and zip archives with
// folders, stored and deflated files and a hostile name. Run once before
// fuzzing: make_seeds <image corpus folder> <zip corpus folder>.
#include <turbojpeg.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/image_codec.h"

namespace fs = std::filesystem;

namespace {

void save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> jpeg(int width, int height, int format, int subsampling, int flags) {
    const int channels = format == TJPF_GRAY ? 1 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, subsampling, 80, flags);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

void zip_of(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries, bool store) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return;
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (store && index >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <image corpus folder> <zip corpus folder>\n");
        return 2;
    }
    const fs::path images = argv[1];
    const fs::path zips = argv[2];
    fs::create_directories(images);
    fs::create_directories(zips);
    for (platform::PixelFormat format : {platform::PixelFormat::Rgb8, platform::PixelFormat::Rgba8}) {
        platform::Texture texture = platform::Texture::create(17, 9, format).value();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                texture.set_pixel(x, y, {static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 28), 90, 200});
        save(images / (format == platform::PixelFormat::Rgb8 ? "rgb.png" : "rgba.png"),
             platform::encode_png(texture).value());
    }
    save(images / "baseline.jpg", jpeg(33, 17, TJPF_RGB, TJSAMP_420, 0));
    save(images / "progressive.jpg", jpeg(33, 17, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE));
    save(images / "gray.jpg", jpeg(16, 16, TJPF_GRAY, TJSAMP_GRAY, 0));

    const std::string text(3000, 't');
    zip_of(zips / "story.zip", {{"Scene/", ""}, {"Scene/a.jpg", "jpeg"}, {"Media/b.png", text}, {"page.html", "<p/>"}},
           false);
    zip_of(zips / "stored.zip", {{"a.txt", "stored"}, {"dir/b.txt", text}}, true);
    zip_of(zips / "slip.zip", {{"../evil", "x"}, {"ok", "y"}}, false);
    return 0;
}
