// The player as a desktop user meets it, on the assembled viewer drawn
// off-screen with the demo story: every step is a mouse click where the
// control is drawn, through the World's pointer path, and what the user then
// sees is read from the picture. A story entered from the lobby starts black;
// a plain cut, a fade (the picture goes black and comes back) and a zoom each
// end on the scene at the viewer's field of view; the map and the scene list
// take the viewer to the scene they name; a video scene's own controls pause,
// seek and resume it; the finish leads to the lobby, and the story entered
// again starts black and still zooms. Each step leaves a screenshot in
// $VIEWER_TEST_SCREENSHOTS.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "core/input/ControllerRotator.h"
#include "core/player/NavigationList.h"
#include "core/player/NavigationMap.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/quat.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render_fixture.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"
#include "demo_lobby_world.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec3;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr float kDt = 1.0f / 30.0f;
// The field of view the player's cameras are built with.
constexpr float kViewerFieldOfView = 60.0f;

// The demo story's scenes and the hotspots the road takes.
constexpr int kSkyDeck = 1;
constexpr int kGridRoom = 2;
constexpr int kMediaRoom = 4;
constexpr int kVideoScene = 5;
constexpr int kPlainToGrid = 1;
constexpr int kZoomToMedia = 6;
constexpr int kFadeToVideo = 7;
constexpr int kFinish = 8;
constexpr int kVideoPlayHotspot = 50;

// A story of the test's own on the demo's pictures: three image scenes and a
// scene list.
constexpr const char* kListStoryXml = R"(<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1</version></document>
  <story>
    <id>3</id><title>List story</title><startingMedia>1</startingMedia><videoControls>0</videoControls>
    <sceneCount>3</sceneCount>
    <sceneList>
      <scene><row>1</row><id>1</id><title>SKY</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/sky.png</downloadURL></scene>
      <scene><row>2</row><id>2</id><title>GRID</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/grid.png</downloadURL></scene>
      <scene><row>3</row><id>3</id><title>FLOOR</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/floor.png</downloadURL></scene>
    </sceneList>
    <hotspotCount>0</hotspotCount>
    <hotspotList></hotspotList>
    <navigation>
      <id>1</id><open_popup>0</open_popup><always_open>0</always_open><legacy>0</legacy>
      <items>
        <item><id>1</id><name>SKY</name><vrmedia_id>1</vrmedia_id></item>
        <item><id>2</id><name>GRID</name><vrmedia_id>2</vrmedia_id></item>
        <item><id>3</id><name>FLOOR</name><vrmedia_id>3</vrmedia_id></item>
      </items>
    </navigation>
  </story>
</export>
)";

// The mean brightness of a picture, sampled on a grid.
float brightness(const engine::Texture& image) {
    float sum = 0.0f;
    int count = 0;
    for (int y = 4; y < image.height; y += 8)
        for (int x = 4; x < image.width; x += 8) {
            const engine::Color c = render_test::pixel(image, x, y);
            sum += (c.r + c.g + c.b) / 3.0f;
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

class PlayerRoadTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(test_support::open_demo_lobby(
            temp_.path(), text_, {static_cast<float>(kWidth), static_cast<float>(kHeight)}, context_, world_));
        frames_for(0.2f);
    }
    void TearDown() override {
        world_.reset();
        RenderTest::TearDown();
    }

    // One frame, then the UI pass the next frame's pointer hits come from.
    void frame() {
        world_->run_frame(kDt);
        lists_ = ui_.build(*world_, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
    }
    void frames_for(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) frame();
    }
    bool frames_until(const std::function<bool()>& done, float seconds = 20.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < static_cast<int>(seconds / kDt) && std::chrono::steady_clock::now() < deadline; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    // Frames at the wall clock's pace, for what runs on it (a video's decoding).
    bool frames_until_real(const std::function<bool()>& done, float seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::duration<float>(kDt));
        }
        return false;
    }
    void real_frames_for(float seconds) {
        (void)frames_until_real([] { return false; }, seconds);
    }
    engine::Texture picture(const std::string& name) {
        lists_ = ui_.build(*world_, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        engine::Texture image = render(*world_, kWidth, kHeight, lists_);
        render_test::keep_screenshot(image, "player_road_" + name);
        return image;
    }

    static int scene_id() {
        const Scene* scene = Offline_Player_Manager::current_scene();
        return scene != nullptr ? scene->id : -1;
    }
    // The player shows `id`'s scene with its media set up.
    bool showing(int id) {
        const Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
        return world_->active_scene() == app::kPlayerScene && opm != nullptr && opm->media_set_up() &&
               scene_id() == id;
    }

    // Enters the story as the lobby's Play does, from a lobby: the player scene loads.
    void enter(const std::string& story = "demo-story") {
        ASSERT_EQ(world_->active_scene(), app::kLobbyScene);
        ASSERT_TRUE(app::open_story(*world_, *context_, story).ok());
        frame();
        ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
    }

    Generic_Hotspot* hotspot(int id) {
        if (!HotspotsCreator::ins) return nullptr;
        for (const auto& built : HotspotsCreator::ins->hotspots)
            if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
                hs && hs->hotspot_id == id)
                return hs;
        return nullptr;
    }

    // A screen point where the mouse meets `target`: the middle of its
    // collider as the camera sees it, else the nearest point of a grid search.
    std::optional<Vec2> point_over(const engine::Object& target) const {
        const engine::MousePointer& mouse = world_->mouse_pointer();
        auto meets = [&](Vec2 p) {
            const auto hit = world_->pointer_hit_at(p, mouse.max_distance, mouse.layer_mask);
            return hit && hit->object == &target;
        };
        const engine::Camera* camera = world_->main_camera();
        const engine::Collider* collider = target.get_component<engine::Collider>();
        if (camera != nullptr && collider != nullptr) {
            const engine::Bounds b = collider->world_bounds();
            if (auto p = camera->world_to_screen_point((b.min + b.max) * 0.5f, world_->screen_size()); p && meets(*p))
                return p;
        }
        for (float y = 3.0f; y < kHeight; y += 6.0f)
            for (float x = 3.0f; x < kWidth; x += 6.0f)
                if (meets({x, y})) return Vec2{x, y};
        return std::nullopt;
    }
    // Turns the view to `target` (as a viewer drags the panorama round to it).
    void look_at(const engine::Object& target) {
        engine::Camera* camera = world_->main_camera();
        const engine::Collider* collider = target.get_component<engine::Collider>();
        if (camera == nullptr || collider == nullptr) return;
        const engine::Bounds b = collider->world_bounds();
        const Vec3 from = camera->transform().position();
        camera->transform().set_rotation(engine::Quat::look_rotation(((b.min + b.max) * 0.5f - from).normalized()));
        frame();
    }
    // A mouse click where `target` is drawn; the view turns to it first when
    // it is out of sight.
    void click(const engine::Object& target, const std::string& what) {
        std::optional<Vec2> p = point_over(target);
        if (!p) {
            look_at(target);
            p = point_over(target);
        }
        ASSERT_TRUE(p) << what << " takes the mouse nowhere on the screen";
        world_->input().click_mouse(*p);
        frame();
    }
    void click_hotspot(int id) {
        Generic_Hotspot* hs = hotspot(id);
        ASSERT_NE(hs, nullptr) << "hotspot " << id;
        ASSERT_NE(hs->my_collider, nullptr);
        click(hs->my_collider->object(), "hotspot " + std::to_string(id));
    }

    // The first object of that name, shown or not.
    static engine::Object* find_below(engine::Object& root, std::string_view name) {
        if (root.name() == name) return &root;
        for (engine::Object* child : root.children())
            if (engine::Object* found = find_below(*child, name)) return found;
        return nullptr;
    }
    engine::Object* find_any(std::string_view name) const {
        for (engine::Object* root : world_->root_objects())
            if (engine::Object* found = find_below(*root, name)) return found;
        return nullptr;
    }

    float field_of_view() const {
        const engine::Camera* camera = world_->main_camera();
        return camera != nullptr ? camera->field_of_view : -1.0f;
    }
    // After a transition into `id`: the scene shows at the viewer's field of
    // view and is not black.
    void expect_arrived(int id, const std::string& name) {
        ASSERT_TRUE(frames_until([&] { return showing(id); })) << "scene " << id << " shows";
        frames_for(4.0f);  // any curtain or zoom-out is over
        EXPECT_NEAR(field_of_view(), kViewerFieldOfView, 1.5f) << name;
        EXPECT_GT(brightness(picture(name)), 0.12f) << name << ": the scene shows";
    }

    test_support::TempFolder temp_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    std::vector<render::UiDrawList> lists_;
    render::FontRegistry fonts_;
    render::TextEngine text_{fonts_};
    render::UiBuilder ui_{text_};
};

TEST_F(PlayerRoadTest, EachTransitionEndsOnTheSceneAtTheViewersFieldOfView) {
    enter();
    ASSERT_TRUE(frames_until([&] { return showing(kSkyDeck); }));
    EXPECT_LT(brightness(picture("entry_black")), 0.02f) << "a story entered from the lobby starts black";
    frames_for(3.0f);
    EXPECT_GT(brightness(picture("sky_deck")), 0.12f);
    EXPECT_NEAR(field_of_view(), kViewerFieldOfView, 0.5f);

    // The bar's navigation button stands in the view as the scene opens.
    ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
    EXPECT_TRUE(point_over(Offline_Player_Manager::ins->navigation_button->object()))
        << "the navigation button is in the view looking ahead";

    // A plain cut: the next scene shows at once.
    click_hotspot(kPlainToGrid);
    ASSERT_TRUE(frames_until([&] { return showing(kGridRoom); }));
    frames_for(0.3f);
    EXPECT_GT(brightness(picture("plain_cut")), 0.12f) << "a plain cut shows the scene without a curtain";
    expect_arrived(kGridRoom, "grid_room");

    // Back by the map: its pin of the sky deck.
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    click(opm->navigation_button->object(), "the navigation button");
    ASSERT_TRUE(frames_until([&] { return opm->nav_map_rect_transform->object().active_in_hierarchy(); }))
        << "the map opened";
    frames_for(0.5f);
    NavigationMap* map = opm->navigation_map.get();
    ASSERT_NE(map, nullptr);
    NavMapNode* sky_pin = nullptr;
    for (const engine::Weak<NavMapNode>& node : map->navMapNodes)
        if (node && node->scene_id == kSkyDeck) sky_pin = node.get();
    ASSERT_NE(sky_pin, nullptr);
    look_at(sky_pin->object());
    picture("map_open");
    click(sky_pin->object(), "the sky deck's pin");
    expect_arrived(kSkyDeck, "sky_deck_by_map");

    // A fade: the picture darkens to black before the load, stays black a
    // moment after it and comes back.
    click_hotspot(kFadeToVideo);
    frames_for(0.6f);
    const float half_closed = brightness(picture("fade_closing"));
    EXPECT_LT(half_closed, 0.2f) << "the curtain closes over the picture";
    ASSERT_TRUE(frames_until([&] { return showing(kVideoScene); }));
    frames_for(0.3f);
    EXPECT_LT(brightness(picture("fade_black")), 0.02f) << "the next scene starts black";
    expect_arrived(kVideoScene, "video_scene_after_fade");

    // Back by a plain cut, then a zoom: the view narrows before the load and
    // widens back to the viewer's field of view after it.
    click_hotspot(54);
    expect_arrived(kSkyDeck, "sky_deck_again");
    click_hotspot(kZoomToMedia);
    frames_for(0.6f);
    EXPECT_LT(field_of_view(), kViewerFieldOfView - 15.0f) << "the zoom-in narrows the view";
    ASSERT_TRUE(frames_until([&] { return showing(kMediaRoom); }));
    expect_arrived(kMediaRoom, "media_room_after_zoom");
}

TEST_F(PlayerRoadTest, TheVideoScenesOwnControlsPauseSeekAndResumeIt) {
    enter();
    ASSERT_TRUE(frames_until([&] { return showing(kSkyDeck); }));
    frames_for(2.5f);
    click_hotspot(kFadeToVideo);
    ASSERT_TRUE(frames_until([&] { return showing(kVideoScene); }));
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_TRUE(opm->show_video_controlls);
    // The scene waits for its Play hotspot; the video prepares meanwhile.
    const auto prepared = [&] { return opm->vp->is_prepared() || opm->vp->prepare_error(); };
    ASSERT_TRUE(frames_until_real(prepared, 30.0f));
    ASSERT_FALSE(opm->vp->prepare_error()) << opm->vp->prepare_error()->describe();
    frames_for(2.5f);
    if (!opm->vp->is_playing()) click_hotspot(kVideoPlayHotspot);
    ASSERT_TRUE(frames_until_real([&] { return opm->vp->is_playing(); }, 10.0f));

    // The controls open from the bar's video button, in the view looking ahead.
    world_->main_camera()->transform().set_rotation(engine::Quat::identity());
    frame();
    EXPECT_TRUE(point_over(opm->player_button->object())) << "the video button is in the view looking ahead";
    EXPECT_TRUE(point_over(opm->navigation_button->object())) << "the navigation button is in the view looking ahead";
    picture("video_scene_bar");
    click(opm->player_button->object(), "the video button");
    ASSERT_TRUE(opm->video_controls->active_in_hierarchy()) << "the video controls opened";
    engine::Object* pause = opm->pause_btn.get();
    ASSERT_TRUE(pause != nullptr && pause->active_in_hierarchy()) << "playing: the pause control shows";
    look_at(*pause);
    picture("video_controls_playing");
    click(*pause, "the pause control");
    EXPECT_TRUE(opm->vp->is_paused());
    ASSERT_TRUE(opm->play_btn->active_in_hierarchy()) << "paused: the play control shows";
    const double paused_at = opm->vp->time();
    real_frames_for(1.0f);
    EXPECT_NEAR(opm->vp->time(), paused_at, 0.05) << "a paused video keeps its place";

    // A click three quarters along the time slider seeks there.
    engine::RectTransform* area = opm->handle_slide_area_rect.get();
    ASSERT_NE(area, nullptr);
    const engine::Camera* camera = world_->main_camera();
    const Vec3 left = area->transform().transform_point({-area->rect_width() * 0.5f, 0.0f, 0.0f});
    const Vec3 right = area->transform().transform_point({area->rect_width() * 0.5f, 0.0f, 0.0f});
    const Vec3 three_quarters = left + (right - left) * 0.75f;
    const std::optional<Vec2> seek_at = camera->world_to_screen_point(three_quarters, world_->screen_size());
    ASSERT_TRUE(seek_at) << "the slider is in view";
    const engine::MousePointer& mouse = world_->mouse_pointer();
    const auto hit = world_->pointer_hit_at(*seek_at, mouse.max_distance, mouse.layer_mask);
    ASSERT_TRUE(hit && hit->object == &area->object()) << "the mouse meets the slider there";
    world_->input().click_mouse(*seek_at);
    real_frames_for(0.6f);
    const double length = opm->vp->length();
    EXPECT_NEAR(opm->vp->time(), 0.75 * length, 0.06 * length) << "the click seeks to its place on the slider";
    EXPECT_NEAR(opm->time_slider->value(), 0.75f, 0.06f) << "the slider shows the new time";
    EXPECT_EQ(opm->current_time_label->text, Offline_Player_Manager::BeautifulTime(opm->vp->time()));
    picture("video_seeked");

    click(*opm->play_btn, "the play control");
    EXPECT_TRUE(opm->vp->is_playing());
    const double resumed_at = opm->vp->time();
    EXPECT_NEAR(resumed_at, 0.75 * length, 0.1 * length) << "play resumes from the sought place";
    ASSERT_TRUE(frames_until_real([&] { return opm->vp->time() > resumed_at + 0.3; }, 10.0f)) << "and the video runs on";
    EXPECT_TRUE(pause->active_in_hierarchy());
}

TEST_F(PlayerRoadTest, TheSceneListTakesTheViewerToTheSceneItNames) {
    const fs::path demo = fs::path(context_->data_folder.path()) / "Zarn360Data/Users/demo-story";
    const fs::path own = fs::path(context_->data_folder.path()) / "Zarn360Data/Users/list-story";
    fs::create_directories(own / "media/Scene");
    fs::create_directories(own / "media/Media");
    for (const char* scene : {"sky.png", "grid.png", "floor.png"})
        fs::copy_file(demo / "media/Scene" / scene, own / "media/Scene" / scene);
    std::ofstream(own / "Story.xml", std::ios::binary) << kListStoryXml;

    enter("list-story");
    ASSERT_TRUE(frames_until([&] { return showing(1); }));
    frames_for(2.5f);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_EQ(opm->navigation_type, Navigation_Type::LIST);
    click(opm->navigation_button->object(), "the navigation button");
    ASSERT_TRUE(frames_until([&] { return opm->nav_list_rect_transform->object().active_in_hierarchy(); }))
        << "the list opened";
    frames_for(0.5f);
    NavigationList* list = opm->navigation_list.get();
    ASSERT_NE(list, nullptr);
    engine::Object* floor_row = nullptr;
    for (engine::Object* row : list->content->object().children())
        if (ThumbNavigationList* thumb = row->get_component<ThumbNavigationList>();
            thumb != nullptr && thumb->text_label && thumb->text_label->text == "FLOOR")
            floor_row = row;
    ASSERT_NE(floor_row, nullptr) << "the list names the floor scene";
    look_at(*floor_row);
    picture("list_open");
    click(*floor_row, "the list's FLOOR row");
    ASSERT_TRUE(frames_until([&] { return showing(3); })) << "the list took the viewer to FLOOR";
    frames_for(2.5f);
    EXPECT_GT(brightness(picture("list_jumped")), 0.12f);

    // The bar's Back button, in the view looking ahead, leads to the lobby.
    world_->main_camera()->transform().set_rotation(engine::Quat::identity());
    frame();
    engine::Object* back = world_->find_object("Back Button");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(point_over(*back)) << "the Back button is in the view looking ahead";
    picture("bar_back_button");
    click(*back, "the Back button");
    ASSERT_TRUE(frames_until([&] { return world_->active_scene() == app::kLobbyScene; }, 5.0f))
        << "Back leads to the lobby";
}

TEST_F(PlayerRoadTest, TheFinishLeadsToTheLobbyAndTheStoryEnteredAgainStartsBlackAndStillZooms) {
    enter();
    ASSERT_TRUE(frames_until([&] { return showing(kSkyDeck); }));
    frames_for(2.5f);
    click_hotspot(kFinish);
    picture("finish_clicked");
    ASSERT_TRUE(frames_until([&] { return world_->active_scene() == app::kLobbyScene; }, 30.0f))
        << "the finish leads to the lobby";
    frames_for(2.0f);
    // The lobby's panel in the middle of the view shows through no curtain.
    const engine::Color middle = render_test::pixel(picture("lobby_after_finish"), kWidth / 2, kHeight / 2);
    EXPECT_GT(middle.r + middle.g + middle.b, 0.2f) << "the lobby comes out of the curtain";

    enter();
    ASSERT_TRUE(frames_until([&] { return showing(kSkyDeck); }));
    EXPECT_LT(brightness(picture("entry_again_black")), 0.02f) << "entered again, the story starts black";
    frames_for(3.0f);
    EXPECT_GT(brightness(picture("entry_again")), 0.12f);
    click_hotspot(kZoomToMedia);
    frames_for(0.6f);
    EXPECT_LT(field_of_view(), kViewerFieldOfView - 15.0f) << "the zoom-in still narrows the view";
    ASSERT_TRUE(frames_until([&] { return showing(kMediaRoom); }));
    frames_for(1.2f);
    EXPECT_LT(field_of_view(), kViewerFieldOfView - 15.0f) << "the zoom-out starts narrow";
    expect_arrived(kMediaRoom, "media_room_zoomed_again");
}

// The map follows the viewer's head while it is closed: turned any way, the
// viewer opens it in front of them, inside the scene's sphere, readable.
TEST_F(PlayerRoadTest, TheMapOpensInFrontOfTheViewerWhereverTheyLook) {
    enter();
    ASSERT_TRUE(frames_until([&] { return showing(kSkyDeck); }));
    frames_for(2.5f);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    engine::Camera* camera = world_->main_camera();
    ASSERT_NE(camera, nullptr);
    for (float yaw : {0.0f, 90.0f, -150.0f}) {
        SCOPED_TRACE(yaw);
        camera->transform().set_rotation(engine::Quat::euler(0.0f, yaw, 0.0f));
        frames_for(1.5f);
        // The bar turns with the view only as far as its canvas does; the
        // test opens the map as the button's click does.
        opm->Open_Navigation();
        frames_for(0.3f);
        engine::Object& panel = opm->nav_map_rect_transform->object();
        ASSERT_TRUE(panel.active_in_hierarchy());
        const Vec3 at = panel.transform().position();
        EXPECT_LT(at.magnitude(), 50.0f) << "inside the sphere";
        const Vec3 forward = camera->transform().forward();
        const Vec3 flat_forward = Vec3{forward.x, 0.0f, forward.z}.normalized();
        const Vec3 flat_at = Vec3{at.x, 0.0f, at.z}.normalized();
        EXPECT_GT(engine::dot(flat_forward, flat_at), 0.9f) << "in front of the viewer";
        const Vec3 right = panel.transform().transform_vector({1.0f, 0.0f, 0.0f});
        EXPECT_GT(engine::dot(right, camera->transform().right()), 0.0f) << "its words run left to right";
        camera->transform().set_rotation(
            engine::Quat::look_rotation((at - camera->transform().position()).normalized()));
        picture("map_at_yaw_" + std::to_string(static_cast<int>(yaw)));
        opm->navigation_map->Close_Navigation_Map();
        opm->Close_Navigation();
        frames_for(0.3f);
    }
}

// A headset controller's ray acts on what is tagged for it: the player's
// controls answer its "OculusAction" as they answer a mouse click, and the
// list's arrows slide while the ray rests on them.
TEST_F(PlayerRoadTest, TheControllerRayReachesThePlayersControls) {
    enter();
    ASSERT_TRUE(frames_until([&] { return showing(kSkyDeck); }));
    frames_for(2.5f);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    engine::Object& navigation = opm->navigation_button->object();
    ASSERT_TRUE(navigation.compare_tag("Oculus_Controller"));
    navigation.send_message("OculusAction");
    frame();
    ASSERT_TRUE(opm->nav_map_rect_transform->object().active_in_hierarchy()) << "the controller opened the map";
    NavMapNode* grid_pin = nullptr;
    for (const engine::Weak<NavMapNode>& node : opm->navigation_map->navMapNodes)
        if (node && node->scene_id == kGridRoom) grid_pin = node.get();
    ASSERT_NE(grid_pin, nullptr);
    ASSERT_TRUE(grid_pin->object().compare_tag("Oculus_Controller"));
    grid_pin->object().send_message("OculusAction");
    ASSERT_TRUE(frames_until([&] { return showing(kGridRoom); })) << "the controller's click on a pin went there";
    frames_for(1.0f);

    // Every drawn player control with a collider is the controller's too.
    opm = Offline_Player_Manager::ins.get();
    for (engine::Object* control : {&opm->navigation_button->object(), opm->pause_btn.get(), opm->play_btn.get(),
                                    &opm->player_button->object(), find_any("Back Button"),
                                    find_any("Close Map"), find_any("Close List"),
                                    &opm->handle_slide_area_rect->object()}) {
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->compare_tag("Oculus_Controller")) << control->name();
    }
    // The standalone headsets' controller models return to their hands.
    for (const char* model : {"Oculus Go Controller", "Oculus Quest Controller"}) {
        engine::Object* found = find_any(model);
        ASSERT_NE(found, nullptr) << model;
        const ControllerRotator* back = found->get_component<ControllerRotator>();
        ASSERT_NE(back, nullptr) << model;
        EXPECT_TRUE(back->right_hand_start_position && back->left_hand_start_position) << model;
    }
    for (const char* arrow : {"Up Arrow", "Down Arrow"}) {
        engine::Object* found = find_any(arrow);
        ASSERT_NE(found, nullptr) << arrow;
        EXPECT_TRUE(found->compare_tag(std::string(arrow) == "Up Arrow" ? "Up_Navlist_arrow" : "Down_Navlist_arrow"))
            << arrow;
    }
}

}  // namespace
