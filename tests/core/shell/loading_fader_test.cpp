// The scene fader on a stepped clock (material alpha, quad state, field of
// view, rig position) through real scene loads, and the loading screen.
#include <gtest/gtest.h>

#include "core/shell/LoadingFader.h"
#include "core/shell/LoadingScreen.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/world.h"

namespace {

// Runs the fader in steps of 0.05 s and checks what it shows during and after scene loads. The
// fixture sets up a session, a fader and two scenes with the same camera rig: scene 0 serves as
// the lobby, scene 1 as the player. Tests set the session's first_load and transition type, which
// decide how the next scene opens, then start a fade or zoom, load and compare. With the speeds
// chosen here alpha moves by 1 per second and the field of view by 40 degrees per second. Two
// tests at the end cover the loading screen and the lobby texture.
constexpr float kFrame = 0.05f;

class LoadingFaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = &world_.create_object("ScenesManager").add_component<ScenesManager>();
        // The builder runs at each load and reads scene_field_of_view_ through this, so a test
        // that changes the value must load a scene again to get a camera with it.
        auto build = [this](engine::World& w) {
            engine::Object& rig = w.create_object("Rig");
            rig.transform().set_position({0.0f, 0.0f, 0.0f});
            engine::Object& camera = w.create_object("Main Camera", &rig);
            camera.set_tag("MainCamera");
            camera.add_component<engine::Camera>().field_of_view = scene_field_of_view_;
        };
        world_.register_scene(0, build);
        world_.register_scene(1, build);
        // Set up as a scene build does: the fields before the component wakes.
        engine::Object& fader_object = world_.create_object("Fader");
        fader_object.set_active(false);
        fader_ = &fader_object.add_component<LoadingFader>();
        fader_->singlton = true;
        fader_->fade_speed = 1.0f;
        fader_->zoom_speed = 2.0f;
        fader_->loading_fader_mat = material_;
        fader_->fader_quad = world_.create_object("Quad", &fader_object).weak();
        fader_->view_mode = [this] { return mode_; };
        fader_object.set_active(true);
        ASSERT_TRUE(world_.load_scene_now(0).ok());  // the lobby: the fader and session are kept
        // Opens the view outright, so a curtain begun by the lobby load does not carry over into
        // the test.
        fader_->Force_Openes();
    }
    // The handle is static and outlives the fixture, so it is cleared before the next test's fader
    // wakes.
    void TearDown() override { LoadingFader::ins.reset(); }

    // Reads the alpha that is drawn, not the fader's own bg_color.a, which can run past 1.
    float alpha() const { return material_->color.a; }
    bool quad_on() const { return fader_->fader_quad->active_self(); }
    engine::Camera& camera() { return *world_.main_camera(); }
    void load_player() {
        // load_scene only queues the load. When this helper returns, the new scene has not yet run
        // a frame of its own, so the times in the tests count from the load.
        ASSERT_TRUE(world_.load_scene(1).ok());
        world_.run_frame(kFrame);  // the load happens at the end of this frame
    }

    engine::World world_;
    ScenesManager* session_ = nullptr;
    LoadingFader* fader_ = nullptr;
    shell::MaterialHandle material_ = std::make_shared<shell::Material>();
    std::optional<Fader_View_Mode> mode_ = Fader_View_Mode::PANORAMA;
    float scene_field_of_view_ = 90.0f;  // what each scene's camera is built with
};

TEST_F(LoadingFaderTest, AFadeTransitionClosesThenTheNewSceneClearsAfterASecond) {
    session_->first_load = 1;  // not the first entry from the lobby
    session_->current_hotspot_transition_type = Hotspot_Transition_Type::FADE_TO_BLACK;
    fader_->Close_Curtains(false, 0.0f);
    EXPECT_TRUE(quad_on());
    // Ten frames of 0.05 s at fade_speed 1 give 0.5; the twenty after them bring the stored alpha
    // to about 1.5.
    world_.run_frames(10, kFrame);
    EXPECT_NEAR(alpha(), 0.5f, 1e-4);
    world_.run_frames(20, kFrame);
    EXPECT_EQ(alpha(), 1.0f);  // the stored alpha runs on; the material gets at most 1
    EXPECT_GT(fader_->bg_color.a, 1.0f);
    load_player();
    EXPECT_EQ(alpha(), 1.0f);
    world_.run_for(0.9f, kFrame);
    EXPECT_EQ(alpha(), 1.0f);
    // Clearing starts about 1 s after the load, so at 1.5 s about half the black is gone. Had the
    // stored 1.5 carried over, alpha would still be near 1 here.
    world_.run_for(0.6f, kFrame);
    EXPECT_LT(alpha(), 0.75f);
    EXPECT_GT(alpha(), 0.3f);
    world_.run_for(1.0f, kFrame);
    EXPECT_FALSE(quad_on());
    EXPECT_EQ(session_->first_load, 1);
}

TEST_F(LoadingFaderTest, APanoramaZoomShrinksThenGrowsBackFromTenDegrees) {
    session_->first_load = 1;
    session_->current_hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    fader_->Get_Active_Cam();
    fader_->Zoom_In();
    world_.run_for(1.0f, kFrame);
    EXPECT_NEAR(camera().field_of_view, 50.0f, 0.5f);
    load_player();
    EXPECT_FALSE(fader_->zooming_in);
    float after_load = camera().field_of_view;  // the new scene's camera, grown back toward 90 already
    EXPECT_EQ(after_load, 90.0f);
    world_.run_for(1.0f, kFrame);
    // Growth starts from 10 degrees about a second after the load and adds 2 degrees a frame:
    // about 12 here, about 52 a second later.
    EXPECT_NEAR(camera().field_of_view, 10.0f + 40.0f * kFrame, 2.5f);
    world_.run_for(1.0f, kFrame);
    EXPECT_NEAR(camera().field_of_view, 50.0f, 2.5f);
    world_.run_for(1.5f, kFrame);
    // Growth ends on the first frame at or past 90, so the view may overshoot, but by less than
    // one step: 40 * 0.05 = 2 degrees.
    EXPECT_GE(camera().field_of_view, 90.0f);
    EXPECT_LT(camera().field_of_view, 90.0f + 40.0f * kFrame + 1e-3f);
    EXPECT_FALSE(quad_on());
}

// Scenes whose camera is built narrower than 90 degrees: the zoom grows
// back to that view, not wider, so the scene after a zoom shows as the rest.
TEST_F(LoadingFaderTest, APanoramaZoomGrowsBackToTheViewTheScenesCameraWasBuiltWith) {
    scene_field_of_view_ = 60.0f;
    // SetUp built the lobby camera at 90 degrees, so the lobby is loaded again to get one at 60. A
    // second of zooming then leaves 60 - 40 = 20.
    ASSERT_TRUE(world_.load_scene_now(0).ok());
    session_->first_load = 1;
    session_->current_hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    fader_->Get_Active_Cam();
    fader_->Zoom_In();
    world_.run_for(1.0f, kFrame);
    EXPECT_NEAR(camera().field_of_view, 20.0f, 0.5f);
    load_player();
    EXPECT_EQ(camera().field_of_view, 60.0f);  // the new scene's camera, not grown past its view
    world_.run_for(1.0f, kFrame);
    EXPECT_NEAR(camera().field_of_view, 10.0f + 40.0f * kFrame, 2.5f);
    world_.run_for(3.0f, kFrame);
    EXPECT_GE(camera().field_of_view, 60.0f);
    EXPECT_LT(camera().field_of_view, 60.0f + 40.0f * kFrame + 1e-3f);
}

TEST_F(LoadingFaderTest, ALongZoomInStopsAtASmallPositiveFieldOfView) {
    session_->current_hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    fader_->Get_Active_Cam();
    fader_->Zoom_In();
    // At 40 degrees per second the view would reach zero after 2.25 s and -110 after 5 s; the
    // floor has to hold it from there on.
    world_.run_for(5.0f, kFrame);
    EXPECT_EQ(camera().field_of_view, LoadingFader::kMinFieldOfView);
}

TEST_F(LoadingFaderTest, TheFirstEntryFromTheLobbyIsBlackThenClears) {
    // A first_load of 0 outranks the transition type, so both types get the same second of black.
    // The lobby load at the top of the loop puts first_load back to 0, since the round before left
    // it at 1.
    for (auto type : {Hotspot_Transition_Type::NONE, Hotspot_Transition_Type::ZOOM_IN_AND_OUT}) {
        SCOPED_TRACE(static_cast<int>(type));
        ASSERT_TRUE(world_.load_scene(0).ok());
        world_.run_frame(kFrame);
        EXPECT_EQ(session_->first_load, 0);
        world_.run_for(2.0f, kFrame);
        session_->current_hotspot_transition_type = type;
        load_player();
        EXPECT_TRUE(quad_on());
        EXPECT_EQ(alpha(), 1.0f);
        world_.run_for(0.9f, kFrame);
        EXPECT_EQ(alpha(), 1.0f);
        world_.run_for(1.5f, kFrame);
        EXPECT_FALSE(quad_on());
        EXPECT_EQ(session_->first_load, 1);
    }
}

TEST_F(LoadingFaderTest, TheLobbyComesOutOfBlackOnlyAfterAStory) {
    struct Case {
        const char* what;
        int first_load;  // as the last scene left it
        bool curtain;
    };
    for (const Case& c : {Case{"the program's first lobby", 0, false}, Case{"back from a story", 1, true}}) {
        SCOPED_TRACE(c.what);
        session_->first_load = c.first_load;
        // The view is blackened beforehand, so an open view after the load can only come from the
        // load.
        fader_->Force_Blacknes();
        ASSERT_TRUE(world_.load_scene(0).ok());
        world_.run_frame(kFrame);
        EXPECT_EQ(quad_on(), c.curtain);
        EXPECT_GT(alpha(), c.curtain ? 0.9f : -0.01f);
        EXPECT_LT(alpha(), c.curtain ? 1.01f : 0.01f);
        // Coming back to the lobby has no extra second of black as the player's first entry does:
        // the fade alone takes 1 s and is over by 1.2 s.
        world_.run_for(1.2f, kFrame);
        EXPECT_FALSE(quad_on());
        EXPECT_EQ(session_->first_load, 0);
    }
}

TEST_F(LoadingFaderTest, NoTransitionOpensAtOnce) {
    session_->first_load = 1;
    fader_->Force_Blacknes();
    load_player();
    EXPECT_FALSE(quad_on());
    EXPECT_EQ(alpha(), 0.0f);
}

TEST_F(LoadingFaderTest, CloseCurtainsCancelsAScheduledOpen) {
    fader_->Force_Blacknes();
    // The open is due after 0.5 s and the close is called after scheduling it. If the pending call
    // survived, fade would have changed to OPEN_CURTAINS long before the 3 s are up.
    fader_->invoke("Open_Curtains", 0.5f);
    fader_->Close_Curtains(false, 0.0f);
    world_.run_for(3.0f, kFrame);
    EXPECT_EQ(fader_->fade, Fade::CLOSE_CURTAINS);
    EXPECT_EQ(alpha(), 1.0f);
    EXPECT_TRUE(quad_on());

    fader_->Close_Curtains(true, 1.0f);  // the auto-open
    world_.run_for(1.1f, kFrame);
    EXPECT_EQ(fader_->fade, Fade::OPEN_CURTAINS);
}

TEST_F(LoadingFaderTest, OpenCurtainsOnAnOpenViewSnapsToBlackFirst) {
    EXPECT_FALSE(quad_on());
    // From alpha 0 there would be nothing to fade, so the call itself sets the quad and full
    // black, before a frame runs.
    fader_->Open_Curtains();
    EXPECT_TRUE(quad_on());
    EXPECT_EQ(alpha(), 1.0f);
    world_.run_for(0.5f, kFrame);
    EXPECT_NEAR(alpha(), 0.5f, 0.06f);
}

TEST_F(LoadingFaderTest, TheVrZoomMovesTheRigAlongTheViewAndBack) {
    mode_ = Fader_View_Mode::VIRTUAL_REALITY;
    session_->first_load = 1;
    session_->current_hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    // Dropping the handle makes the lookup run again, now under the VR mode, where it also fills
    // vr_cam_parent.
    fader_->active_cam.reset();
    fader_->Get_Active_Cam();
    ASSERT_TRUE(fader_->vr_cam_parent);
    fader_->Zoom_In();
    world_.run_for(1.0f, kFrame);
    engine::Vec3 rig = fader_->vr_cam_parent->transform().position();
    EXPECT_NEAR(rig.z, 1.0f, 0.06f);  // forward at zoom_speed * 0.5
    // Starting at z = 1, a second at half the forward speed leads to 0.5, so the rig is still on
    // its way back.
    fader_->zooming_in = false;
    world_.run_for(1.0f, kFrame);
    EXPECT_NEAR(fader_->vr_cam_parent->transform().position().z, 0.5f, 0.06f);  // back at zoom_speed * 0.25
}

TEST_F(LoadingFaderTest, ACameraOfAnUnloadedSceneIsFoundAgain) {
    fader_->Get_Active_Cam();
    engine::Weak<engine::Camera> first = fader_->active_cam;  // a handle: the new camera may reuse the address
    ASSERT_TRUE(first.alive());
    load_player();
    ASSERT_TRUE(fader_->active_cam);
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(fader_->active_cam.get(), world_.main_camera());
}

TEST(LoadingScreen, ShowsTheValueAsItStandsAndTurnsOffAfterTwoSeconds) {
    engine::World world;
    engine::Object& object = world.create_object("Loading");
    auto& screen = object.add_component<LoadingScreen>();
    screen.screen = world.create_object("Screen", &object).weak();
    screen.screen->set_active(false);
    screen.process_value = &world.create_object("Text", &object).add_component<engine::Text>();
    screen.fill_bar = &world.create_object("Bar", &object).add_component<engine::Image>();
    EXPECT_EQ(LoadingScreen::ins.get(), &screen);
    screen.Update_Loading_Screen(0.5f);
    EXPECT_TRUE(screen.screen->active_self());
    // The value is printed unscaled, so 0.5 reads as 0.5% although the same value fills half the
    // bar.
    EXPECT_EQ(screen.process_value->text, "loading... 0.5%");
    EXPECT_EQ(screen.fill_bar->fill_amount(), 0.5f);
    screen.Update_Loading_Screen(3.0f);
    EXPECT_EQ(screen.fill_bar->fill_amount(), 1.0f);
    screen.Turn_Screen_Loading_Off();
    world.run_for(1.9f, 0.1f);
    EXPECT_TRUE(screen.screen->active_self());
    world.run_for(0.2f, 0.1f);
    EXPECT_FALSE(screen.screen->active_self());
    EXPECT_EQ(screen.process_value->text, "loading... 0%");
    EXPECT_EQ(screen.fill_bar->fill_amount(), 0.0f);
}

TEST(LobbyTextureForcer, PutsItsTextureOnTheMaterial) {
    engine::World world;
    auto material = std::make_shared<shell::Material>();
    auto texture = std::make_shared<engine::Texture>();
    engine::Object& object = world.create_object("Forcer");
    // Inactive until its fields are set, because the forcer applies the texture as it wakes.
    object.set_active(false);
    auto& forcer = object.add_component<LobbyTextureForcer>();
    forcer.material = material;
    forcer.lobby_texture = texture;
    object.set_active(true);
    EXPECT_EQ(material->main_texture, texture);
}

}  // namespace
