// The lobby as the viewer shows it, rendered off-screen on the software
// renderer at 1280 x 720 and 1920 x 1080: the sign-in panel's colour block,
// caption glyphs inside their rect, the reticle's radial fill, and the
// window's input reaching the sign-in - typing into the focused client
// field and a click on "Sign In" starting the look-up on the fake client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/player_ui.h"
#include "core/shell/notification_prefab.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/ReticleAndFillbar.h"
#include "engine/object.h"
#include "engine/ui_layout.h"
#include "engine/world.h"
#include "render/text/FontManagerZarn.h"
#include "lobby/OculusKeyboardAction.h"
#include "lobby/OnLetterGaze.h"
#include "lobby/UserLogin.h"
#include "platform/http/fake_http_client.h"
#include "render/render_fixture.h"
#include "support/temp_folder.h"

namespace {

using render_test::near;
using render_test::pixel;

const engine::Color kPanel = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
constexpr const char* kLookup = "http://lookup.test/clients/";
constexpr float kDt = 1.0f / 60.0f;

float brightness(engine::Color c) { return (c.r + c.g + c.b) / 3.0f; }

class LobbyUiTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        options.lookup_url = kLookup;
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        // Online, with every other request left unanswered.
        http_ = std::make_shared<platform::FakeHttpClient>();
        http_->prefix_responder = [this](const platform::HttpRequest&, std::size_t) -> base::Result<platform::HttpReply> {
            if (!online_) return base::make_error(base::ErrorKind::Network, "no route");
            platform::HttpReply reply;
            reply.status = 200;
            reply.body = "<!doctype html><title>probe</title>";
            return reply;
        };
        context_->http = http_;
        context_->probe_address = "http://probe.test/";
        context_->resources_folder = VIEWER_LOBBY_RESOURCES;
        context_->font_families = ui_.font_families();
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    }
    void TearDown() override {
        world_.reset();
        context_.reset();
        RenderTest::TearDown();
    }

    void use_screen(int width, int height) {
        width_ = width;
        height_ = height;
        world_->set_screen_size({static_cast<float>(width), static_cast<float>(height)});
    }
    // One viewer frame: the World's, then the UI pass (the next frame's
    // pointer hits come from it).
    void frame() {
        world_->run_frame(kDt);
        lists_ = ui_.build(*world_, world_->screen_size());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    engine::Texture shot(const std::string& name) {
        engine::Texture image = render(*world_, width_, height_, lists_);
        render_test::keep_screenshot(image, name);
        return image;
    }
    // A point of the lobby's 1280 x 720 layout (origin at the centre, y up)
    // in screen pixels.
    engine::Vec2 at(float x, float y) const {
        const float scale = static_cast<float>(height_) / 720.0f;
        return {static_cast<float>(width_) / 2.0f + x * scale, static_cast<float>(height_) / 2.0f + y * scale};
    }
    engine::Color probe(const engine::Texture& image, float x, float y) const {
        const engine::Vec2 p = at(x, y);
        return pixel(image, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Pixels of the layout rect (centre, size) brighter / darker than `level`.
    int count(const engine::Texture& image, engine::Vec2 centre, engine::Vec2 size, float level, bool brighter) const {
        const engine::Vec2 low = at(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f);
        const engine::Vec2 high = at(centre.x + size.x / 2.0f, centre.y + size.y / 2.0f);
        int found = 0;
        for (int y = static_cast<int>(low.y) + 1; y < static_cast<int>(high.y) - 1; ++y)
            for (int x = static_cast<int>(low.x) + 1; x < static_cast<int>(high.x) - 1; ++x) {
                const float b = brightness(pixel(image, x, y));
                if (brighter ? b > level : b < level) ++found;
            }
        return found;
    }
    void click(float x, float y) {
        world_->input().click_mouse(at(x, y));
        frame();
    }

    bool online_ = true;  // the connectivity probe's answer
    test_support::TempFolder temp_;
    app::ViewerUi ui_;
    std::shared_ptr<platform::FakeHttpClient> http_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    std::vector<render::UiDrawList> lists_;
    int width_ = 1280;
    int height_ = 720;
};

// Layout of the online panel (1280 x 720 units, from the screen centre):
// the panel spans x -430..-10, y -310..170, the keyboard beside it from x 10;
// "Client" caption 300 x 24 at (-220, 130), its field 300 x 36 at (-220, 98),
// "Sign In" 300 x 44 at (-220, -190).
TEST_F(LobbyUiTest, PanelCaptionsAndFieldsReadAtBothScreenSizes) {
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        use_screen(width, height);
        frames(3);
        ASSERT_TRUE(UserLogin::ins.get()->user_login_panel.get()->active_in_hierarchy());
        const engine::Texture image = shot("lobby_" + std::to_string(width) + "x" + std::to_string(height));
        // The panel's colour in its left margin, the sky above it.
        EXPECT_TRUE(near(probe(image, -415.0f, -70.0f), kPanel, 4.0f / 255.0f));
        EXPECT_TRUE(near(probe(image, -25.0f, -300.0f), kPanel, 4.0f / 255.0f));
        EXPECT_GT(brightness(probe(image, -400.0f, 250.0f)), 0.45f);
        // "Client" draws light glyphs inside its rect (left-aligned: the
        // right half of the rect stays bare), and none in the margin beside it.
        const float scale = static_cast<float>(height) / 720.0f;
        const int glyphs = count(image, {-295.0f, 130.0f}, {150.0f, 24.0f}, 0.5f, true);
        EXPECT_GT(glyphs, static_cast<int>(40 * scale * scale));
        EXPECT_EQ(count(image, {-145.0f, 130.0f}, {150.0f, 24.0f}, 0.5f, true), 0);
        EXPECT_EQ(count(image, {-405.0f, 130.0f}, {40.0f, 24.0f}, 0.5f, true), 0);
        // The white client field, the blue button with its light caption.
        EXPECT_TRUE(near(probe(image, -80.0f, 98.0f), engine::Color::white(), 4.0f / 255.0f));
        EXPECT_TRUE(near(probe(image, -360.0f, -190.0f), engine::Color::from_bytes(0x2F, 0x80, 0xED), 4.0f / 255.0f));
        EXPECT_GT(count(image, {-220.0f, -190.0f}, {80.0f, 30.0f}, 0.75f, true), static_cast<int>(20 * scale * scale));
    }
}

TEST_F(LobbyUiTest, ReticleRadialFillAtNoneHalfAndFull) {
    use_screen(1280, 720);
    frames(2);
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    ASSERT_NE(reticle, nullptr);
    engine::Image* ring = reticle->fillBar.get();
    ASSERT_NE(ring, nullptr);
    ring->fill_method = engine::FillMethod::Radial360;
    ring->fill_clockwise = true;
    // The ring (24 units, its white band from about 7 to 11 units out) at
    // the screen centre, over the dark panel: probes 9 units right and left
    // of the centre, clear of the 8-unit dot.
    struct Case {
        float amount;
        bool right_lit;
        bool left_lit;
    };
    for (const Case& c : {Case{0.0f, false, false}, Case{0.5f, true, false}, Case{1.0f, true, true}}) {
        SCOPED_TRACE(c.amount);
        ring->set_fill_amount(c.amount);
        lists_ = ui_.build(*world_, world_->screen_size());
        const engine::Texture image = shot("reticle_fill_" + std::to_string(static_cast<int>(c.amount * 100)));
        EXPECT_EQ(brightness(probe(image, 9.0f, 0.0f)) > 0.8f, c.right_lit);
        EXPECT_EQ(brightness(probe(image, -9.0f, 0.0f)) > 0.8f, c.left_lit);
        EXPECT_GT(brightness(probe(image, 0.0f, 0.0f)), 0.8f);  // the dot
        EXPECT_TRUE(near(probe(image, 30.0f, 0.0f), kPanel, 4.0f / 255.0f));  // beside the ring
    }
}

TEST_F(LobbyUiTest, TypingIntoTheClickedFieldAndClickingSignInStartsTheLookUp) {
    use_screen(1920, 1080);
    frames(3);
    UserLogin* login = UserLogin::ins.get();
    ASSERT_NE(login, nullptr);
    engine::InputField* client = login->client_input_field.get();
    engine::InputField* name = login->name_input.get();
    ASSERT_TRUE(client && name);

    click(-220.0f, 98.0f);  // the client field
    EXPECT_EQ(world_->text_focus().focused(), client);
    world_->input().type_text("demx");
    world_->input().type_text(std::string(1, engine::Input::kBackspaceChar));
    world_->input().type_text("o");
    frame();
    EXPECT_EQ(client->text, "demo");
    EXPECT_EQ(name->text, "");
    // The typed name is drawn dark inside the white field.
    const engine::Texture typed = shot("lobby_typed");
    EXPECT_GT(count(typed, {-320.0f, 98.0f}, {90.0f, 30.0f}, 0.4f, false), 40);
    // Framed while focused; the other fields are not.
    const engine::Color blue = engine::Color::from_bytes(0x2F, 0x80, 0xED);
    EXPECT_TRUE(near(probe(typed, -120.0f, 98.0f + 17.0f), blue, 4.0f / 255.0f));
    EXPECT_TRUE(near(probe(typed, -120.0f, 26.0f + 17.0f), engine::Color::white(), 4.0f / 255.0f));

    click(-220.0f, 26.0f);  // the user name field takes the next text
    world_->input().type_text("demo");
    frame();
    EXPECT_EQ(name->text, "demo");
    EXPECT_EQ(client->text, "demo");

    const std::size_t sent_before = http_->sent().size();
    click(-220.0f, -190.0f);  // "Sign In"
    EXPECT_EQ(login->state(), signin::SignInState::Waiting);
    EXPECT_TRUE(login->signing_in_label.get()->active_self());
    frames(static_cast<int>(3.0f / kDt));  // the look-up starts 2.5 s after the press
    bool looked_up = false;
    for (std::size_t i = sent_before; i < http_->sent().size(); ++i)
        looked_up = looked_up || http_->sent()[i].request.url == std::string(kLookup) + "demo";
    EXPECT_TRUE(looked_up);
    EXPECT_EQ(login->state(), signin::SignInState::LookingUp);
}

// On the desktop's flat view no gaze fill can run, so the on-screen keys
// and the fields answer the mouse: a click on a key types it, once, into the
// field a click selected.
TEST_F(LobbyUiTest, ClickingTheOnScreenKeysTypesIntoTheSelectedField) {
    use_screen(1280, 720);
    frames(3);
    UserLogin* login = UserLogin::ins.get();
    ASSERT_NE(login, nullptr);
    engine::InputField* client = login->client_input_field.get();
    ASSERT_TRUE(client);
    OnLetterGaze* keyboard = OnLetterGaze::ins.get();
    ASSERT_NE(keyboard, nullptr);
    // A key's middle as the last layout pass placed it on the screen.
    auto key_centre = [&](const std::string& name) -> std::optional<engine::Vec2> {
        // The keys hang beside the keyboard component, under the keyboard's root.
        const engine::Object* root = keyboard->object().parent();
        std::vector<const engine::Object*> open{root ? root : &keyboard->object()};
        while (!open.empty()) {
            const engine::Object* object = open.back();
            open.pop_back();
            if (object->name() == name && object->get_component<OculusKeyboardAction>()) {
                const engine::UiLayout& layout = world_->ui_layout();
                const engine::UiNode* node = layout.node_of(*object);
                if (!node) return std::nullopt;
                const engine::Rect r = node->local_rect();
                const engine::Vec3 middle = node->to_canvas.apply({r.x + r.width / 2, r.y + r.height / 2, 0});
                const engine::Vec3 out = layout.canvases()[static_cast<std::size_t>(node->canvas)].to_output(middle);
                return engine::Vec2{out.x, out.y};
            }
            for (int i = 0; i < object->child_count(); ++i) open.push_back(object->child(i));
        }
        return std::nullopt;
    };

    click(-220.0f, 98.0f);  // the client field
    for (const char* name : {"d", "e", "m", "x", "del", "o"}) {
        SCOPED_TRACE(name);
        const auto centre = key_centre(name);
        ASSERT_TRUE(centre);
        world_->input().click_mouse(*centre);
        frame();
    }
    EXPECT_EQ(client->text, "demo");
    frames(static_cast<int>(10.0f / kDt));  // resting there types nothing more
    EXPECT_EQ(client->text, "demo");
}

class LobbyOfflineUiTest : public LobbyUiTest {
protected:
    void SetUp() override {
        online_ = false;
        LobbyUiTest::SetUp();
    }
};

// Offline at start: the offline panel (420 x 300 at (0, -70)) alone, its
// first-sign-in notice inside it, and no online fields behind it.
TEST_F(LobbyOfflineUiTest, ShowsTheOfflinePanelInsteadOfTheOnlineOne) {
    use_screen(1280, 720);
    frames(3);
    UserLogin* login = UserLogin::ins.get();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->user_login_panel.get()->active_self());
    EXPECT_TRUE(login->offline_login_panel.get()->active_self());
    const engine::Texture image = shot("lobby_offline");
    EXPECT_GT(count(image, {0.0f, -10.0f}, {380.0f, 120.0f}, 0.5f, true), 200);
    // Where the online panel's client field would be: the sky, not a white field.
    EXPECT_LT(brightness(probe(image, -80.0f, 98.0f)), 0.95f);
    EXPECT_TRUE(near(probe(image, -195.0f, -200.0f), kPanel, 4.0f / 255.0f));
}

// VR view: the same layout as a panel 3 m ahead (3.2 m wide), seen through
// the lobby camera at the origin, with the sphere around it.
TEST_F(LobbyUiTest, VrViewShowsThePanelInTheScene) {
    use_screen(1280, 720);
    CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    ASSERT_NE(switcher, nullptr);
    switcher->view_mode = View_Mode::VIRTUAL_REALITY;
    frames(3);
    const engine::Texture image = shot("lobby_vr_view");
    engine::Camera* camera = world_->main_camera();
    ASSERT_NE(camera, nullptr);
    const float tan_half = std::tan(camera->field_of_view * 3.14159265f / 360.0f);
    auto project = [&](float x, float y) {
        const float metres = 3.2f / 1280.0f;
        const float nx = (x * metres / 3.0f) / (tan_half * 1280.0f / 720.0f);
        const float ny = (y * metres / 3.0f) / tan_half;
        return pixel(image, static_cast<int>(640.0f * (1.0f + nx)), static_cast<int>(360.0f * (1.0f + ny)));
    };
    EXPECT_TRUE(near(project(-415.0f, -70.0f), kPanel, 4.0f / 255.0f));
    EXPECT_TRUE(near(project(-80.0f, 98.0f), engine::Color::white(), 4.0f / 255.0f));
    // Outside the panel: the sphere, not the overlay's panel colour.
    EXPECT_FALSE(near(project(-520.0f, -70.0f), kPanel, 12.0f / 255.0f));
    switcher->view_mode = View_Mode::PANORAMA;
}

// The keys the sign-in reads each frame arrive from the window as keys, not
// as text: Enter signs in, and neither it nor Tab types into the field.
TEST_F(LobbyUiTest, EnterSignsInAndNeitherKeyTypes) {
    use_screen(1280, 720);
    frames(3);
    UserLogin* login = UserLogin::ins.get();
    ASSERT_NE(login, nullptr);
    click(-220.0f, 98.0f);
    world_->input().type_text("demo");
    world_->input().tap_key(engine::Key::Tab);
    frame();
    world_->input().tap_key(engine::Key::Return);
    frame();
    EXPECT_EQ(login->client_input_field.get()->text, "demo");
    EXPECT_EQ(login->state(), signin::SignInState::Waiting);
    EXPECT_EQ(login->delete_data_cnt, 1);
}

// The player's notification card as an overlay over the scene: its dark
// card in the lower part of the screen with the message inside it, the
// middle of the screen (the reticle's place) left clear.
TEST_F(LobbyUiTest, NotificationCardShowsOnTheScreen) {
    use_screen(1280, 720);
    frames(1);
    engine::Object& holder = world_->create_object("Player UI");
    Notify& notify = shell::build_notification_panel(*world_, &holder, shell::NotificationIcons{});
    app::show_notification_on_screen(notify);
    notify.Pop_The_Notification("Could not load the scene's image.", Notification_Type::ERROR, 0.0f);
    UserLogin::ins.get()->user_login_panel.get()->set_active(false);  // the card alone over the sphere
    frames(2);
    const engine::Texture image = shot("notification_card");
    const engine::Color card = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
    EXPECT_TRUE(near(probe(image, -190.0f, -230.0f + 50.0f), card, 24.0f / 255.0f));
    EXPECT_GT(count(image, {42.0f, -230.0f}, {290.0f, 100.0f}, 0.6f, true), 100);
    EXPECT_FALSE(near(probe(image, 0.0f, 60.0f), card, 24.0f / 255.0f));
}

TEST_F(LobbyUiTest, FontFamiliesAreTheRenderersNumberedFamilies) {
    frames(1);
    const FontManagerZarn* fonts = FontManagerZarn::ins.get();
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(static_cast<int>(fonts->fonts.size()), ui_.fonts().family_count());
    ASSERT_GE(fonts->fonts.size(), 1u);
    const Font_Zarn* first = fonts->family(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->font.front(), ui_.fonts().font(1));
    // A widget without a font draws with family 1.
    EXPECT_EQ(ui_.fonts().resolve(nullptr, engine::FontStyle::Normal), ui_.fonts().family(1)->files[0]);
}

}  // namespace
