// The assembled player scene drawn off-screen with the demo story loaded: its
// first scene's panorama on the sphere, probed at known view directions
// against the image file, its hotspots' icons in front of it, and the same
// scene in VR (one view per eye).
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/Scene.h"
#include "engine/camera.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/QuestionHotspotControls.h"
#include "hotspots/VideoControls.h"
#include "platform/image/image_codec.h"
#include "platform/webview/fake_web_view.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render_fixture.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"
#include "demo_lobby_world.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using render_test::near;
using render_test::pixel;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = std::numbers::pi_v<float>;

// The view direction that sees texture coordinate (u, v) of the sphere.
Vec3 direction_of(float u, float v) {
    float longitude = (u - 0.5f) * 2.0f * kPi;
    float latitude = (v - 0.5f) * kPi;
    return {std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)};
}

class PlayerRenderTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            test_support::open_demo_lobby(temp_.path(), text_, {640.0f, 360.0f}, context_, world_));
        world_->run_frames(2, kDt);
        ASSERT_TRUE(app::open_story(*world_, *context_, "demo-story").ok());
        world_->run_frame(kDt);
    }
    void TearDown() override {
        world_.reset();
        RenderTest::TearDown();
    }

    // Enters the player in `mode` through the switcher, as the lobby's buttons do.
    void enter(bool vr) {
        CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
        ASSERT_NE(switcher, nullptr);
        if (vr)
            switcher->GO_TO_VR();
        else
            switcher->GO_TO_LANDSCAPE();
        world_->run_for(1.1f, kDt);
        ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
        world_->run_for(0.8f, kDt);
        ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
        ASSERT_TRUE(Offline_Player_Manager::ins->media_set_up());
        camera_ = world_->main_camera();
        ASSERT_NE(camera_, nullptr);
        // The reticle sits in the middle of the view, where the probes look.
        if (engine::Object* reticle = world_->find_object("Reticle Canvas")) reticle->set_active(false);
        // The rigs turn the camera's parents: straight ahead is the camera's own turn alone.
        for (engine::Object* up = camera_->object().parent(); up != nullptr; up = up->parent())
            up->transform().set_rotation(engine::Quat::identity());
    }

    engine::Texture draw(int width, int height) {
        lists_ = ui_.build(*world_, {static_cast<float>(width), static_cast<float>(height)});
        return render(*world_, width, height, lists_);
    }

    // Where a world point lands on a width x height picture of the main
    // camera (pixels, rows bottom-up); nullopt behind the camera.
    std::optional<Vec2> on_screen(Vec3 point, int width, int height) const {
        const engine::Transform& t = camera_->transform();
        const Vec3 local = t.rotation().inverse() * (point - t.position());
        if (local.z <= camera_->near_clip) return std::nullopt;
        const float tan_half = std::tan(camera_->field_of_view * kPi / 360.0f);
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        return Vec2{(local.x / (local.z * tan_half * aspect) + 1.0f) * 0.5f * static_cast<float>(width),
                    (local.y / (local.z * tan_half) + 1.0f) * 0.5f * static_cast<float>(height)};
    }

    // The outline on the last picture of where the renderer drew `object`'s
    // picture; empty when it drew none.
    std::vector<Vec2> drawn_outline(const engine::Object& object, int width, int height) const {
        std::vector<Vec2> outline;
        for (const render::UiDrawList& list : lists_)
            for (const render::UiDrawnRect& rect : list.drawn)
                if (rect.object.get() == &object) {
                    outline.clear();
                    for (const Vec3& corner : rect.corners) {
                        if (list.space == render::UiSpace::Screen) {
                            outline.push_back({corner.x, corner.y});
                        } else if (auto p = on_screen(corner, width, height)) {
                            outline.push_back(*p);
                        }
                    }
                }
        return outline;
    }

    // The pixels a label puts on the picture: drawn with its text and
    // without it, compared.
    std::vector<Vec2> pixels_of(engine::Text& label, int width, int height) {
        const engine::Texture with = draw(width, height);
        const std::string text = label.text;
        label.text.clear();
        const engine::Texture without = draw(width, height);
        label.text = text;
        std::vector<Vec2> changed;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!near(pixel(with, x, y), pixel(without, x, y), 0.1f))
                    changed.push_back({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
        draw(width, height);  // the lists of the picture with the text again
        return changed;
    }

    std::vector<render::UiDrawList> lists_;

    void look(Vec3 direction, float fov) {
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        direction = {direction.x / length, direction.y / length, direction.z / length};
        camera_->transform().set_rotation(engine::Quat::look_rotation(direction));
        camera_->field_of_view = fov;
    }

    test_support::TempFolder temp_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    engine::Camera* camera_ = nullptr;
    render::FontRegistry fonts_;
    render::TextEngine text_{fonts_};
    render::UiBuilder ui_{text_};
};

TEST_F(PlayerRenderTest, TheFirstScenesPanoramaShowsInEachDirectionWithItsHotspotIcons) {
    enter(false);
    ASSERT_EQ(camera_->target_eye, engine::TargetEye::None);
    auto panorama = platform::decode_image_file(context_->data_folder.path() +
                                                "/Zarn360Data/Users/demo-story/media/Scene/sky.png");
    ASSERT_TRUE(panorama.ok());
    const platform::Texture& image = panorama.value();
    // Cell centres of the grid, clear of the letters, the hotspots and the lines.
    for (float u : {5.5f / 12.0f, 6.5f / 12.0f, 9.5f / 12.0f, 0.5f / 12.0f})
        for (float v : {8.5f / 12.0f, 2.5f / 12.0f}) {
            look(direction_of(u, v), 2.0f);
            platform::Color32 texel = image.get_pixel(static_cast<int>(u * image.width()), static_cast<int>(v * image.height()));
            Color want = Color::from_bytes(texel.r, texel.g, texel.b, 255);
            EXPECT_TRUE(near(pixel(draw(9, 9), 4, 4), want)) << "u " << u << ", v " << v;
        }

    // Straight at the "about" hotspot (0, 0.4, 1.6): its icon's blue is there, and not beside it.
    auto count_icon_blue = [&](const engine::Texture& picture) {
        int blue = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                blue += near(pixel(picture, x, y), Color::from_bytes(40, 110, 230, 255), 4.0f / 255.0f) ? 1 : 0;
        return blue;
    };
    look(Vec3{0.0f, 1.0f, 4.0f}, 4.0f);
    EXPECT_GT(count_icon_blue(draw(33, 33)), 50);
    look(direction_of(9.5f / 12.0f, 8.5f / 12.0f), 4.0f);
    EXPECT_EQ(count_icon_blue(draw(33, 33)), 0);
    // The transition hotspots' orange, left and right of straight ahead.
    for (float x : {-1.6f, 1.6f}) {
        look(Vec3{x, -0.3f, 4.0f}, 4.0f);
        engine::Texture picture = draw(33, 33);
        int orange = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int px = 0; px < picture.width; ++px)
                orange += near(pixel(picture, px, y), Color::from_bytes(240, 130, 30, 255), 4.0f / 255.0f) ? 1 : 0;
        EXPECT_GT(orange, 50) << "x " << x;
    }

    look(Vec3::forward(), 90.0f);
    render_test::keep_screenshot(draw(960, 540), "player_demo_story");
}

// The scene's image size is asked for at the scene's start, while the
// set-up delay runs and before the image is loaded, so its GPU storage can
// be made meanwhile; the image then shows as without it.
TEST_F(PlayerRenderTest, TheScenesImageStorageIsAskedForBeforeTheImageLoads) {
    struct Ask {
        int width, height;
        bool media_set_up;
    };
    std::vector<Ask> asked;
    context_->reserve_texture_storage = [&](int width, int height) {
        const Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
        asked.push_back({width, height, player != nullptr && player->media_set_up()});
        renderer().reserve_texture_storage(width, height);
    };
    enter(false);
    auto panorama = platform::decode_image_file(context_->data_folder.path() +
                                                "/Zarn360Data/Users/demo-story/media/Scene/sky.png");
    ASSERT_TRUE(panorama.ok());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].width, panorama->width());
    EXPECT_EQ(asked[0].height, panorama->height());
    EXPECT_FALSE(asked[0].media_set_up);
    const float u = 5.5f / 12.0f, v = 8.5f / 12.0f;
    look(direction_of(u, v), 2.0f);
    platform::Color32 texel =
        panorama->get_pixel(static_cast<int>(u * panorama->width()), static_cast<int>(v * panorama->height()));
    EXPECT_TRUE(near(pixel(draw(9, 9), 4, 4), Color::from_bytes(texel.r, texel.g, texel.b, 255)));
}

TEST_F(PlayerRenderTest, InVrTheSceneIsDrawnOncePerEye) {
    enter(true);
    ASSERT_EQ(camera_->target_eye, engine::TargetEye::Both);
    ASSERT_TRUE(context_->device && context_->device->vr_enabled());
    renderer().set_stereo(render::StereoView{.enabled = true});
    look(direction_of(9.5f / 12.0f, 8.5f / 12.0f), 2.0f);
    engine::Texture probe = draw(18, 9);
    EXPECT_TRUE(near(pixel(probe, 4, 4), pixel(probe, 13, 4), 2.0f / 255.0f)) << "both eyes see the same texel";
    EXPECT_FALSE(near(pixel(probe, 4, 4), Color::black(), 0.02f));
    // Each eye's view is centred in its half: the icon straight ahead of
    // the about hotspot shows in the middle of both.
    look(Vec3{0.0f, 1.0f, 4.0f}, 4.0f);
    engine::Texture eyes = draw(66, 33);
    int blue_left = 0, blue_right = 0;
    for (int y = 0; y < eyes.height; ++y)
        for (int x = 0; x < eyes.width; ++x)
            if (near(pixel(eyes, x, y), Color::from_bytes(40, 110, 230, 255), 4.0f / 255.0f)) ++(x < 33 ? blue_left : blue_right);
    EXPECT_GT(blue_left, 50);
    EXPECT_GT(blue_right, 50);
    look(Vec3::forward(), 90.0f);
    render_test::keep_screenshot(draw(1280, 540), "player_demo_story_vr");
}

}  // namespace

// The demo's question opened in the player: its pop-up faces the viewer the
// right way round - the first answer's picture in the left column, the
// check button under the rows.
TEST_F(PlayerRenderTest, TheDemoQuestionOpensFacingTheViewer) {
    enter(false);
    Generic_Hotspot* question = nullptr;
    for (const auto& built : HotspotsCreator::ins->hotspots)
        if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
            hs && hs->hotspot_type == Hotspot_Type::QUESTION)
            question = hs;
    ASSERT_NE(question, nullptr);
    question->hotspot_func_and_interaction->Open_Popup();
    world_->run_for(1.0f, kDt);
    const Vec3 at = question->transform().position();
    look(Vec3{at.x, at.y - 0.25f, at.z}, 50.0f);
    const engine::Texture picture = draw(960, 540);
    render_test::keep_screenshot(picture, "player_demo_question");
    // The warm floor's sky colour, and on which side of the panel's middle it lies.
    int left = 0, right = 0, button = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Color c = pixel(picture, x, y);
            if (near(c, Color::from_bytes(200, 140, 80, 255), 6.0f / 255.0f)) (x < picture.width / 2 ? left : right) += 1;
            if (near(c, Color{0.16f, 0.55f, 0.95f, 1.0f}, 6.0f / 255.0f)) ++button;
        }
    EXPECT_GT(left, 200);
    EXPECT_EQ(right, 0);
    EXPECT_GT(button, 200);

    // The right answer checked: the result pop-up in front of the rows, its
    // tick green.
    QuestionHotspotControls& controls = *question->question_hotspot_controls;
    ASSERT_FALSE(controls.answer_toggles.empty());
    controls.answer_toggles[0]->Change_State();
    controls.Answer_Check_Button_Call();
    world_->run_frame(kDt);
    const engine::Texture result = draw(960, 540);
    render_test::keep_screenshot(result, "player_demo_question_result");
    int green = 0;
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) green += near(pixel(result, x, y), Color{0.1f, 0.75f, 0.25f, 1.0f}, 0.08f);
    EXPECT_GT(green, 100);
}

// Every hotspot of the demo tour, scene by scene, drawn off-screen as the
// viewer sees it when it looks at the hotspot, and for the kinds that open,
// again once opened: the opened view must differ from the closed one over a
// good part of the picture (a pop-up, a panel, a gallery, the requirements
// panel of a gated door). The screenshots are kept for a person to look at.
TEST_F(PlayerRenderTest, EveryHotspotKindOfTheTourShowsAndOpens) {
    enum class Act { Look, Open, Transit };
    struct Case {
        int scene, hotspot;
        Hotspot_Type kind;
        Act act;
        const char* name;
    };
    const Case cases[] = {
        {1, 1, Hotspot_Type::TRANSITION, Act::Look, "transition"},
        {1, 3, Hotspot_Type::INFO, Act::Open, "info_html"},
        {1, 4, Hotspot_Type::INFO_TXT_ONLY, Act::Open, "info_text"},
        {1, 5, Hotspot_Type::QUESTION, Act::Open, "question"},
        {1, 8, Hotspot_Type::FINISH, Act::Look, "finish"},
        {1, 9, Hotspot_Type::GUID_POINT, Act::Look, "guide_point"},
        {1, 10, Hotspot_Type::BG_AUDIO, Act::Look, "background_audio"},
        {1, 11, Hotspot_Type::TEXT_ON_CANVAS, Act::Look, "text_on_canvas"},
        {2, 20, Hotspot_Type::POV, Act::Look, "point_of_view"},
        {2, 21, Hotspot_Type::IMAGE, Act::Open, "gallery"},
        {2, 22, Hotspot_Type::IMAGE_ONLY, Act::Look, "image_only"},
        // Its points stand at the scale polygon texts are written in, which
        // lies beyond the sphere as the viewer places it today: nothing to see yet.
        {2, 23, Hotspot_Type::INFO_TXT_ONLY, Act::Look, "polygon"},
        {3, 30, Hotspot_Type::INFO_TXT_ONLY, Act::Look, "required_sign"},
        {3, 31, Hotspot_Type::TRANSITION, Act::Transit, "requirements_panel"},
        {4, 40, Hotspot_Type::VIDEO, Act::Open, "video"},
        {4, 41, Hotspot_Type::VIDEO, Act::Open, "hosted_video"},
        {4, 42, Hotspot_Type::SPATIAL_AUDIO, Act::Look, "spatial_audio"},
        {4, 43, Hotspot_Type::URL, Act::Open, "url"},
        {4, 44, Hotspot_Type::H5P, Act::Open, "h5p"},
        {5, 50, Hotspot_Type::VIDEO_STOP_AUTO_PLAY, Act::Look, "video_stop_auto_play"},
        {5, 51, Hotspot_Type::VIDEO_LOOP, Act::Look, "video_loop"},
        {5, 52, Hotspot_Type::INFO_TXT_ONLY, Act::Look, "keyframed"},
        {6, 60, Hotspot_Type::AUTO_TRANSITION, Act::Look, "auto_transition"},
    };
    // Web panels are made as the viewer makes them, on pages that stay blank.
    context_->web = std::make_shared<platform::FakeWebViewService>();
    enter(false);
    std::set<Hotspot_Type> seen;
    int scene = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scene != scene) {
            Offline_Player_Manager::ins->Load_Next_Scene(c.scene);
            world_->run_for(1.5f, kDt);
            scene = c.scene;
            ASSERT_NE(Offline_Player_Manager::current_scene(), nullptr);
            ASSERT_EQ(Offline_Player_Manager::current_scene()->id, c.scene);
            camera_ = world_->main_camera();
            ASSERT_NE(camera_, nullptr);
            if (engine::Object* reticle = world_->find_object("Reticle Canvas")) reticle->set_active(false);
            for (engine::Object* up = camera_->object().parent(); up != nullptr; up = up->parent())
                up->transform().set_rotation(engine::Quat::identity());
        }
        Generic_Hotspot* hs = nullptr;
        for (const auto& built : HotspotsCreator::ins->hotspots)
            if (Generic_Hotspot* candidate = built ? built->get_component<Generic_Hotspot>() : nullptr;
                candidate && candidate->hotspot_id == c.hotspot)
                hs = candidate;
        ASSERT_NE(hs, nullptr) << "hotspot " << c.hotspot;
        EXPECT_EQ(hs->hotspot_type, c.kind);
        seen.insert(hs->hotspot_type);
        const Vec3 at{-hs->x, hs->y, hs->z};  // where the story stands it
        look(at, 60.0f);
        const engine::Texture closed = draw(960, 540);
        if (c.act == Act::Look) {
            render_test::keep_screenshot(closed, std::string("tour_") + c.name);
            continue;
        }
        if (c.act == Act::Open) hs->hotspot_func_and_interaction->Open_Popup();
        if (c.act == Act::Transit) hs->hotspot_func_and_interaction->Load_Next_Media();
        world_->run_for(1.5f, kDt);
        look(at, 60.0f);
        const engine::Texture opened = draw(960, 540);
        render_test::keep_screenshot(opened, std::string("tour_") + c.name + "_opened");
        int changed = 0;
        for (int y = 0; y < opened.height; y += 2)
            for (int x = 0; x < opened.width; x += 2) changed += near(pixel(opened, x, y), pixel(closed, x, y), 0.05f) ? 0 : 1;
        EXPECT_GT(changed, opened.width * opened.height / 4 / 50) << "opening shows something over 2% of the view";
        if (c.act == Act::Open) hs->hotspot_func_and_interaction->Close_Popup();
        world_->run_for(0.7f, kDt);
    }
    // Every kind a story can carry is in the tour (HTML has no kind code).
    EXPECT_EQ(seen.size(), 18u);
}

namespace {

// Whether `p` lies in the convex `outline` (either winding), or within
// `slack` pixels of it.
bool within(const std::vector<Vec2>& outline, Vec2 p, float slack) {
    if (outline.size() < 3) return false;
    float area = 0.0f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const float winding = area > 0.0f ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        if (length <= 0.0f) continue;
        const float side = winding * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        if (side < -slack) return false;
    }
    return true;
}

// The middle of an object's rect in the world (its pivot may lie on an edge).
Vec3 middle_of(const engine::Object& object) {
    const auto* rect = object.get_component<engine::RectTransform>();
    if (!rect) return object.transform().position();
    const Vec2 size = rect->rect_size();
    return object.transform().transform_point({(0.5f - rect->pivot.x) * size.x, (0.5f - rect->pivot.y) * size.y, 0.0f});
}

}  // namespace

// The tour's pop-ups as the viewer sees them: every text stays inside the
// picture it stands on - a top bar's title inside the bar (however long the
// title), a text panel's text inside its background, the gallery's and the
// video's captions and the question's text inside their backgrounds - the
// gallery's thumbnails stand in the band joined under its background, and a
// pop-up draws its hotspot's title and icon once, in its top bar.
TEST_F(PlayerRenderTest, EveryPopUpsTextStaysOnItsBackgroundAndItsTitleShowsOnce) {
    // Web panels are made as the viewer makes them, on a page that stays blank.
    context_->web = std::make_shared<platform::FakeWebViewService>();
    struct Case {
        int scene, hotspot;
        const char* name;
        bool opens;  // the canvas text shows without being opened
    };
    const Case cases[] = {
        {1, 3, "info_html", true},        {1, 4, "info_text", true}, {1, 5, "question", true},
        {1, 11, "text_on_canvas", false}, {2, 21, "gallery", true},  {3, 30, "required_sign", true},
        {4, 40, "video", true},           {4, 43, "url", true},      {4, 44, "h5p", true},
    };
    constexpr int kW = 960, kH = 540;
    enter(false);
    int scene = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scene != scene) {
            Offline_Player_Manager::ins->Load_Next_Scene(c.scene);
            world_->run_for(1.5f, kDt);
            scene = c.scene;
            camera_ = world_->main_camera();
            ASSERT_NE(camera_, nullptr);
            if (engine::Object* reticle = world_->find_object("Reticle Canvas")) reticle->set_active(false);
            for (engine::Object* up = camera_->object().parent(); up != nullptr; up = up->parent())
                up->transform().set_rotation(engine::Quat::identity());
        }
        Generic_Hotspot* hs = nullptr;
        for (const auto& built : HotspotsCreator::ins->hotspots)
            if (Generic_Hotspot* candidate = built ? built->get_component<Generic_Hotspot>() : nullptr;
                candidate && candidate->hotspot_id == c.hotspot)
                hs = candidate;
        ASSERT_NE(hs, nullptr);
        if (c.opens) {
            hs->hotspot_func_and_interaction->Open_Popup();
            world_->run_for(1.5f, kDt);
        }

        // The pop-up's panel, and the texts that stand on it.
        engine::Object* panel = nullptr;
        std::vector<engine::Text*> texts;
        switch (hs->hotspot_type) {
            case Hotspot_Type::INFO_TXT_ONLY:
            case Hotspot_Type::TEXT_ON_CANVAS:
                panel = &hs->info_22_panel_bg->object();
                texts = {hs->info_22_panel_txt.get()};
                break;
            case Hotspot_Type::QUESTION:
                panel = &hs->question_panel_bg->object();
                texts = {hs->question_desc_txt.get()};
                break;
            case Hotspot_Type::IMAGE:
                panel = &hs->image_gallery_bg->object();
                texts = {hs->galleru_title_txt.get(), hs->gallery_desc_txt.get()};
                break;
            case Hotspot_Type::VIDEO:
                panel = &hs->video_plane_bg->object();
                texts = {hs->video_title_txt.get(), hs->video_desc_txt.get()};
                break;
            default:
                panel = hs->webview.get();
                break;
        }
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->active_in_hierarchy());
        look(middle_of(*panel), 75.0f);
        const engine::Texture picture = draw(kW, kH);
        render_test::keep_screenshot(picture, std::string("popup_") + c.name);

        auto check_inside = [&](engine::Text& text, const engine::Object& on, const char* what) {
            if (text.text.empty() || !text.is_active_and_enabled()) return;
            const std::vector<Vec2> outline = drawn_outline(on, kW, kH);
            ASSERT_EQ(outline.size(), 4u) << what << ": its background is drawn";
            const std::vector<Vec2> glyphs = pixels_of(text, kW, kH);
            EXPECT_GT(glyphs.size(), 30u) << what << " is drawn";
            int outside = 0;
            for (Vec2 p : glyphs) outside += within(outline, p, 1.5f) ? 0 : 1;
            EXPECT_EQ(outside, 0) << what << ": " << outside << " of its " << glyphs.size()
                                  << " pixels lie outside its background (\"" << text.text << "\")";
        };

        // The top bar: its title inside it; the title and the icon drawn once.
        engine::Image* bar = hs->popup_top_bar_bg.get();
        if (bar && bar->object().active_in_hierarchy()) {
            check_inside(*hs->top_bar_title_over, bar->object(), "the top bar's title");
            int titles = 0;
            for (engine::Text* text : hs->object().get_components_in_children<engine::Text>())
                if (text->is_active_and_enabled() && text->text == hs->title)
                    if (const engine::UiNode* node = world_->ui_layout().node_of(text->object()); node && !node->hidden)
                        ++titles;
            EXPECT_EQ(titles, 1) << "the title shows in the top bar, and nowhere else";
            const engine::TextureHandle icon = hs->popup_top_bar_icon ? hs->popup_top_bar_icon->texture : nullptr;
            int icons = 0;
            for (const render::UiDrawList& list : lists_)
                for (const render::UiDrawnRect& rect : list.drawn)
                    if (const engine::Object* object = rect.object.get())
                        if (const auto* raw = object->get_component<engine::RawImage>();
                            raw && icon && raw->texture == icon)
                            ++icons;
            EXPECT_EQ(icons, icon ? 1 : 0) << "the icon shows in the top bar, and nowhere else";
        }
        for (engine::Text* text : texts)
            if (text) check_inside(*text, *panel, text->object().name().c_str());

        // The gallery's thumbnails in their band, the band joined under the background.
        if (hs->hotspot_type == Hotspot_Type::IMAGE) {
            ImageGalleryControls& gallery = *hs->image_gallery_controls;
            ASSERT_GT(gallery.thumbs.size(), 1u);
            ASSERT_NE(gallery.thumbs_band.get(), nullptr);
            const std::vector<Vec2> band = drawn_outline(gallery.thumbs_band->object(), kW, kH);
            const std::vector<Vec2> bg = drawn_outline(*panel, kW, kH);
            ASSERT_EQ(band.size(), 4u);
            ASSERT_EQ(bg.size(), 4u);
            for (const auto& handle : gallery.thumbs) {
                const std::vector<Vec2> thumb = drawn_outline(handle->object(), kW, kH);
                ASSERT_EQ(thumb.size(), 4u) << "every thumbnail is drawn";
                for (Vec2 corner : thumb) EXPECT_TRUE(within(band, corner, 1.5f)) << corner.x << ", " << corner.y;
            }
            // Corners counter-clockwise from the lower-left: the band's top
            // edge (3, 2) on the background's bottom edge (0, 1).
            for (Vec2 corner : {band[2], band[3]})
                EXPECT_LT(std::min(std::abs(corner.y - bg[0].y), std::abs(corner.y - bg[1].y)), 2.0f)
                    << "the band hangs from the background's bottom edge";
        }
        if (c.opens) {
            hs->hotspot_func_and_interaction->Close_Popup();
            world_->run_for(0.7f, kDt);
        }
    }
}
