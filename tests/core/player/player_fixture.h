// The player scene in miniature for the driver's and the navigation's tests:
// a story session with run-time scenes built in code, a scene-1 builder with
// every object the driver is given, the fake video player, seams that record
// their calls, a notification panel and a gaze reticle. Frames are stepped.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/input/Oculus_Check.h"
#include "core/input/reticle_prefab.h"
#include "core/player/NavigationList.h"
#include "core/player/NavigationMap.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/shell/Notify.h"
#include "core/shell/notification_prefab.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "platform/video/fake_video_player.h"
#include "support/temp_folder.h"

namespace player_test {

// Seconds handed to one stepped frame, so twenty steps move the world's clock on by one second.
inline constexpr float kFrame = 0.05f;

// The world owns the new object and the returned component. Callers go through object() to use it
// as the parent of the next rect, and a null parent makes a root object.
inline engine::RectTransform& rect_object(engine::World& world, const std::string& name, engine::Object* parent,
                                          engine::Vec2 size = {100.0f, 100.0f}) {
    engine::Object& object = world.create_object(name, parent);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.set_size(size);
    return rect;
}

// The order of use is SetUp, then the test's own changes (scenes, files, decorate_, video_), then
// load(), which runs build() and fills in the driver. Changes to video_ or decorate_ after load()
// do not reach a scene that is already built.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        story_path_ = (std::filesystem::path(folder_.path()) / "Zarn360Data/Users/guid-101-aa").string();
        // scene_folder() is derived from story_path_, so the path has to be assigned before this
        // call.
        std::filesystem::create_directories(scene_folder());
        std::filesystem::create_directories(story_path_ + "/media/Media");
        session_ = &world_.create_object("ScenesManager").add_component<ScenesManager>();
        session_->story_path = story_path_;
        session_->scene_export = std::make_shared<Export>();
        // This stores the builder without running it. Because the lambda reads video_ and
        // decorate_ through `this` when the scene loads, a derived SetUp may still replace them
        // after calling this one.
        world_.register_scene(Offline_Player_Manager::kPlayerScene, [this](engine::World& w) { build(w); });
        // The fake player's time moves only with stepped frames, by the same delta the world uses,
        // so playback in a test does not depend on wall time.
        world_.add_frame_pump([this] { vp_.advance(world_.delta_time()); });
    }
    // ins is static and would otherwise carry its value from one test into the next.
    void TearDown() override { ReticleAndFillbar::ins.reset(); }

    // Ends in a slash because callers append the bare file name, as in scene_folder() +
    // "9_1080.mp4".
    std::string scene_folder() const { return story_path_ + "/media/Scene/"; }
    // Leaves a one-byte file, enough for checks that a file exists but not a picture or video. An
    // existing file is cut down to that byte, and the folder must already be there.
    void touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

    story& record() { return *session_->scene_export->_story; }
    // Scenes are kept in call order. add_scene(9, "VIDEO", "9_720.mp4") gives the id both as "9"
    // and as 9, with the title "scene 9"; an empty optional stands for a scene without media.
    void add_scene(int id, const std::string& type, std::optional<std::string> media) {
        session_->scenes.push_back(std::make_shared<Scene>(std::to_string(id), 0, id,
                                                           std::string("scene ") + std::to_string(id), type, media));
    }

    // Loads the player scene now and returns its driver.
    Offline_Player_Manager& load() {
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(world_.load_scene_now(Offline_Player_Manager::kPlayerScene).ok());
        return player();
    }
    // Dereferences the driver's static instance, so it may be called only once load() has built
    // the scene.
    Offline_Player_Manager& player() { return *Offline_Player_Manager::ins; }

    // Builds the driver's objects, as the app's scene does, with the seams
    // recording into `calls`.
    void build(engine::World& w) {
        engine::Object& camera = w.create_object("Main Camera");
        camera.set_tag("MainCamera");
        camera.add_component<engine::Camera>();
        input::build_reticle(w, &camera);
        shell::build_notification_panel(w, nullptr, shell::NotificationIcons{});

        engine::Object& root = w.create_object("Player");
        auto& opm = root.add_component<Offline_Player_Manager>();
        // video_ is read at this moment; a fixture that plays through another player must have set
        // it before load().
        opm.vp = video_;
        opm.image_Sphere = w.create_object("Image Sphere").weak();
        opm.video_player_object = w.create_object("Video Sphere").weak();
        opm.play_btn = w.create_object("Play").weak();
        opm.pause_btn = w.create_object("Pause").weak();
        opm.video_controls = w.create_object("Video Controls").weak();
        opm.video_controls_transform = opm.video_controls;
        opm.current_time_label = &w.create_object("Current Time").add_component<engine::Text>();
        opm.total_time_label = &w.create_object("Total Time").add_component<engine::Text>();

        // Canvas / Panel / Bar / {Player Button, Navigation Button}
        engine::RectTransform& canvas = rect_object(w, "Canvas", nullptr, {1000.0f, 1000.0f});
        engine::RectTransform& panel = rect_object(w, "Panel", &canvas.object());
        engine::RectTransform& bar = rect_object(w, "Bar", &panel.object());
        // The bar sits below and in front of the origin, so a test can tell its position from that
        // of an object left at the default.
        bar.transform().set_position({0.0f, -2.0f, 3.0f});
        opm.player_button = &rect_object(w, "Player Button", &bar.object(), {40.0f, 40.0f});
        opm.navigation_button = &rect_object(w, "Navigation Button", &bar.object(), {40.0f, 40.0f});
        opm.right_icon_anchor = &rect_object(w, "Right Icon Anchor", &canvas.object());
        // Same y and z as the bar, 5 units further along x.
        opm.right_icon_anchor->transform().set_position({5.0f, -2.0f, 3.0f});
        opm.rotate_follower = w.create_object("Rotate Follower").weak();
        opm.nav_map_rect_transform = &rect_object(w, "Navigation Map", &canvas.object(), {700.0f, 700.0f});
        opm.nav_list_rect_transform = &rect_object(w, "Navigation List", &canvas.object(), {400.0f, 500.0f});

        // The time slider: a 200-unit slide area 10 units in front of the
        // camera, its collider wider so rays can land past either end.
        engine::RectTransform& area = rect_object(w, "Slide Area", nullptr, {200.0f, 20.0f});
        area.transform().set_position({0.0f, 0.0f, 10.0f});
        auto& collider = area.object().add_component<engine::BoxCollider>();
        // Twice the width of the slide area: with both centred, 100 units remain past either end,
        // where a ray still hits although it lies outside the slider's range.
        collider.size = {400.0f, 20.0f, 0.0f};
        opm.handle_slide_area_rect = &area;
        engine::RectTransform& marker = rect_object(w, "X Ref", &area.object(), {1.0f, 1.0f});
        // Equal anchors at x = 0 and y = 0.5 pin the marker to the middle of the area's left edge
        // without stretching it, so its x offset counts from the start of the time line.
        marker.anchor_min = {0.0f, 0.5f};
        marker.anchor_max = {0.0f, 0.5f};
        opm.x_ref_anchor = marker.object().weak();
        opm.x_ref_rect = &marker;
        opm.time_slider = &w.create_object("Time Slider").add_component<engine::Slider>();

        // Driver and map point at each other, and the list below is wired the same way; both links
        // are needed before the scene runs.
        auto& map_component = opm.nav_map_rect_transform->object().add_component<NavigationMap>();
        map_component.offline_player_manager = &opm;
        opm.navigation_map = &map_component;
        auto& list_component = opm.nav_list_rect_transform->object().add_component<NavigationList>();
        list_component.offline_player_manager = &opm;
        opm.navigation_list = &list_component;
        // Runs when the driver's objects are all assigned but before the seams are set, so a seam
        // from the list below that decorate_ sets would be replaced.
        if (decorate_) decorate_(w, opm);

        auto& s = opm.seams;
        s.load_image.set([this](const std::string& p) { calls.push_back("Load_Image " + p); });
        // Kept in its own list, so decoding ahead does not disturb the order or the counts in
        // `calls`.
        s.decode_image_ahead.set([this](const std::string& p) { decoded_ahead.push_back(p); });
        s.show_video_texture.set([this](engine::TextureHandle t) {
            shown_texture = t;
            calls.push_back("video texture");
        });
        s.show_hotspot_container.set([this](bool on) { calls.push_back(on ? "hotspots shown" : "hotspots hidden"); });
        s.pause_dynamic_hotspots.set([this] { calls.push_back("Pause_Dynamic_Hotspots"); });
        s.resume_dynamic_hotspots.set([this] { calls.push_back("Resume_Dynamic_Hotspots"); });
        s.reset_dynamic_hotspots.set([this] { calls.push_back("Reset_Dynamic_Hotspots"); });
        s.update_time_state.set([this](float t) { time_states.push_back(t); });
        s.jump_to_time.set([this](double t) { calls.push_back("Jump_To_Time " + base::format_double(t)); });
        // Reads the member at each call, so a test can switch gaze control between frames.
        s.gaze_controls.set([this] { return gaze_controls; });
        s.set_follower_rotate.set([this](bool on) { rotate = on; });
        // Gives null until a test sets head_, and again once that object is gone, which stands for
        // a scene without a head camera.
        s.head_camera.set([this]() -> engine::Transform* { return head_ ? &head_->transform() : nullptr; });
        s.active_controller.set([this]() -> engine::Object* { return controller_.get(); });
    }

    // Matches the whole string, so calls with an argument need it too, for example "Load_Image "
    // followed by the full path.
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    // An unset or destroyed object counts as inactive. The object's own flag is tested, not that
    // of its parents.
    bool active(const engine::Weak<engine::Object>& o) const { return o && o->active_self(); }
    bool active(const engine::Weak<engine::RectTransform>& r) const { return r && r->object().active_self(); }

    // Declared first and therefore destroyed last, so the files outlive the world and the players
    // that may have them open.
    test_support::TempFolder folder_;
    std::string story_path_;
    engine::World world_;
    // Owned by world_, which must be alive whenever this is used.
    ScenesManager* session_ = nullptr;
    platform::FakeVideoPlayer vp_;
    platform::VideoPlayer* video_ = &vp_;  // the player the scene is given
    std::function<void(engine::World&, Offline_Player_Manager&)> decorate_;
    std::vector<std::string> calls;
    std::vector<std::string> decoded_ahead;  // the paths given to decode_image_ahead
    std::vector<float> time_states;
    engine::TextureHandle shown_texture;
    bool gaze_controls = true;
    // Empty until the driver calls the seam, which keeps "not called" apart from "called with
    // false".
    std::optional<bool> rotate;
    engine::Weak<engine::Object> head_;
    engine::Weak<engine::Object> controller_;
};

}  // namespace player_test
