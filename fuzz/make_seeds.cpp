// Writes small seed corpora for the fuzz targets: PNGs of every colour
// layout, baseline, progressive and gray JPEGs, and zip archives with
// folders, stored and deflated files and a hostile name, and GIFs with every
// disposal, transparency, interlacing, local tables and full LZW tables. Run
// once before fuzzing: make_seeds <image corpus> <zip corpus> [<gif corpus>].
#include <turbojpeg.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/media/gif_builder.h"
#include "platform/image/image_codec.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when save returns. An existing file is replaced, but the parent folder must already exist; the
// callers create theirs first.
void save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Compresses a synthetic picture in memory at quality 80. The buffer is sized for one byte per
// pixel in gray and three in any other format, so 33 x 17 in RGB takes 1683 bytes; a four-byte
// format would need its own channel count here.
std::vector<uint8_t> jpeg(int width, int height, int format, int subsampling, int flags) {
    const int channels = format == TJPF_GRAY ? 1 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    // The pattern depends on the index alone, so each run produces the same pixels. The i / 13
    // term shifts the sequence by one every 13 bytes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means tightly packed rows. Because out starts as null, the library allocates
    // the buffer itself, which is why it is copied into the vector and then released with tjFree
    // rather than free.
    tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, subsampling, 80, flags);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// Writes the entries in order, replacing any archive already at the path. A name ending in '/'
// becomes a folder entry and its content is ignored. With store set, files are kept uncompressed;
// otherwise the library's default method applies.
void zip_of(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries, bool store) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return;
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW);
            continue;
        }
        // The last argument, 0, leaves ownership of the bytes with the caller. libzip reads them
        // only in zip_close, so entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // The raw flag stores the name's bytes as given, without guessing an encoding. The
        // overwrite flag makes a repeated name replace the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (store && index >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
}

void write_gif_seeds(const fs::path& gifs) {
    using gif_test::GifBuilder;
    fs::create_directories(gifs);
    const std::vector<gif_test::Rgb> colors = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<uint8_t> noise(40 * 30);
    // The remainder keeps each index within the four-colour table: 5 gives 35, hence colour 3.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7 + i / 13) % 4);
    gif_test::ImageOptions interlaced;
    interlaced.interlace = true;
    interlaced.local_table = colors;
    // The first arguments to control run through 1, 2, 3 and 0 to cover the disposal methods. The
    // third image starts at 30, 20 and measures 20 x 20, so it reaches 50 x 40 and passes the
    // edges of the 40 x 30 canvas, which exercises clipping.
    save(gifs / "animation.gif", GifBuilder(40, 30, colors, 1)
                                     .raw({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3,
                                           1, 0, 0, 0})
                                     .control(1, 10, 3)
                                     .image(0, 0, 40, 30, noise)
                                     .control(2, 0)
                                     .image(5, 5, 20, 10, std::vector<uint8_t>(200, 2), interlaced)
                                     .control(3, 5, 0)
                                     .image(30, 20, 20, 20, std::vector<uint8_t>(400, 1))
                                     .control(0, 5)
                                     .image(0, 0, 2, 2, {0, 1, 2, 3})
                                     .trailer()
                                     .bytes());
    std::vector<gif_test::Rgb> wide(256);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 9};
    std::vector<uint8_t> busy(128 * 64);
    // Bits 24 to 31 of the product become the index: 1 gives 158 and 2 gives 60, so neighbouring
    // pixels differ widely. Any byte is a valid index because the table has 256 colours.
    for (size_t i = 0; i < busy.size(); ++i) busy[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    gif_test::ImageOptions deferred;
    deferred.full = gif_test::FullTable::Defer;
    // Both images hold the same pixels; only the encoder's handling of a full code table differs
    // between them.
    save(gifs / "full_tables.gif", GifBuilder(128, 64, wide).control(1, 2).image(0, 0, 128, 64, busy).control(1, 2)
                                       .image(0, 0, 128, 64, busy, deferred).trailer().bytes());
    // The older 87a format has no graphic control extension, so this one has an image and no
    // control block.
    save(gifs / "still87a.gif", GifBuilder(3, 1, colors, 0, "87a").image(0, 0, 3, 1, {0, 1, 2}).trailer().bytes());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_seeds <image corpus folder> <zip corpus folder> [<gif corpus folder>]\n");
        return 2;
    }
    const fs::path images = argv[1];
    const fs::path zips = argv[2];
    fs::create_directories(images);
    fs::create_directories(zips);
    // At 17 x 9 the largest products are 16 * 15 = 240 and 8 * 28 = 224, so no channel wraps.
    for (platform::PixelFormat format : {platform::PixelFormat::Rgb8, platform::PixelFormat::Rgba8}) {
        platform::Texture texture = platform::Texture::create(17, 9, format).value();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                texture.set_pixel(x, y, {static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 28), 90, 200});
        save(images / (format == platform::PixelFormat::Rgb8 ? "rgb.png" : "rgba.png"),
             platform::encode_png(texture).value());
    }
    // With 4:2:0 subsampling a JPEG is coded in 16 x 16 units, so 33 x 17 leaves one pixel over in
    // each direction and gives the decoder partly filled units at the edges.
    save(images / "baseline.jpg", jpeg(33, 17, TJPF_RGB, TJSAMP_420, 0));
    save(images / "progressive.jpg", jpeg(33, 17, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE));
    save(images / "gray.jpg", jpeg(16, 16, TJPF_GRAY, TJSAMP_GRAY, 0));

    const std::string text(3000, 't');
    zip_of(zips / "story.zip", {{"Scene/", ""}, {"Scene/a.jpg", "jpeg"}, {"Media/b.png", text}, {"page.html", "<p/>"}},
           false);
    // There is no entry for dir/ itself, so an extractor has to create the parent folder from the
    // file's name.
    zip_of(zips / "stored.zip", {{"a.txt", "stored"}, {"dir/b.txt", text}}, true);
    // The first name climbs out of the target folder and the second is ordinary, which starts the
    // fuzzer right at the path checks.
    zip_of(zips / "slip.zip", {{"../evil", "x"}, {"ok", "y"}}, false);
    if (argc == 4) write_gif_seeds(argv[3]);
    return 0;
}
