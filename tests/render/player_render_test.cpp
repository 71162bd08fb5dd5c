// The assembled player scene drawn off-screen with the demo story loaded: its
// first scene's panorama on the sphere, probed at known view directions
// against the image file, its hotspots' icons in front of it, and the same
// scene in VR (one view per eye).
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/player/Offline_Player_Manager.h"
#include "engine/camera.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/QuestionHotspotControls.h"
#include "platform/image/image_codec.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render_fixture.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"

namespace {

using engine::Color;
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
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        auto opened = app::open_app_context(
            options, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        context_->probe_address = "http://127.0.0.1:9/";
        // Texts are measured as this fixture's text engine draws them, as main does.
        context_->text_height = [this](const engine::Text& text, float width) {
            if (text.text.empty()) return 0.0f;
            const render::TextStyle style{text.font, text.font_style, static_cast<float>(text.font_size),
                                          text.line_spacing};
            return text_.measure(text.text, style, text.word_wrap ? width : 0.0f).y;
        };
        ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path()));
        world_ = std::make_unique<engine::World>();
        world_->set_screen_size({640.0f, 360.0f});
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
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
        return render(*world_, width, height, ui_.build(*world_, {static_cast<float>(width), static_cast<float>(height)}));
    }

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
