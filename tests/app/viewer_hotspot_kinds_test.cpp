// The demo tour's hotspots on the assembled viewer, drawn off-screen, as a
// user meets them: each kind that opens is opened by a mouse click where its
// icon is drawn and, in the VR view, by the reticle resting on it; what it
// shows is found on the screen (its words, its pictures, its page) and it is
// closed by its drawn close control (click, or dwell). In the video scene the
// stop-auto-play hotspot holds the video at its start until it is clicked,
// the keyframed hotspot follows its path with the video time and the timed
// hotspot comes into view at its fade-in time and goes at its fade-out.
// Screenshots of each step go to $VIEWER_TEST_SCREENSHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/PanoCam.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/Scene.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "hotspots/DynamicHotspotControls.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/ImageGalleryControls.h"
#include "platform/audio/fake_audio_output.h"
#include "platform/video/video_player.h"
#include "platform/webview/fake_web_view.h"
#include "render/render_fixture.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"
#include "hotspot_popup_place.h"
#include "view_turn.h"

namespace {

using test_support::popup_place;

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using render_test::near;
using render_test::pixel;

constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr float kDt = 1.0f / 60.0f;

int count_near(const engine::Texture& picture, Color colour, float tolerance) {
    int n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) n += near(pixel(picture, x, y), colour, tolerance) ? 1 : 0;
    return n;
}

Vec2 middle(const std::vector<Vec2>& outline) {
    Vec2 sum{};
    for (Vec2 p : outline) sum = sum + p;
    return sum / static_cast<float>(outline.size());
}

class HotspotKindsRoadTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderer();
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        options.probe_url = "http://127.0.0.1:9/probe";
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        context_->font_families = ui_.font_families();
        context_->text_height = [this](const engine::Text& text, float width) { return ui_.text_height(text, width); };
        context_->web = web_;
        ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path()));
        world_ = std::make_unique<engine::World>();
        world_->set_screen_size({static_cast<float>(kWidth), static_cast<float>(kHeight)});
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        run_for(0.3f);
    }
    void TearDown() override {
        world_.reset();
        context_.reset();
        RenderTest::TearDown();
    }

    void run_for(float seconds) {
        for (float t = 0.0f; t < seconds; t += kDt) world_->run_frame(kDt);
    }
    bool run_until(const std::function<bool()>& done, float limit_seconds = 30.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit_seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            world_->run_frame(kDt);
            if (done()) return true;
        }
        return false;
    }
    // Frames as long as the video's own advance, so the World's clock keeps
    // pace with the video as on a machine that plays it at its speed (this
    // build may decode it slower than the wall clock).
    bool run_with_video_until(const platform::VideoPlayer& video, const std::function<bool()>& done,
                              float limit_seconds = 60.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit_seconds);
        double last = video.time();
        while (std::chrono::steady_clock::now() < deadline) {
            const double now = video.time();
            const float dt = std::clamp(static_cast<float>(now - last), 0.0f, 0.1f);
            last = now;
            world_->run_frame(dt);
            if (done()) return true;
        }
        return false;
    }

    // The tour in the player, in the flat view or the VR view, its first
    // scene's hotspots standing and its fade over.
    void enter(bool vr) {
        ASSERT_TRUE(app::open_story(*world_, *context_, "demo-story").ok());
        run_for(0.1f);
        CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
        ASSERT_NE(switcher, nullptr);
        if (vr)
            switcher->GO_TO_VR();
        else
            switcher->GO_TO_LANDSCAPE();
        ASSERT_TRUE(run_until([] { return scene_ready(1); }));
        run_for(3.0f);
    }
    static bool scene_ready(int id) {
        const Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
        const Scene* scene = Offline_Player_Manager::current_scene();
        return player != nullptr && player->media_set_up() && scene != nullptr && scene->id == id &&
               HotspotsCreator::ins && !HotspotsCreator::ins->hotspots.empty();
    }
    void go_to(int scene) {
        ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
        Offline_Player_Manager::ins->Load_Next_Scene(scene);
        ASSERT_TRUE(run_until([&] { return scene_ready(scene); })) << "scene " << scene;
        run_for(2.5f);
    }

    Generic_Hotspot* hotspot(int id) const {
        if (HotspotsCreator* creator = HotspotsCreator::ins.get())
            for (const auto& built : creator->hotspots)
                if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
                    hs && hs->hotspot_id == id)
                    return hs;
        return nullptr;
    }

    // Turns the view to a point as the mouse drag does, or in the VR view
    // as the head does, and draws a frame.
    void look_at(Vec3 point) {
        test_support::turn_view_to(*world_, point);
        world_->run_frame(kDt);
    }

    // The frame drawn as the viewer draws it.
    engine::Texture draw() {
        lists_ = ui_.build(*world_, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        return render(*world_, kWidth, kHeight, lists_);
    }
    void keep(const std::string& name) { render_test::keep_screenshot(draw(), "kinds_" + name); }

    // Where the renderer drew `object`'s picture on the screen, in the
    // mouse's coordinates; empty when it drew none.
    std::vector<Vec2> drawn_outline(const engine::Object& object) {
        draw();
        const engine::Camera* camera = world_->main_camera();
        std::vector<Vec2> outline;
        for (const render::UiDrawList& list : lists_)
            for (const render::UiDrawnRect& rect : list.drawn) {
                if (rect.object.get() != &object) continue;
                outline.clear();
                for (const Vec3& corner : rect.corners) {
                    if (list.space == render::UiSpace::Screen) {
                        outline.push_back({corner.x, corner.y});
                    } else if (camera) {
                        if (auto p = camera->world_to_screen_point(
                                corner, {static_cast<float>(kWidth), static_cast<float>(kHeight)}))
                            outline.push_back(*p);
                    }
                }
            }
        if (outline.size() != 4) outline.clear();
        return outline;
    }

    // A whole mouse click at the middle of where `object` is drawn; false
    // when it is not drawn on the screen.
    bool click_drawn(const engine::Object& object) {
        const std::vector<Vec2> outline = drawn_outline(object);
        if (outline.empty()) return false;
        const Vec2 at = middle(outline);
        if (at.x < 0.0f || at.y < 0.0f || at.x > kWidth || at.y > kHeight) return false;
        world_->input().move_mouse_to(at);
        run_for(0.1f);
        world_->input().press_mouse(engine::MouseButton::Left);
        world_->run_frame(kDt);
        world_->input().release_mouse(engine::MouseButton::Left);
        world_->run_frame(kDt);
        // The mouse goes off the control, so its hover plays no further part.
        world_->input().move_mouse_to({2.0f, 2.0f});
        run_for(0.2f);
        return true;
    }

    // In the VR view: the head turned to the middle of `object`'s collider,
    // resting there until `done` (the reticle's fill acts).
    bool dwell_on(const engine::Object& object, const std::function<bool()>& done) {
        const engine::Collider* collider = object.get_component<engine::Collider>();
        if (!collider) return false;
        const engine::Bounds bounds = collider->world_bounds();
        look_at((bounds.min + bounds.max) * 0.5f);
        if (world_->gaze_pointer().hovered() != &object) return false;
        return run_until(done, 20.0f);
    }

    // The pixels a text puts on the screen: the frame drawn with its words
    // and without them, compared.
    int text_pixels(engine::Text& text) {
        const engine::Texture with = draw();
        const std::string words = text.text;
        text.text.clear();
        const engine::Texture without = draw();
        text.text = words;
        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) changed += near(pixel(with, x, y), pixel(without, x, y), 0.1f) ? 0 : 1;
        return changed;
    }

    // What an opened hotspot of the tour shows, found on the screen.
    void expect_content(int id, const std::string& step) {
        SCOPED_TRACE(step);
        Generic_Hotspot* hs = hotspot(id);
        ASSERT_NE(hs, nullptr);
        look_at(popup_place(*hs));
        const engine::Texture picture = draw();
        render_test::keep_screenshot(picture, "kinds_" + step);
        switch (hs->hotspot_type) {
            case Hotspot_Type::INFO_TXT_ONLY:
                ASSERT_TRUE(hs->info_22_panel_txt);
                EXPECT_GT(text_pixels(*hs->info_22_panel_txt), 300) << "its words are on the screen";
                break;
            case Hotspot_Type::QUESTION:
                ASSERT_TRUE(hs->question_desc_txt);
                EXPECT_GT(text_pixels(*hs->question_desc_txt), 300) << "the question's words";
                EXPECT_GT(count_near(picture, Color::from_bytes(200, 140, 80, 255), 8.0f / 255.0f), 200)
                    << "the first answer's picture";
                break;
            case Hotspot_Type::IMAGE:
                EXPECT_GT(count_near(picture, Color::from_bytes(250, 170, 90, 255), 8.0f / 255.0f), 2000)
                    << "the gallery's first picture";
                ASSERT_TRUE(hs->galleru_title_txt);
                EXPECT_GT(text_pixels(*hs->galleru_title_txt), 50) << "the picture's caption";
                ASSERT_TRUE(hs->image_gallery_controls);
                EXPECT_EQ(hs->image_gallery_controls->thumbs.size(), 4u);
                break;
            case Hotspot_Type::VIDEO:
                ASSERT_TRUE(hs->video_title_txt);
                EXPECT_GT(text_pixels(*hs->video_title_txt), 100) << "the video's title";
                ASSERT_TRUE(hs->video_plane_bg);
                EXPECT_FALSE(drawn_outline(hs->video_plane_bg->object()).empty()) << "its panel is drawn";
                break;
            default: {
                // A web page: its view made at the panel's size and the
                // story's page (or address) loaded into it; the panel drawn.
                platform::FakeWebView* view = web_->last();
                ASSERT_NE(view, nullptr);
                ASSERT_FALSE(view->loads.empty());
                const std::string& loaded = view->loads.back().content;
                if (hs->hotspot_type == Hotspot_Type::INFO) {
                    EXPECT_NE(loaded.find("Welcome to the demo tour"), std::string::npos) << loaded;
                } else if (hs->hotspot_type == Hotspot_Type::URL) {
                    EXPECT_NE(loaded.find("about.html"), std::string::npos) << loaded;
                } else {
                    EXPECT_EQ(view->loads.back().kind, "local");
                }
                EXPECT_GT(view->width(), 100);
                EXPECT_GT(view->height(), 100);
                ASSERT_TRUE(hs->webview);
                break;
            }
        }
        ASSERT_TRUE(hs->popup_top_bar_bg);
        EXPECT_FALSE(drawn_outline(hs->popup_top_bar_bg->object()).empty() &&
                     (!hs->top_bar_transform || drawn_outline(hs->top_bar_transform->object()).empty()))
            << "its top bar is drawn";
    }

    // Whether `close` reads as a close on the screen: a white X over its
    // square, the strokes crossing at its middle, the square's own colour
    // near its corners, between the strokes.
    ::testing::AssertionResult shows_close_mark(const engine::Object& close) {
        const std::vector<Vec2> outline = drawn_outline(close);
        if (outline.empty()) return ::testing::AssertionFailure() << "the close control is not drawn";
        const engine::Texture image = draw();
        const Vec2 m = middle(outline);
        auto whitish = [](engine::Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
        bool crossing = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                crossing = crossing || whitish(render_test::pixel(image, static_cast<int>(m.x) + dx,
                                                                  static_cast<int>(m.y) + dy));
        if (!crossing) return ::testing::AssertionFailure() << "no white mark at the middle of the close control";
        for (const Vec2& corner : outline) {
            // A fifth of the way in from the corner: inside the square, off the strokes.
            const Vec2 at{corner.x + (m.x - corner.x) * 0.2f, corner.y + (m.y - corner.y) * 0.2f};
            const engine::Color c = render_test::pixel(image, static_cast<int>(at.x), static_cast<int>(at.y));
            if (whitish(c)) return ::testing::AssertionFailure() << "the close control is white all over";
        }
        return ::testing::AssertionSuccess();
    }

    // The close control a user sees on an opened pop-up.
    static engine::Object* close_control(Generic_Hotspot& hs) {
        return hs.top_bar_x_btn_bg ? &hs.top_bar_x_btn_bg->object() : nullptr;
    }

    struct Kind {
        int scene, id;
        const char* name;
    };
    // Every kind of the tour that opens a pop-up (a text, a question, a page,
    // a gallery, a video, a hosted video, a web address, an H5P package).
    static std::vector<Kind> opening_kinds() {
        return {{1, 3, "info_page"}, {1, 4, "text"},          {1, 5, "question"},  {2, 21, "gallery"},
                {4, 40, "video"},    {4, 41, "hosted_video"}, {4, 43, "web_page"}, {4, 44, "h5p"}};
    }

    test_support::TempFolder temp_;
    app::ViewerUi ui_;
    std::shared_ptr<platform::FakeWebViewService> web_ = std::make_shared<platform::FakeWebViewService>();
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    std::vector<render::UiDrawList> lists_;
};

TEST_F(HotspotKindsRoadTest, EveryKindOpensByAMouseClickOnItsIconShowsItsContentAndClosesByItsControl) {
    enter(false);
    int scene = 1;
    for (const Kind& kind : opening_kinds()) {
        SCOPED_TRACE(kind.name);
        if (kind.scene != scene) {
            go_to(kind.scene);
            scene = kind.scene;
        }
        Generic_Hotspot* hs = hotspot(kind.id);
        ASSERT_NE(hs, nullptr);
        ASSERT_TRUE(hs->my_collider);
        look_at(hs->transform().position());
        keep(std::string(kind.name) + "_icon");
        ASSERT_TRUE(click_drawn(hs->my_collider->object())) << "its icon is drawn on the screen";
        ASSERT_TRUE(run_until([&] { return hotspot(kind.id) && hotspot(kind.id)->hotspot_open; }, 5.0f))
            << "the click on its icon opened it";
        run_for(1.2f);
        expect_content(kind.id, std::string(kind.name) + "_opened");
        hs = hotspot(kind.id);
        ASSERT_NE(hs, nullptr);
        engine::Object* close = close_control(*hs);
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(shows_close_mark(*close));
        ASSERT_TRUE(click_drawn(*close)) << "its close control is drawn on the screen";
        ASSERT_TRUE(run_until([&] { return !hotspot(kind.id)->hotspot_open; }, 5.0f)) << "its close closed it";
        run_for(0.5f);
        look_at(popup_place(*hotspot(kind.id)));
        keep(std::string(kind.name) + "_closed");
    }
}

TEST_F(HotspotKindsRoadTest, InTheVrViewEveryKindOpensAndClosesByTheReticlesDwell) {
    enter(true);
    ASSERT_EQ(world_->main_camera()->target_eye, engine::TargetEye::Both);
    int scene = 1;
    for (const Kind& kind : opening_kinds()) {
        SCOPED_TRACE(kind.name);
        if (kind.scene != scene) {
            go_to(kind.scene);
            scene = kind.scene;
        }
        Generic_Hotspot* hs = hotspot(kind.id);
        ASSERT_NE(hs, nullptr);
        ASSERT_TRUE(hs->my_collider);
        ASSERT_TRUE(dwell_on(hs->my_collider->object(), [&] {
            return hotspot(kind.id) && hotspot(kind.id)->hotspot_status == Hotspot_Status::OPEN;
        })) << "the reticle resting on its icon opened it";
        run_for(1.2f);
        expect_content(kind.id, std::string(kind.name) + "_vr_opened");
        hs = hotspot(kind.id);
        engine::Object* close = close_control(*hs);
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(dwell_on(*close, [&] { return !hotspot(kind.id)->hotspot_open; }))
            << "the reticle resting on its close control closed it";
        run_for(0.5f);
    }
}

// The floor hall's door needs its sign read first: a click on the door shows
// the requirements panel with its words, its drawn Close closes it, the
// sign opened and closed by its icon and control lets the door take the
// viewer on. The sound hotspot starts and stops its sound by clicks on its
// icon; the picture and the canvas text show by themselves.
TEST_F(HotspotKindsRoadTest, TheGatedDoorTheSoundAndTheKindsThatShowByThemselves) {
    // Sounds play on an output of the test's own (there is no sound device).
    context_->audio = std::make_shared<platform::FakeAudioOutput>();
    enter(false);
    go_to(3);
    Generic_Hotspot* door = hotspot(31);
    ASSERT_NE(door, nullptr);
    look_at(door->transform().position());
    ASSERT_TRUE(click_drawn(door->my_collider->object()));
    run_for(0.5f);
    ASSERT_NE(hotspot(31), nullptr) << "the door did not take the viewer on";
    engine::Object* panel = door->required_panel.get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->active_in_hierarchy()) << "the requirements panel shows";
    look_at(panel->transform().position());
    keep("requirements_panel");
    engine::Object* said = panel->find_child("Required_Label");
    ASSERT_NE(said, nullptr);
    EXPECT_GT(text_pixels(*said->get_component<engine::Text>()), 300) << "it says why the door stays shut";
    engine::Object* close = panel->find_child("Required_Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(click_drawn(*close));
    run_for(0.5f);
    EXPECT_FALSE(panel->active_in_hierarchy()) << "its Close closed it";

    Generic_Hotspot* sign = hotspot(30);
    ASSERT_NE(sign, nullptr);
    look_at(sign->transform().position());
    ASSERT_TRUE(click_drawn(sign->my_collider->object()));
    ASSERT_TRUE(run_until([&] { return hotspot(30)->hotspot_open; }, 5.0f));
    run_for(1.2f);
    expect_content(30, "required_sign_opened");
    ASSERT_TRUE(click_drawn(*close_control(*hotspot(30))));
    ASSERT_TRUE(run_until([&] { return !hotspot(30)->hotspot_open; }, 5.0f));
    run_for(0.5f);
    look_at(hotspot(31)->transform().position());
    ASSERT_TRUE(click_drawn(hotspot(31)->my_collider->object()));
    ASSERT_TRUE(run_until([] { return scene_ready(6); })) << "the door takes the viewer on once the sign was read";
    run_for(1.0f);
    keep("past_the_gate");

    go_to(4);
    Generic_Hotspot* sound = hotspot(42);
    ASSERT_NE(sound, nullptr);
    look_at(sound->transform().position());
    ASSERT_TRUE(click_drawn(sound->my_collider->object()));
    ASSERT_TRUE(
        run_until([&] { return hotspot(42)->audio_source_3D && hotspot(42)->audio_source_3D->is_playing(); }, 5.0f))
        << "a click on its icon starts its sound";
    run_for(1.0f);
    look_at(hotspot(42)->transform().position());
    ASSERT_TRUE(click_drawn(hotspot(42)->my_collider->object()));
    run_for(0.5f);
    EXPECT_FALSE(hotspot(42)->audio_source_3D->is_playing()) << "a second click stops it";

    go_to(2);
    Generic_Hotspot* picture = hotspot(22);
    ASSERT_NE(picture, nullptr);
    look_at(picture->transform().position());
    const engine::Texture alone = draw();
    render_test::keep_screenshot(alone, "kinds_image_only");
    EXPECT_GT(count_near(alone, Color::from_bytes(230, 120, 160, 255), 10.0f / 255.0f), 500)
        << "the picture shows by itself";

    go_to(1);
    Generic_Hotspot* canvas = hotspot(11);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->info_22_panel_txt);
    look_at(popup_place(*canvas));
    keep("text_on_canvas");
    EXPECT_GT(text_pixels(*canvas->info_22_panel_txt), 300) << "the canvas text shows by itself";
}

// A hotspot whose story names an icon that is not there shows its kind's
// default icon: the kind's tile colour where its icon is drawn, where a
// blank white square stood.
TEST_F(HotspotKindsRoadTest, AHotspotWithoutItsIconShowsItsKindsDefaultIcon) {
    const std::string media = context_->data_folder.path() + "/Zarn360Data/Users/demo-story/media/Media/";
    for (const char* icon : {"door.png", "info.png", "quiz.png"}) ASSERT_TRUE(std::filesystem::remove(media + icon));
    enter(false);
    struct Case {
        int id;
        const char* kind;
        Color tile;
    };
    const Case cases[] = {
        {1, "transition", Color::from_bytes(235, 125, 35, 255)},
        {3, "info page", Color::from_bytes(45, 110, 225, 255)},
        {4, "text", Color::from_bytes(45, 110, 225, 255)},
        {5, "question", Color::from_bytes(130, 70, 200, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Generic_Hotspot* hs = hotspot(c.id);
        ASSERT_NE(hs, nullptr);
        look_at(hs->transform().position());
        const std::vector<Vec2> outline = drawn_outline(hs->hotspot_icon->object());
        ASSERT_FALSE(outline.empty()) << "its icon is drawn";
        const engine::Texture picture = draw();
        render_test::keep_screenshot(picture, std::string("kinds_default_icon_") + c.kind);
        EXPECT_GT(count_near(picture, c.tile, 10.0f / 255.0f), 400) << "the kind's tile shows";
    }
}

// The video scene: its stop-auto-play hotspot holds the video at its start
// until its icon is clicked; then the keyframed hotspot goes along its path
// with the video time and the timed hotspot shows from its fade-in time on
// (where it stands, on the screen) and goes at its fade-out time.
TEST_F(HotspotKindsRoadTest, TheVideoScenesHotspotsFollowTheVideoTime) {
    enter(false);
    go_to(5);
    Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
    ASSERT_NE(player, nullptr);
    platform::VideoPlayer* video = player->vp;
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(run_until([&] { return video->is_prepared(); }));
    run_for(2.0f);
    EXPECT_FALSE(video->is_playing()) << "the stop-auto-play hotspot holds the video";
    EXPECT_LT(video->time(), 0.2);
    Generic_Hotspot* timed = hotspot(53);
    Generic_Hotspot* moving = hotspot(52);
    ASSERT_NE(timed, nullptr);
    ASSERT_NE(moving, nullptr);
    const auto* path = moving->object().get_component<DynamicHotspotControls>();
    ASSERT_NE(path, nullptr) << "the keyframed hotspot follows the video";
    ASSERT_EQ(path->nodes.size(), 9u);
    EXPECT_FALSE(timed->first_child()->active_self()) << "hidden before its time";
    const Vec3 start = moving->transform().position();
    run_for(1.0f);
    EXPECT_LT((moving->transform().position() - start).magnitude(), 1e-4f) << "held, it stands still";

    Generic_Hotspot* play = hotspot(50);
    ASSERT_NE(play, nullptr);
    look_at(play->transform().position());
    keep("video_scene_held");
    ASSERT_TRUE(click_drawn(play->my_collider->object()));
    ASSERT_TRUE(run_with_video_until(
        *video, [&] { return video->is_playing(); }, 5.0f))
        << "its click plays the video";
    // It goes with its click: nothing of it is drawn any more.
    const double clicked = video->time();
    ASSERT_TRUE(run_with_video_until(*video, [&] { return video->time() >= clicked + 1.0; }));
    look_at(play->transform().position());
    keep("video_scene_played");
    draw();
    for (const render::UiDrawList& list : lists_)
        for (const render::UiDrawnRect& rect : list.drawn)
            for (const engine::Object* up = rect.object.get(); up != nullptr; up = up->parent())
                EXPECT_NE(up, &hotspot(50)->object()) << rect.object.get()->name() << " of the Play hotspot is drawn";

    // Along the path: a little after each keyframe's time it stands within
    // a leg of where the keyframes put it then (it moves leg by leg at each
    // leg's speed, so it runs up to a leg ahead or behind the straight
    // reading of the times).
    for (std::size_t k : {2u, 4u, 6u}) {
        SCOPED_TRACE("keyframe " + std::to_string(k));
        const double at = path->nodes[k].time + 0.3;
        ASSERT_TRUE(run_with_video_until(*video, [&] { return video->time() >= at; }));
        const Vec3 here = hotspot(52)->transform().position();
        const KeyFrames& from = path->nodes[k];
        const KeyFrames& to = path->nodes[k + 1];
        const float along = static_cast<float>((video->time() - from.time) / (to.time - from.time));
        const Vec3 due = from.position + (to.position - from.position) * along;
        const float leg = (to.position - from.position).magnitude();
        EXPECT_LT((here - due).magnitude(), leg)
            << "at " << video->time() << " s it stands (" << here.x << ", " << here.y << ", " << here.z << "), due at ("
            << due.x << ", " << due.y << ", " << due.z << ")";
        look_at(here);
        keep("video_scene_moving_" + std::to_string(k));
        const std::vector<Vec2> icon = drawn_outline(hotspot(52)->my_collider->object());
        ASSERT_FALSE(icon.empty()) << "it is drawn where it stands";
        const Vec2 centre = middle(icon);
        EXPECT_NEAR(centre.x, kWidth / 2.0f, kWidth / 8.0f);
        EXPECT_NEAR(centre.y, kHeight / 2.0f, kHeight / 8.0f);
        if (k == 2u) {
            // Inside the timed hotspot's window, past the first report of
            // the time after 3 s (they come every half second or so).
            ASSERT_TRUE(run_with_video_until(*video, [&] { return video->time() >= 3.8; }));
            Generic_Hotspot* shown = hotspot(53);
            EXPECT_TRUE(shown->first_child()->active_in_hierarchy()) << "shown from 3 s on";
            look_at(shown->transform().position());
            keep("video_scene_timed_shown");
            EXPECT_FALSE(drawn_outline(shown->my_collider->object()).empty()) << "and drawn where it stands";
        }
    }
    ASSERT_TRUE(run_with_video_until(*video, [&] { return video->time() >= 8.8; }));
    EXPECT_FALSE(hotspot(53)->first_child()->active_in_hierarchy()) << "gone after 8 s";
    look_at(hotspot(53)->transform().position());
    keep("video_scene_timed_gone");
    EXPECT_TRUE(drawn_outline(hotspot(53)->my_collider->object()).empty());
}

// The tour's logo (logo.png in its media folder) shows low in the view, in
// the flat view and in VR view alike; without a logo.png a story shows none.
struct LogoCase {
    const char* name;
    bool vr;
    bool logo;
};
class StaticLogoRoadTest : public HotspotKindsRoadTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(StaticLogoRoadTest, TheStorysLogoShowsLowInTheViewOnlyWhenTheStoryHasOne) {
    const LogoCase& c = GetParam();
    if (!c.logo) {
        const std::string media = context_->data_folder.path() + "/Zarn360Data/Users/demo-story/media/Media/";
        ASSERT_TRUE(std::filesystem::remove(media + "logo.png"));
    }
    enter(c.vr);
    look_at({0.0f, 0.0f, 10.0f});
    run_for(0.2f);
    const engine::Texture picture = draw();
    render_test::keep_screenshot(picture, std::string("kinds_logo_") + c.name);
    // The logo's tile colour, and where it shows: in the lower half of the
    // view, once - right of the middle in the flat view, left of it in VR.
    const Color tile = Color::from_bytes(20, 150, 140, 255);
    int left = 0, right = 0, upper = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (near(pixel(picture, x, y), tile, 12.0f / 255.0f))
                (y >= picture.height / 2 ? upper : x < picture.width / 2 ? left : right) += 1;
    if (c.logo) {
        EXPECT_GT(c.vr ? left : right, 300) << "the logo shows";
        EXPECT_LT(c.vr ? right : left, 50) << "one logo, the view's own";
        EXPECT_LT(upper, 50) << "low in the view";
    } else {
        EXPECT_LT(left + right + upper, 50) << "no logo shows";
    }
}

INSTANTIATE_TEST_SUITE_P(Views, StaticLogoRoadTest,
                         ::testing::Values(LogoCase{"flat", false, true}, LogoCase{"vr", true, true},
                                           LogoCase{"flat_none", false, false}, LogoCase{"vr_none", true, false}),
                         [](const ::testing::TestParamInfo<LogoCase>& info) { return std::string(info.param.name); });

}  // namespace
