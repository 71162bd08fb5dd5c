// The player on the assembled viewer at a desktop, pointed at with the mouse:
// after each pop-up and panel opens (the player's controls, the navigation
// map and list, an INFO page, the question, the gallery, the video controls,
// the requirements panel) ten seconds with the mouse resting on one of its
// controls and no click leave everything as it was; in the VR view the
// centre reticle still selects by dwell; a hover title shrinks when the mouse
// leaves it, stands where its icon was and opens its hotspot on a click; an
// opened pop-up stands in front of later icons; the navigation panel reads
// right in image and video scenes; and Escape, pressed and released as the window delivers it,
// leaves the player for the lobby with the program still running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/window_input_feed.h"
#include "core/input/CardboardSwitcher.h"
#include "core/player/NavigationList.h"
#include "core/player/NavigationMap.h"
#include "core/player/Offline_Player_Manager.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/HoverOutExpandedHS.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/QuestionHotspotControls.h"
#include "hotspots/VideoControls.h"
#include "lobby/catalogue/PanelSlider.h"
#include "idle_fixture.h"
#include "support/demo_content.h"

namespace {

namespace fs = std::filesystem;

bool shown(const engine::Object* object) { return object != nullptr && object->active_in_hierarchy(); }

// A story of its own beside the demo story, on the demo story's pictures and
// video: a gallery, a video, a transition held shut by a required text
// hotspot, and a navigation list.
constexpr const char* kInputStoryXml = R"(<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1</version></document>
  <story>
    <id>2</id><title>Input story</title><startingMedia>1</startingMedia><videoControls>1</videoControls>
    <sceneCount>2</sceneCount>
    <sceneList>
      <scene><row>1</row><id>1</id><title>SKY</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/sky.png</downloadURL></scene>
      <scene><row>2</row><id>2</id><title>GRID</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/grid.png</downloadURL></scene>
    </sceneList>
    <mediaList>
      <media><id>50</id><title>Warm floor</title><downloadURL>https://demo.invalid/storage/warm_floor.png</downloadURL></media>
      <media><id>51</id><title>Map</title><downloadURL>https://demo.invalid/storage/map.png</downloadURL></media>
      <media><id>42</id><title>Clip</title><downloadURL>https://demo.invalid/storage/clip.mp4</downloadURL></media>
    </mediaList>
    <hotspotCount>4</hotspotCount>
    <hotspotList>
      <hotspot><id>11</id><mediaId>1</mediaId><title>GALLERY</title><type>97</type><targetMediaId>0</targetMediaId><x>0.55</x><y>0.25</y><z>1.6</z><custom_icon_path>info.png</custom_icon_path><popup_text>[315,500,50,51]</popup_text></hotspot>
      <hotspot><id>12</id><mediaId>1</mediaId><title>VIDEO</title><type>98</type><targetMediaId>0</targetMediaId><x>-0.55</x><y>0.25</y><z>1.6</z><custom_icon_path>info.png</custom_icon_path><popup_text>&lt;iframe width="560" height="315" src="media/video/42"&gt;</popup_text><additional_data>{"auto_play":"false"}</additional_data></hotspot>
      <hotspot><id>13</id><mediaId>1</mediaId><title>GO ON</title><type>1</type><targetMediaId>2</targetMediaId><x>0</x><y>-0.35</y><z>1.6</z><custom_icon_path>door.png</custom_icon_path><popup_text></popup_text></hotspot>
      <hotspot><id>14</id><mediaId>1</mediaId><title>READ FIRST</title><type>22</type><targetMediaId>0</targetMediaId><title_size>1</title_size><required>1</required><x>0</x><y>0.45</y><z>1.6</z><custom_icon_path>info.png</custom_icon_path><popup_text>Read this before you go on.</popup_text></hotspot>
    </hotspotList>
    <navigation>
      <id>1</id><open_popup>0</open_popup><always_open>0</always_open><legacy>0</legacy>
      <items>
        <item><id>1</id><name>SKY</name><vrmedia_id>1</vrmedia_id></item>
        <item><id>2</id><name>GRID</name><vrmedia_id>2</vrmedia_id></item>
      </items>
    </navigation>
  </story>
</export>
)";

class PlayerInputTest : public test_support::IdleViewerFixture {
protected:
    void SetUp() override {
        open_idle_viewer(false);
        ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path()));
        // The story of its own, on the demo's files.
        write_story("input-story", kInputStoryXml, {"sky.png", "grid.png"},
                    {"warm_floor.png", "map.png", "info.png", "door.png", "clip.mp4"});
        frames_for(0.3f);
    }

    // A story of a test's own beside the demo story: its document, and the
    // demo story's scene and media files it names.
    void write_story(const std::string& id, const char* xml, std::initializer_list<const char*> scenes,
                     std::initializer_list<const char*> media) {
        const fs::path demo = story_folder("demo-story");
        const fs::path own = story_folder(id);
        fs::create_directories(own / "media/Scene");
        fs::create_directories(own / "media/Media");
        for (const char* scene : scenes) fs::copy_file(demo / "media/Scene" / scene, own / "media/Scene" / scene);
        for (const char* file : media) fs::copy_file(demo / "media/Media" / file, own / "media/Media" / file);
        std::ofstream(own / "Story.xml", std::ios::binary) << xml;
    }

    // Opens the story in the desktop player (the flat view) and waits until
    // its scene shows, its fade is over and its hotspots stand.
    void play(const std::string& id) {
        ASSERT_TRUE(app::open_story(*world_, *context_, id).ok());
        ASSERT_TRUE(frames_until([] {
            const Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
            return player != nullptr && player->media_set_up() && HotspotsCreator::ins &&
                   !HotspotsCreator::ins->hotspots.empty();
        })) << id
            << " plays";
        frames_for(2.5f);
    }

    Generic_Hotspot& hotspot(int id) {
        if (!HotspotsCreator::ins) {
            ADD_FAILURE() << "no hotspots: the player scene went";
            std::abort();
        }
        for (const auto& built : HotspotsCreator::ins->hotspots)
            if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
                hs && hs->hotspot_id == id)
                return *hs;
        ADD_FAILURE() << "no hotspot " << id;
        return *HotspotsCreator::ins->hotspots.front()->get_component<Generic_Hotspot>();
    }
    engine::Object& icon(int id) { return hotspot(id).my_collider->object(); }
    engine::Object& part(int id, std::string_view name) {
        engine::Object* found = find_below(hotspot(id).object(), name);
        EXPECT_NE(found, nullptr) << name;
        return found ? *found : hotspot(id).object();
    }
    // Closes an opened hotspot the way its own close path does.
    void close(int id) {
        hotspot(id).hotspot_func_and_interaction->Close_Popup();
        frames_for(1.0f);
        ASSERT_FALSE(hotspot(id).hotspot_open);
    }
};

TEST_F(PlayerInputTest, RestingTheMouseOnThePlayersPopUpsAndPanelsDoesNothing) {
    play("demo-story");
    Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
    ASSERT_NE(player, nullptr);

    // The player's controls and the navigation map.
    engine::Object& navigation = player->navigation_button->object();
    ASSERT_TRUE(shown(&navigation)) << "the story has a navigation";
    expect_idle_on(navigation, "the player's controls");
    click(navigation);
    engine::Object& map = player->nav_map_rect_transform->object();
    ASSERT_TRUE(frames_until([&] { return shown(&map); })) << "the map opened";
    engine::Object* pin = nullptr;
    for (NavMapNode* node : map.get_components_in_children<NavMapNode>())
        if (node->scene_id == 2) pin = &node->object();
    ASSERT_NE(pin, nullptr);
    expect_idle_on_reachable(*pin, "the navigation map");
    EXPECT_EQ(world_->active_scene(), app::kPlayerScene);
    map.get_component<NavigationMap>()->Close_Navigation_Map();
    ASSERT_TRUE(frames_until([&] { return !shown(&map); }));

    // An INFO page.
    click(icon(3));
    ASSERT_TRUE(frames_until([&] { return hotspot(3).hotspot_status == Hotspot_Status::OPEN; })) << "the INFO opened";
    frames_for(1.0f);
    expect_idle_on_reachable(part(3, "Top_Bar"), "the INFO page");
    close(3);

    // The question: an answer and the check button.
    click(icon(5));
    ASSERT_TRUE(frames_until([&] { return hotspot(5).hotspot_status == Hotspot_Status::OPEN; }))
        << "the question opened";
    frames_for(1.0f);
    expect_idle_on_reachable(part(5, "Answer_Toggle"), "the question's answer");
    expect_idle_on_reachable(part(5, "Check_Button"), "the question's check button");
    close(5);

    // The story of its own: gallery, video, requirements and the list.
    play("input-story");
    click(icon(11));
    ASSERT_TRUE(frames_until([&] { return hotspot(11).hotspot_status == Hotspot_Status::OPEN; }))
        << "the gallery opened";
    frames_for(1.0f);
    ImageGalleryControls& gallery = *hotspot(11).image_gallery_controls;
    const int picture = gallery.galery_img_index;
    expect_idle_on_reachable(part(11, "Gallery_Right_Arrow"), "the gallery's arrow");
    EXPECT_EQ(gallery.galery_img_index, picture) << "the gallery did not page";
    expect_idle_on_reachable(part(11, "Gallery_Thumb"), "the gallery's thumbnail");
    EXPECT_EQ(gallery.galery_img_index, picture);
    close(11);

    click(icon(12));
    ASSERT_TRUE(frames_until([&] { return hotspot(12).hotspot_status == Hotspot_Status::OPEN; })) << "the video opened";
    frames_for(1.0f);
    VideoControls& video = *hotspot(12).object().get_component<VideoControls>();
    ASSERT_FALSE(video.playing);
    engine::Object& play_control =
        shown(&part(12, "Main_Play_Button")) ? part(12, "Main_Play_Button") : part(12, "Play_Button");
    ASSERT_TRUE(shown(&play_control)) << "the video offers Play";
    expect_idle_on_reachable(play_control, "the video controls");
    EXPECT_FALSE(video.playing) << "the video did not start";
    close(12);

    // The transition is held shut by the text hotspot nobody has read.
    click(icon(13));
    ASSERT_TRUE(frames_until([&] { return shown(hotspot(13).required_panel.get()); })) << "the requirements panel";
    frames_for(0.5f);
    engine::Object* required_close = find_below(*hotspot(13).required_panel.get(), "Required_Close");
    ASSERT_NE(required_close, nullptr);
    expect_idle_on_reachable(*required_close, "the requirements panel");
    EXPECT_TRUE(shown(hotspot(13).required_panel.get())) << "it waits to be closed";
    EXPECT_EQ(world_->active_scene(), app::kPlayerScene);
    click(*required_close);
    EXPECT_FALSE(shown(hotspot(13).required_panel.get())) << "its Close closes it";
    frames_for(1.0f);
    EXPECT_EQ(world_->active_scene(), app::kPlayerScene);

    click(Offline_Player_Manager::ins->navigation_button->object());
    engine::Object& list = Offline_Player_Manager::ins->nav_list_rect_transform->object();
    ASSERT_TRUE(frames_until([&] { return shown(&list); })) << "the list opened";
    engine::Object* row = nullptr;
    for (ThumbNavigationList* item : list.get_components_in_children<ThumbNavigationList>())
        if (item->id == 2) row = &item->object();
    ASSERT_NE(row, nullptr);
    expect_idle_on_reachable(*row, "the navigation list");
}

}  // namespace

namespace {

// In the VR view the centre reticle selects by dwell: looking at the INFO
// hotspot opens it once the fill completes, and the open is recorded.
TEST_F(PlayerInputTest, InTheVrViewTheReticleStillSelectsByDwell) {
    ASSERT_TRUE(app::open_story(*world_, *context_, "demo-story").ok());
    frames_for(0.5f);
    CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    ASSERT_NE(switcher, nullptr);
    switcher->GO_TO_VR();
    ASSERT_TRUE(frames_until([] {
        const Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
        return player != nullptr && player->media_set_up() && HotspotsCreator::ins &&
               !HotspotsCreator::ins->hotspots.empty() &&
               CardboardSwitcher::ins->view_mode == View_Mode::VIRTUAL_REALITY;
    }));
    frames_for(3.5f);  // the VR camera is in use, the fade is over
    engine::Camera* eyes = world_->main_camera();
    ASSERT_NE(eyes, nullptr);
    ASSERT_EQ(eyes->target_eye, engine::TargetEye::Both) << "the VR view";
    ASSERT_TRUE(world_->gaze_pointer().may_dwell);
    const std::string events_before = snapshot().analytics;

    // Straight at the INFO icon, as the head turns.
    const engine::Bounds bounds = icon(3).get_component<engine::Collider>()->world_bounds();
    const engine::Vec3 centre = (bounds.min + bounds.max) * 0.5f;
    eyes->transform().set_rotation(engine::Quat::look_rotation((centre - eyes->transform().position()).normalized()));
    frame();
    ASSERT_EQ(world_->gaze_pointer().hovered(), &icon(3)) << "the reticle rests on the icon";
    ASSERT_TRUE(
        frames_until([&] { return hotspot(3).hotspot_status == Hotspot_Status::OPEN; }, std::chrono::seconds(20)))
        << "the dwell opened the hotspot";
    EXPECT_NE(snapshot().analytics.find("OPEN_HOTSPOT"), std::string::npos);
    EXPECT_NE(snapshot().analytics, events_before);
}

// The desktop player's hover title: the mouse on the icon opens it, and
// leaving the opened title closes it again (as the desktop build has it:
// with no device check in the player).
TEST_F(PlayerInputTest, AHoverTitleShrinksWhenTheMouseLeavesIt) {
    play("demo-story");
    Generic_Hotspot& about = hotspot(3);
    Hotspot_Func_And_Interaction& interaction = *about.hotspot_func_and_interaction;
    rest_mouse_on(icon(3));
    frames_for(0.5f);
    ASSERT_TRUE(interaction.title_expanded) << "the mouse on the icon opens the title";
    HoverOutExpandedHS& title = *about.hover_out_expanded_HS;
    rest_mouse_on(title.object());
    frames_for(0.3f);
    EXPECT_TRUE(interaction.title_expanded);
    world_->input().move_mouse_to({2.0f, 2.0f});  // away, onto the empty sphere
    frames_for(0.5f);
    EXPECT_EQ(world_->mouse_pointer().hovered(), nullptr);
    EXPECT_FALSE(interaction.title_expanded) << "the title closed";
    EXPECT_FALSE(title.collider->enabled());
}

// The hover title takes its icon's place: its own icon stands where the
// hotspot's icon was drawn, the mouse passing over the icon and straight off
// it to the sky leaves no title open behind it, and a click on the title's
// words opens the hotspot as a click on its icon does.
TEST_F(PlayerInputTest, AHoverTitleTakesItsIconsPlaceAndAClickOnItsWordsOpensTheHotspot) {
    play("demo-story");
    Generic_Hotspot& about = hotspot(3);
    Hotspot_Func_And_Interaction& interaction = *about.hotspot_func_and_interaction;
    HoverOutExpandedHS& title = *about.hover_out_expanded_HS;
    const engine::Bounds icon_box = icon(3).get_component<engine::Collider>()->world_bounds();
    const engine::Vec3 icon_centre = (icon_box.min + icon_box.max) * 0.5f;
    const float icon_size = (icon_box.max - icon_box.min).magnitude();

    rest_mouse_on(icon(3));  // one frame on the icon, then away
    world_->input().move_mouse_to({2.0f, 2.0f});
    frames_for(0.5f);
    EXPECT_FALSE(interaction.title_expanded) << "the mouse left the icon for the sky: the title shrank";
    EXPECT_FALSE(title.object().active_in_hierarchy());

    rest_mouse_on(icon(3));
    frames_for(0.5f);
    ASSERT_TRUE(interaction.title_expanded);
    EXPECT_EQ(world_->mouse_pointer().hovered(), &title.object()) << "the title, drawn over the icon, has the mouse";
    const engine::Vec3 title_icon = about.expanded_hotspot_icon->transform().position();
    EXPECT_LT((title_icon - icon_centre).magnitude(), 0.1f * icon_size)
        << "the title's icon stands on the icon's place";
    EXPECT_FALSE(about.hotspot_icon->enabled());

    // Where the middle of the words shows.
    const engine::Vec3 words = about.expanded_title_txt->transform().position();
    engine::Camera* camera = world_->main_camera();
    ASSERT_NE(camera, nullptr);
    const std::optional<engine::Vec2> shown_at = camera->world_to_screen_point(words, world_->screen_size());
    ASSERT_TRUE(shown_at) << "the words are in view";
    const engine::Vec2 best = *shown_at;
    EXPECT_GT((words - icon_centre).magnitude(), 0.8f * icon_size) << "the words stand beside the icon";
    world_->input().move_mouse_to(best);
    frames_for(0.3f);
    ASSERT_EQ(world_->mouse_pointer().hovered(), &title.object()) << "the words are the title's";
    EXPECT_TRUE(interaction.title_expanded);
    world_->input().click_mouse(best);
    ASSERT_TRUE(frames_until([&] { return about.hotspot_status == Hotspot_Status::OPEN; }))
        << "the click on the words opened the hotspot";
}

// The hotspots share one canvas, drawn and met by the pointer in the order
// they were built: an opened pop-up stands in front of the icons built after
// it. The second note's icon lies where the first note's panel opens; once
// the panel is up, the mouse there meets the panel, not the icon.
constexpr const char* kOverlapStoryXml = R"(<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1</version></document>
  <story>
    <id>3</id><title>Overlap story</title><startingMedia>1</startingMedia>
    <sceneCount>1</sceneCount>
    <sceneList>
      <scene><row>1</row><id>1</id><title>SKY</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/sky.png</downloadURL></scene>
    </sceneList>
    <hotspotCount>2</hotspotCount>
    <hotspotList>
      <hotspot><id>21</id><mediaId>1</mediaId><title>FIRST</title><type>22</type><targetMediaId>0</targetMediaId><title_size>1</title_size><x>0.3</x><y>0.1</y><z>1.6</z><custom_icon_path>info.png</custom_icon_path><body_bg>#202830</body_bg><body_bg_alpha>0.95</body_bg_alpha><popup_text>The first note, opened over the second note's icon: a few lines of text, so that its background stands well above and below the middle of the icon beside it.</popup_text></hotspot>
      <hotspot><id>22</id><mediaId>1</mediaId><title>SECOND</title><type>22</type><targetMediaId>0</targetMediaId><title_size>1</title_size><x>0.1</x><y>0.1</y><z>1.6</z><custom_icon_path>info.png</custom_icon_path><popup_text>The second note.</popup_text></hotspot>
    </hotspotList>
  </story>
</export>
)";

TEST_F(PlayerInputTest, AnOpenedPopUpStandsInFrontOfTheIconsBuiltAfterIt) {
    write_story("overlap-story", kOverlapStoryXml, {"sky.png"}, {"info.png"});
    play("overlap-story");
    const std::optional<engine::Vec2> second_icon = find_on_screen(icon(22));
    ASSERT_TRUE(second_icon);
    click(icon(21));
    ASSERT_TRUE(frames_until([&] { return hotspot(21).hotspot_status == Hotspot_Status::OPEN; }));
    frames_for(1.0f);
    const engine::RectTransform* panel = hotspot(21).info_22_panel_rect.get();
    ASSERT_TRUE(panel && shown(&panel->object())) << "the first note's panel is up";
    world_->input().move_mouse_to(*second_icon);
    frames_for(0.3f);
    const engine::Object* met = world_->mouse_pointer().hovered();
    EXPECT_FALSE(met && met->is_descendant_of(hotspot(22).object()))
        << "the icon behind the panel took the mouse: " << test_support::path_of(*met);
    world_->input().click_mouse(*second_icon);
    frames_for(1.0f);
    EXPECT_EQ(hotspot(22).hotspot_status, Hotspot_Status::CLOSED) << "a click on the panel opened the icon behind it";
}

// The navigation panel reads right where it opens: in an image scene the
// player turns it on the head follower, in a video scene with its controls it
// opens where the player canvas holds it. Mirrored words show as the panel's
// right-hand axis pointing to the view's left.
constexpr const char* kVideoNavigationStoryXml = R"(<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1</version></document>
  <story>
    <id>4</id><title>Video story</title><startingMedia>1</startingMedia><videoControls>1</videoControls>
    <sceneCount>2</sceneCount>
    <sceneList>
      <scene><row>1</row><id>1</id><title>MOVING</title><type>VIDEO</type><downloadURL>https://demo.invalid/storage/moving_sky.mp4</downloadURL></scene>
      <scene><row>2</row><id>2</id><title>GRID</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/grid.png</downloadURL></scene>
    </sceneList>
    <hotspotCount>1</hotspotCount>
    <hotspotList>
      <hotspot><id>31</id><mediaId>1</mediaId><title>NOTE</title><type>22</type><targetMediaId>0</targetMediaId><title_size>1</title_size><x>0.6</x><y>0.3</y><z>1.6</z><popup_text>A note.</popup_text></hotspot>
    </hotspotList>
    <navigation>
      <id>1</id><open_popup>0</open_popup><always_open>0</always_open><legacy>0</legacy>
      <items>
        <item><id>1</id><name>MOVING</name><vrmedia_id>1</vrmedia_id></item>
        <item><id>2</id><name>GRID</name><vrmedia_id>2</vrmedia_id></item>
      </items>
    </navigation>
  </story>
</export>
)";

TEST_F(PlayerInputTest, TheNavigationPanelReadsRightInImageAndVideoScenes) {
    write_story("video-story", kVideoNavigationStoryXml, {"moving_sky.mp4", "grid.png"}, {});

    struct Case {
        const char* story;
        const char* scene_kind;
        bool map;  // the story's navigation is a map, else a list
    };
    for (const Case& c : {Case{"video-story", "a video scene", false}, Case{"demo-story", "an image scene", true}}) {
        SCOPED_TRACE(c.scene_kind);
        play(c.story);
        Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
        ASSERT_NE(player, nullptr);
        click(player->navigation_button->object());
        engine::RectTransform* rect =
            c.map ? player->nav_map_rect_transform.get() : player->nav_list_rect_transform.get();
        ASSERT_NE(rect, nullptr);
        engine::Object& panel = rect->object();
        ASSERT_TRUE(frames_until([&] { return shown(&panel); })) << "the navigation opened";
        frames_for(0.5f);
        // Looking straight at it, as a viewer turns to the panel.
        engine::Camera* camera = world_->main_camera();
        ASSERT_NE(camera, nullptr);
        const engine::Vec3 from = camera->transform().position();
        camera->transform().set_rotation(
            engine::Quat::look_rotation((panel.transform().position() - from).normalized()));
        frame();
        const engine::Vec3 right = panel.transform().transform_vector({1.0f, 0.0f, 0.0f});
        const engine::Vec3 up = panel.transform().transform_vector({0.0f, 1.0f, 0.0f});
        EXPECT_GT(engine::dot(right, camera->transform().right()), 0.0f) << "the panel's words run right to left";
        EXPECT_GT(engine::dot(up, camera->transform().up()), 0.0f) << "the panel stands upside down";
        world_->input().press_key(engine::Key::Escape);
        frame();
        world_->input().release_key(engine::Key::Escape);
        ASSERT_TRUE(frames_until([&] { return world_->active_scene() == 0; })) << "back in the lobby";
    }
}

// Escape pressed in the player and released some frames later, each as the
// window reports it and the viewer hands it on: the lobby, and the program
// goes on; the lobby's own Escape then asks whether to quit, and its Quit quits.
TEST_F(PlayerInputTest, EscapeInThePlayerReturnsToTheLobbyAndTheProgramKeepsRunning) {
    using platform::WindowInputEvent;
    auto key = [](WindowInputEvent::Kind kind) {
        WindowInputEvent event;
        event.kind = kind;
        event.key = platform::WindowKey::Escape;
        return platform::WindowInput{event};
    };
    play("demo-story");
    ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
    app::feed_window_input(key(WindowInputEvent::Kind::KeyDown), world_->input());
    frame();
    frames_for(0.15f);  // a short press
    app::feed_window_input(key(WindowInputEvent::Kind::KeyUp), world_->input());
    frames_for(2.0f);
    EXPECT_EQ(world_->active_scene(), app::kLobbyScene);
    EXPECT_FALSE(world_->quit_requested()) << "one press, one action";
    frames_for(2.0f);
    EXPECT_FALSE(world_->quit_requested());

    app::feed_window_input(key(WindowInputEvent::Kind::KeyDown), world_->input());
    frame();
    app::feed_window_input(key(WindowInputEvent::Kind::KeyUp), world_->input());
    frame();
    EXPECT_FALSE(world_->quit_requested()) << "the lobby's Escape asks first";
    PanelSlider* panels = PanelSlider::ins.get();
    ASSERT_NE(panels, nullptr);
    ASSERT_TRUE(panels->quit_panel.get() != nullptr && panels->quit_panel->active_in_hierarchy())
        << "one press shows the quit question";
    panels->Windows_Quit();
    frame();
    EXPECT_TRUE(world_->quit_requested()) << "its Quit quits (offline: at once)";
}

}  // namespace
