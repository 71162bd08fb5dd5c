// Shared fixture of the hotspot suites: a World with a story session whose
// story folder is a temporary folder, a HotspotsCreator on the code-built
// template with scripted player, audio, GIF and shell hooks, and record
// builders. The player's state is plain fields the tests set.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/story/Hotspot.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/Hotspot_Initializer.h"
#include "hotspots/HotspotsCreator.h"
#include "render/text/FontManagerZarn.h"
#include "hotspots/hotspot_template.h"
#include "platform/image/image_codec.h"
#include "support/temp_folder.h"

namespace hotspot_test {

// Swaps the outside world of a HotspotsCreator for plain fields and lists, so a test can script it
// and read back what was asked. SetUp stores lambdas in the creator's services: some read a flag
// such as video_playing, others append to a list such as log, requested or transitions. A test
// adds records to the single scene, calls build, then steps the world by hand and compares the
// lists. Records, media entries, files and service changes that the build reads have to be in
// place before build.
inline std::shared_ptr<Hotspot> record(const std::string& code, const std::string& title, const std::string& id = "1") {
    // Arguments go by position: the eighth is the kind code, and the other texts stay
    // default-constructed until a test sets the fields it needs.
    story_text n;
    auto h = std::make_shared<Hotspot>(n, n, n, n, n, n, n, story_text(code), n, n, n, n, n, n, n, n, n, n, n, n, n, n,
                                       n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
    h->title = title;
    h->hotspot_id = id;
    return h;
}

// Records calls and makes no sound. Nothing but play and pause changes playing, so a clip does not
// end by itself, and world has to be set before play because play reads the clock.
struct FakeSource : hotspots::HotspotAudioSource {
    engine::World* world = nullptr;
    std::shared_ptr<hotspots::AudioClip> clip;
    float blend = 1.0f;
    bool playing = false;
    std::vector<float> plays;  // clock times of play()
    int pauses = 0;
    void set_clip(std::shared_ptr<hotspots::AudioClip> c) override { clip = std::move(c); }
    bool has_clip() const override { return clip != nullptr; }
    void set_spatial_blend(float b) override { blend = b; }
    void play() override {
        playing = true;
        plays.push_back(world->time());
    }
    void pause() override {
        playing = false;
        ++pauses;
    }
    bool is_playing() const override { return playing; }
};

struct FakeRequest : hotspots::ClipRequest {
    int polls_left = 1;  // finished after this many polls
    float length = 30.0f;
    bool decodes = true;
    mutable int polled = 0;
    // Counts its own calls, which is why polled is mutable. With polls_left at 1 the first call
    // compares 1 > 1 and says no, the second compares 2 > 1 and says yes, so loading takes at
    // least two polls.
    bool finished() const override { return ++polled > polls_left; }
    // A request can finish and still give null: that is how a file that arrives but does not
    // decode is played out.
    std::shared_ptr<hotspots::AudioClip> take_clip() override {
        if (!decodes) return nullptr;
        auto clip = std::make_shared<hotspots::AudioClip>();
        clip->length = length;
        return clip;
    }
    std::string error() const override { return "corrupt"; }
};

class HotspotScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Object& session_object = world.create_object("ScenesManager");
        session = &session_object.add_component<ScenesManager>();
        session->story_path = folder.path();
        session->current_story = std::make_shared<story>();
        session->in_story = true;
        std::filesystem::create_directories(media_folder());
        // The scene's 5 is the value startingMedia gets below, so a lookup by starting media finds
        // index 0.
        auto scene = std::make_shared<Scene>("5", 0, 5, story_text("Hall"), story_text("IMAGE"), story_text("a.jpg"));
        session->scenes.push_back(scene);
        session->current_story->startingMedia = 5;

        fonts = &world.create_object("FontManagerZarn").add_component<FontManagerZarn>();
        fonts->fonts = FontManagerZarn::built_in_families();

        engine::Object& holder = world.create_object("HotspotsCreator");
        // The object stays inactive until the flag, template, icons and services are all set. With
        // build_on_awake off, turning it on at the end builds nothing, which leaves the test time
        // to add records.
        holder.set_active(false);
        creator = &holder.add_component<HotspotsCreator>();
        creator->build_on_awake = false;
        creator->generic_hotspot = hotspots::make_hotspot_template();
        for (int i = 0; i < HotspotsCreator::kDefaultIconCount; ++i) {
            auto sprite = std::make_shared<engine::Sprite>();
            sprite->name = "default_" + std::to_string(i);
            sprite->texture = std::make_shared<engine::Texture>();
            creator->default_icon_sprites.push_back(sprite);
        }
        hotspots::HotspotServices& s = creator->services;
        // These closures read the fields at each call, so a test can change a flag between two
        // runs of frames and the next poll sees it.
        s.player.video_is_playing = [this] { return video_playing; };
        s.player.media_paused = [this] { return media_paused; };
        s.player.paused_by_viewer = [this] { return viewer_paused; };
        s.player.video_length = [this] { return video_length; };
        s.player.pause_sphere_media = [this] { log.push_back("pause_sphere"); };
        s.player.resume_sphere_media = [this] { log.push_back("resume_sphere"); };
        s.player.load_next_scene = [this](int id) { transitions.push_back({world.time(), id}); };
        s.player.pause_for_stop_auto_play = [this] { log.push_back("stop_auto_play"); };
        s.player.set_scene_media_looping = [this] { log.push_back("looping"); };
        s.audio.request_clip = [this](const std::string& address, bool) -> std::unique_ptr<hotspots::ClipRequest> {
            requested.push_back(address);
            auto request = std::make_unique<FakeRequest>();
            // Length and decodability are copied when the request is made; changing clip_length or
            // clip_decodes later touches later requests, not this one.
            request->length = clip_length;
            request->decodes = clip_decodes;
            return request;
        };
        s.audio.make_source = [this]() -> std::unique_ptr<hotspots::HotspotAudioSource> {
            auto source = std::make_unique<FakeSource>();
            source->world = &world;
            // The caller owns the source and the list keeps a bare pointer, so sources[i] may be
            // read just as long as its owner lives. The order is that of creation.
            sources.push_back(source.get());
            return source;
        };
        s.gif.register_and_play = [this](Generic_Hotspot&, const std::string& path) {
            gifs.push_back(path);
            return true;
        };
        s.shell.add_action = [this](const std::string& a, const std::string& i, const std::string& id) {
            actions.push_back(a + " " + i + " " + id);
        };
        s.shell.pop_up_error = [this](Generic_Hotspot& hs, const std::string& code) {
            errors.push_back(hs.title + ":" + code);
        };
        s.video.pause_video = [this](Generic_Hotspot& hs) { log.push_back("pause_video " + hs.title); };
        s.video.play_video = [this](Generic_Hotspot& hs) { log.push_back("play_video " + hs.title); };
        holder.set_active(true);
    }

    std::string media_folder() const { return folder.path() + "/media/Media"; }
    Scene& scene() { return *session->scenes[0]; }
    // The scene and the caller share the record, so fields set through the returned pointer before
    // build are what the build reads.
    std::shared_ptr<Hotspot> add(const std::string& code, const std::string& title, const std::string& id = "1") {
        auto h = record(code, title, id);
        scene().hotspots.push_back(h);
        return h;
    }
    void build() { creator->Initialize_Hotspots(0); }
    // Leaves out empty entries and objects already marked for destruction, so the count is right
    // even before the frame that removes them.
    std::vector<Generic_Hotspot*> built() const {
        std::vector<Generic_Hotspot*> out;
        for (const auto& o : creator->hotspots)
            if (o && !o->destroying()) out.push_back(o->get_component<Generic_Hotspot>());
        return out;
    }
    Generic_Hotspot& only() {
        auto all = built();
        EXPECT_EQ(all.size(), 1u);
        // The size check above does not stop the test, so at() is used: on an empty list it
        // throws, and the test fails there instead of reading past the end.
        return *all.at(0);
    }
    void add_media(int id, const std::string& url) {
        auto m = std::make_shared<media>();
        m->id = id;
        m->downloadURL = url;
        session->current_story->_mediaList->media_List.push_back(m);
    }
    void write_file(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(media_folder() + "/" + name, std::ios::binary) << bytes;
    }
    void write_png(const std::string& name, int w, int h) {
        platform::Texture t = platform::Texture::create(w, h, platform::PixelFormat::Rgba8).value();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t.set_pixel(x, y, {200, 10, 10, 255});
        auto png = platform::encode_png(t).value();
        std::ofstream(media_folder() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // Members are destroyed in reverse order, so the world and its objects go before the folder
    // whose files they may use.
    test_support::TempFolder folder;
    engine::World world;
    ScenesManager* session = nullptr;
    HotspotsCreator* creator = nullptr;
    FontManagerZarn* fonts = nullptr;
    bool video_playing = false, media_paused = false, viewer_paused = false;
    float video_length = 0.0f;
    float clip_length = 30.0f;
    bool clip_decodes = true;
    std::vector<std::string> log, requested, gifs, actions, errors;
    std::vector<std::pair<float, int>> transitions;
    std::vector<FakeSource*> sources;
};

}  // namespace hotspot_test
