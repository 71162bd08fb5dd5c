// The lobby catalogue with 500 stories already on disk: from the story list to
// every thumbnail in the bar (documents read, records made, thumbnails
// decoded, laid out and handed out one per frame), against its floor, decoding
// the 500 thumbnails alone, measured in the same run. Goal: within 1.5x of the
// floor. The lobby's 0.1 s pacing between hand-outs is set to 0 here, so the
// figure is the work, not the waiting. A second case slides a bar of 500
// thumbnails: one frame's work, goal under 2 ms; the third does the same in
// the lobby's real story UI and includes building the frame's UI draw lists.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/Story_Xml_Deserializer.h"
#include "lobby/catalogue/catalogue_prefab.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "lobby/catalogue/thumbnail_image.h"
#include "platform/image/image_codec.h"

namespace {

// Prepares a temporary data folder of 500 stories once, then runs the lobby's catalogue code over
// it in three benchmarks. The first times the path from Stories_Check to a full bar, next to
// decoding the same thumbnail files directly. The other two fill the bar off the clock and time
// single frames after On_Right_Arrow. In all three, the story ids go in through the listing and
// progress is read from the bar's story_Thumbnails, which grows as frames are run.
constexpr int kStories = 500;

// Owns the folder on disk: the constructor writes one subfolder per story with its Story.xml and
// thumbnail, and the destructor deletes the lot. The order of ids is the order in which the
// folders were made.
struct DataFolder {
    std::string path;
    std::vector<std::string> ids;
    DataFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable
        // string, and the returned pointer is copied into path before the string goes away.
        std::string pattern = (std::filesystem::temp_directory_path() / "viewer360-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        // A gradient gives the decoder varied pixels. The cast to 8 bits wraps the red channel
        // past x = 255, so x = 300 stores 44.
        auto texture = platform::Texture::create(320, 200, platform::PixelFormat::Rgb8);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                texture->set_pixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128});
        // The image is encoded once and the same PNG bytes are written to every story, so each
        // thumbnail costs the same to decode.
        auto png = platform::encode_png(*texture);
        for (int i = 0; i < kStories; ++i) {
            const std::string id = "story-" + std::to_string(i);
            const std::string folder = path + "/Zarn360Data/Users/" + id;
            std::filesystem::create_directories(folder);
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement.
            std::ofstream(folder + "/Story.xml")
                << "<?xml version=\"1.0\"?><export><author><firstName>Ada</firstName><authorVisible>1</authorVisible>"
                   "</author><story><title>Story " << i << "</title><description>A walk along the old port."
                   "</description><startingMedia>1</startingMedia><storyURL>https://c.example/s/" << i
                << "/play</storyURL><sceneCount>1</sceneCount><sceneList><scene><id>1</id><type>IMAGE</type>"
                   "<downloadURL>https://c.example/m/1.jpg</downloadURL></scene></sceneList></story></export>";
            std::ofstream(folder + "/thumb.jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            ids.push_back(id);
        }
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The folder is made on the first call and shared by the benchmarks that ask for it; it is removed
// when the program exits normally.
DataFolder& data() {
    static DataFolder folder;
    return folder;
}

// Returns a factory, not an object: each call builds a new root in the world it is given and
// points the thumbnail at that root's own rect and image, so no two thumbnails share them.
engine::Template thumbnail() {
    return [](engine::World& w) -> engine::Object& {
        engine::Object& root = w.create_object("Thumb");
        auto& rect = root.add_component<engine::RectTransform>();
        rect.size_delta = {300, 200};
        auto& image = root.add_component<engine::Image>();
        auto& thumb = root.add_component<StoryThumbnail>();
        thumb.rect_transform = engine::Weak<engine::RectTransform>(rect);
        thumb.thumb_image = engine::Weak<engine::Image>(image);
        return root;
    };
}

// A minimal lobby for the first two benchmarks: deserializer, listing and bar wired by hand, with
// the content rect as a child of the bar. The constructor ends with one frame, so the components
// have been through a frame before any caller hands over the story list.
struct Lobby {
    engine::World world;
    Story3DListing* listing = nullptr;
    StoriesHorizontalBar* bar = nullptr;
    Lobby() {
        world.create_object("Story_Xml_Deserializer").add_component<Story_Xml_Deserializer>();
        catalogue::CatalogueServices services;
        services.persistent_data_path = data().path;
        listing = &world.create_object("Story3DListing").add_component<Story3DListing>(services);
        engine::Object& bar_object = world.create_object("Bar");
        bar = &bar_object.add_component<StoriesHorizontalBar>();
        engine::Object& content = world.create_object("Content", &bar_object);
        content.add_component<engine::RectTransform>();
        bar->content_slider = engine::Weak<engine::RectTransform>(content.get_component<engine::RectTransform>());
        bar->Content_Slider = content.weak();
        bar->thumbnail_template = thumbnail();
        world.run_frame(1.0f / 60.0f);
    }
};

double decode_all_seconds() {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& id : data().ids) {
        auto texture = catalogue::load_thumbnail_texture(data().path + "/Zarn360Data/Users/" + id + "/thumb.jpg");
        benchmark::DoNotOptimize(texture);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CatalogueToBar(benchmark::State& state) {
    StoryThumbnail::inject_delay_seconds = 0.0f;
    // Making the folder here, ahead of the loop, keeps writing 500 stories out of the first
    // iteration.
    data();
    double floor_total = 0, total = 0;
    int rounds = 0;
    for (auto _ : state) {
        // This runs while the library's timer is on, so the benchmark's own time includes the
        // floor as well as the catalogue. The counters keep the two apart.
        floor_total += decode_all_seconds();
        state.PauseTiming();
        auto lobby = std::make_unique<Lobby>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        lobby->listing->Stories_Check(data().ids);
        // With one hand-out per frame, 500 frames fill the bar; the limit of 1,000 stops the loop
        // if some story never arrives, and the check below then reports it.
        for (int frame = 0; frame < kStories * 2 && lobby->bar->story_Thumbnails.size() < kStories; ++frame)
            lobby->world.run_frame(1.0f / 60.0f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
        if (lobby->bar->story_Thumbnails.size() != kStories) state.SkipWithError("not every story reached the bar");
        // Destroying the lobby with its 500 thumbnails is kept off the library's timer, as
        // building it was.
        state.PauseTiming();
        lobby.reset();
        state.ResumeTiming();
    }
    state.counters["catalogue_ms"] = 1000.0 * total / rounds;
    state.counters["decode_floor_ms"] = 1000.0 * floor_total / rounds;
    state.counters["ratio_to_floor"] = total / floor_total;
}
BENCHMARK(BM_CatalogueToBar)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SlideBarFrame(benchmark::State& state) {
    // The delay is a static shared by the whole program, so this benchmark sets it again and can
    // also be run alone.
    StoryThumbnail::inject_delay_seconds = 0.0f;
    Lobby lobby;
    lobby.listing->Stories_Check(data().ids);
    for (int frame = 0; frame < kStories * 2 && lobby.bar->story_Thumbnails.size() < kStories; ++frame)
        lobby.world.run_frame(1.0f / 60.0f);
    engine::Object& left = lobby.world.create_object("Left");
    left.add_component<engine::RectTransform>();
    // The reference and the speed are in place before the arrow call, so the timed frames all run
    // with the same slide settings.
    left.transform().set_position({-1e9f, 0, 0});
    lobby.bar->left_x_reference = engine::Weak<engine::RectTransform>(left.get_component<engine::RectTransform>());
    lobby.bar->slider_speed = 0.001f;
    lobby.bar->On_Right_Arrow();
    for (auto _ : state) lobby.world.run_frame(1.0f / 60.0f);
    // A fixed target printed beside the result, not a measurement. The times are shown in
    // microseconds, so 2 ms reads as 2,000.
    state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_SlideBarFrame)->Unit(benchmark::kMicrosecond);

void BM_SlideLobbyFrameWithUiBuild(benchmark::State& state) {
    engine::World world;
    catalogue::CatalogueServices services;
    services.persistent_data_path = data().path;
    // This UI takes its pacing from the services, not from the static that the other two
    // benchmarks set.
    services.inject_pacing_seconds = 0.0f;
    catalogue::LobbyUi ui = catalogue::build_lobby_story_ui(world, nullptr, services, {});
    world.run_frame(1.0f / 60.0f);
    ui.listing.Stories_Check(data().ids);
    for (int frame = 0; frame < kStories * 2 && ui.bar.story_Thumbnails.size() < kStories; ++frame)
        world.run_frame(1.0f / 60.0f);
    if (ui.bar.story_Thumbnails.size() != kStories) state.SkipWithError("not every story reached the bar");
    // Each of these three is built on the one before, and reverse destruction order lets the
    // builder go first and the fonts last.
    render::FontRegistry fonts;
    render::TextEngine text(fonts);
    render::UiBuilder builder(text);
    ui.bar.On_Right_Arrow();
    std::size_t vertices = 0;
    for (auto _ : state) {
        world.run_frame(1.0f / 60.0f);
        // Draw lists are built after the frame has run, so they reflect the positions of that
        // frame. Summing the vertices makes use of every list and keeps the work from being
        // dropped.
        for (const auto& list : builder.build(world, {1920, 1080})) vertices += list.vertices.size();
    }
    benchmark::DoNotOptimize(vertices);
    state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_SlideLobbyFrameWithUiBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
